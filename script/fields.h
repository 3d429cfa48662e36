// Field parsing on cleaned script lines. Every operation takes a position in a text and
// gives a new position or a value; none changes the text. Positions are offsets into the
// string_view; the end of the text is text.size().
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace script {

// True when the keyword is a prefix of the text, letters in either case (bit 5 set in both);
// the end of the text matches a blank, so "saver " matches a text that ends after "saver".
bool match_keyword(std::string_view text, std::string_view keyword);
// The start of the second word: after the first run of blanks; the end if there is none.
size_t skip_word(std::string_view text, size_t pos = 0);
// After the first '=' and the blanks that follow it; the end if there is no '='.
size_t value_after_equals(std::string_view text, size_t pos = 0);
// After the next ',' and the blanks that follow it; the end if there is no ','.
size_t next_field(std::string_view text, size_t pos = 0);
// The number parse_number reads at `pos`, before its range check: the value of the last three
// digits of the first run of digits; nothing when the end or a ',' comes first.
std::optional<unsigned> field_number(std::string_view text, size_t pos);
// A number 0-255 from the last three digits of the first run of digits; the default when
// the end or a ',' comes first. Above 255: fatal error 3.
uint8_t parse_number(std::string_view text, size_t pos, uint8_t default_value);
// A palette row 0-9 (colour mode only; otherwise the default).
uint8_t parse_palette_number(std::string_view text, size_t pos, uint8_t default_value);
// An attribute from two numbers "fg-high,low" (colour mode only; otherwise the default).
uint8_t parse_color(std::string_view text, size_t pos, uint8_t default_value);

}  // namespace script
