// Characters and the bytes of texts. Texts are kept as the bytes they came in; only drawing
// decodes them: a valid UTF-8 sequence is one Unicode character, any other byte is a code
// page 437 byte and stands for the character it shows. What is drawn is measured in terminal
// cells: most characters take one, East Asian wide and fullwidth characters and most emoji
// two, and a combining mark none (it is drawn with the character before it). Every length
// that places or sizes something on the screen asks text_width.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace platform {

// The Unicode character that code page 437 byte c is drawn as (0-31 and 127 included).
char32_t cp437_to_unicode(uint8_t c);
// The code page 437 byte of a Unicode character, if it has one.
std::optional<uint8_t> unicode_to_cp437(char32_t u);

// The cells a character takes: 0 (a combining mark), 1 or 2; `not_drawable` for one that is
// never sent to a terminal (a control, or a value the table's Unicode version leaves
// unassigned), which is drawn as '?'. The C library's wcwidth answers where the locale
// knows the character, the table of our own everywhere else, so that every locale lays a
// text out alike.
constexpr int not_drawable = -1;
int character_width(char32_t u);
// The same from the table alone.
int table_width(char32_t u);

// One character of a text as drawing shows it.
struct TextCharacter {
    char32_t ch = 0;    // '?' for one that cannot be drawn
    uint8_t width = 0;  // cells: 0 for a combining mark, else 1 or 2
    uint8_t bytes = 0;  // the bytes of the text it came from
};
// The character that starts at bytes[i] (i below the size).
TextCharacter character_at(std::string_view bytes, size_t i);

// The cells the text takes (a combining mark with no character before it takes none).
size_t text_width(std::string_view bytes);
// Byte length of the longest start of the text that fits in `cells` cells: whole characters,
// each with the combining marks after it.
size_t prefix_in_cells(std::string_view bytes, size_t cells);
// Where the longest end of the text that fits in `cells` cells starts (whole characters with
// their marks): the part an input line scrolled to its end shows.
size_t suffix_in_cells(std::string_view bytes, size_t cells);
// The characters as the screen shows them: a character with its combining marks is one (a
// mark with none before it counts as one of its own).
size_t character_count(std::string_view bytes);
// Byte length of the first `characters` of them (for cutting texts).
size_t prefix_bytes(std::string_view bytes, size_t characters);
// Byte length of the last of them (0 for an empty text), so that Backspace removes a
// character whole, with its marks.
size_t last_character_bytes(std::string_view bytes);
// The combining marks kept after one character in a cell; further ones are not drawn.
constexpr size_t most_marks = 8;
// How many combining marks end the text (those after its last character).
size_t trailing_marks(std::string_view bytes);

// Byte length of the text without a UTF-8 sequence left unfinished at its end (what a cut,
// or a piece of a file, broke off; the rest completes it). Bytes that only look like the
// start of one (code page 437 box drawing) count as unfinished too.
size_t whole_characters(std::string_view bytes);

// Length of the character at bytes[i]: 1 for ASCII, 2 to 4 for a valid UTF-8 sequence, 0 for
// a byte that stands alone (a code page 437 byte).
size_t utf8_sequence_length(std::string_view bytes, size_t i);

// A cell of one character (`wide`: it takes this cell and the next).
constexpr Cell make_cell(char32_t ch, uint8_t attr, bool wide = false) {
    return Cell{(uint32_t(ch) | (wide ? cell_wide : 0u)) & cell_bits, attr};
}
// The cell with a combining mark after its character; unchanged when it already holds
// most_marks of them, or is the right half of a wide character.
Cell with_mark(Cell cell, char32_t mark);
// The cell's character without its marks (0 for the right half of a wide character).
char32_t cell_character(const Cell& cell);

// ASCII letters in either case: A-Z and a-z alike, every other byte as it is (a letter of
// another script or encoding is never folded). The one comparison of names, labels, keywords
// and passwords that ignores case.
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c; }
bool same_ascii_letters(std::string_view a, std::string_view b);

// Appends a Unicode character as UTF-8.
void append_utf8(std::string& out, char32_t u);

}  // namespace platform
