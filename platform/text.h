// Code page 437 and the bytes of texts. Texts are kept as the bytes they came in; only
// drawing decodes them: a valid UTF-8 sequence is one character (its code page 437 code,
// '?' where there is none), any other byte is itself a code page 437 byte. Every length
// that places or sizes something on the screen counts decoded characters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The Unicode character that code page 437 byte c is drawn as (0-31 and 127 included).
char32_t cp437_to_unicode(uint8_t c);
// The code page 437 byte of a Unicode character, if it has one.
std::optional<uint8_t> unicode_to_cp437(char32_t u);

// The text as the code page 437 characters that drawing shows.
std::vector<uint8_t> decode_text(std::string_view bytes);
// Number of characters decode_text gives.
size_t decoded_length(std::string_view bytes);
// Byte length of the first `characters` decoded characters (for cutting texts).
size_t prefix_bytes(std::string_view bytes, size_t characters);
// Byte length of the last decoded character (0 for an empty text), so that Backspace
// removes a UTF-8 character whole.
size_t last_character_bytes(std::string_view bytes);

// Length of the character at bytes[i]: 1 for ASCII, 2 to 4 for a valid UTF-8 sequence, 0 for
// a byte that stands alone (a code page 437 byte).
size_t utf8_sequence_length(std::string_view bytes, size_t i);

// ASCII letters in either case: A-Z and a-z alike, every other byte as it is (a letter of
// another script or encoding is never folded). The one comparison of names, labels, keywords
// and passwords that ignores case.
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c; }
bool same_ascii_letters(std::string_view a, std::string_view b);

// Appends a Unicode character as UTF-8.
void append_utf8(std::string& out, char32_t u);

}  // namespace platform
