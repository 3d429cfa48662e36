// How a cell of the grid looks on a terminal: PC colours to ANSI colours, the attribute
// byte to bold, blink and reverse, and which glyph stands for a character where the locale
// cannot show Unicode; and the output that brings a terminal from what it shows to a new
// grid, composed from the terminal's own control strings. Pure: the terminal host reads the
// strings from terminfo and writes the bytes. Rows and columns are cells of the terminal,
// counted from 0 at the top left. A wide character is drawn whole or not at all: one whose
// right half is not beside it in the grid (a window's frame drawn over that half, the
// screen's edge) shows as a blank, and so does a right half without its character.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace platform {

// What the terminal can show.
enum class ColorLevel : uint8_t {
    mono,     // no colours: bold and reverse only
    eight,    // ANSI 0-7; a bright foreground is shown bold
    sixteen,  // ANSI 0-15
};

// The ANSI colour of the same hue as PC colour 0-15 (the two orders differ in red and blue).
uint8_t ansi_color(uint8_t pc_color);

struct CellLook {
    uint8_t fg = 7;        // ANSI colour (unused in mono)
    uint8_t bg = 0;        // ANSI colour 0-7 (unused in mono)
    bool bold = false;
    bool blink = false;    // attribute bit 7
    bool reverse = false;  // mono: a light background
    bool hidden = false;   // black on black: nothing shows, so it is drawn as a blank
    bool operator==(const CellLook&) const = default;
};

// The look of a PC attribute: bits 0-3 foreground, 4-6 background, 7 blink.
CellLook cell_look(uint8_t attr, ColorLevel level);

// The stand-in for a code page 437 character in a locale that is not UTF-8: either a
// plain ASCII character, or a letter of the VT100 line-drawing set, which terminfo's `acsc`
// maps to the terminal's own ('q' a horizontal line, 'l' the upper left corner …).
// Characters without either are '?'.
struct NarrowGlyph {
    char ch = '?';
    bool line_drawing = false;
    bool operator==(const NarrowGlyph&) const = default;
};
NarrowGlyph narrow_glyph(uint8_t cp437);
// A plain ASCII character that looks like the code page 437 character (`+ - |` for lines,
// `#` for blocks, `e` for é), or 0 where none does.
char ascii_look_alike(uint8_t cp437);

// What a terminal in a locale that is not UTF-8 offers for drawing.
struct NarrowTerminal {
    // The locale's own byte for a Unicode character, if it has one.
    std::function<std::optional<char>(char32_t)> locale_byte;
    // The terminal's own character for a VT100 line-drawing letter, where its `acsc`
    // defines the letter and it can switch to the set.
    std::function<std::optional<char>(char letter)> line_drawing;
    // The terminal takes UTF-8 whatever the locale and ignores the line-drawing switch (the
    // Linux console in Unicode mode, terminfo's U8): lines and blocks go as UTF-8.
    bool utf8_lines = false;
};

// The glyph `n` times over, written once and repeated by the terminal; empty where the
// terminal cannot repeat that glyph.
using RepeatFunction = std::function<std::string(std::string_view glyph, int n)>;

// The control strings of a terminal: the fixed ones as bytes, those with parameters as
// functions. Empty (or unset) where the terminal has none.
struct TerminalStrings {
    std::function<std::string(int row, int column)> cursor_address;  // cup
    std::function<std::string(int column)> column_address;           // hpa
    std::function<std::string(int row)> row_address;                 // vpa
    std::function<std::string(int n)> right, left, down, up;         // cuf cub cud cuu
    std::string right1, left1, down1, up1;  // cuf1 cub1 cud1 cuu1; down1 never returns
    std::string carriage_return, home, clear;                          // cr home clear
    std::function<std::string(int n)> erase_chars;                   // ech
    std::string erase_line;                                            // el
    std::function<std::string(int ansi)> foreground, background;     // setaf setab
    std::string normal, bold, blink, reverse;                          // sgr0 bold blink rev
    std::string line_drawing_on, line_drawing_off;                     // smacs rmacs
    std::string wrap_off, wrap_on;                                     // rmam smam
    std::string cursor_on, cursor_off;                                 // cnorm civis
    RepeatFunction repeat;  // rep, once the terminal has shown that it repeats
    bool erase_in_pen_colour = false;  // bce: erased cells take the pen's background
    bool auto_margin = false;          // am: writing the last column wraps
    bool wrap_waits = false;           // xenl: ... but only at the next character
};

// What a character is sent as.
struct Glyph {
    std::string bytes;
    bool line_drawing = false;  // a letter of the terminal's line-drawing set
    bool operator==(const Glyph&) const = default;
};

// What the output knows of the terminal: the cells it drew, the pen, the cursor. A cell is
// its character (the cell's `ch`, or one sent alike) shifted left by eight and the lowest
// attribute of its look, or `unknown_cell`.
struct TerminalPicture {
    static constexpr uint32_t unknown_cell = 0xFFFFFFFF;
    int rows = 0, columns = 0;                    // of the grid on the terminal
    int terminal_rows = 0, terminal_columns = 0;
    std::vector<uint32_t> cells;                  // empty: the next frame starts from a clear
    CellLook pen;
    bool pen_known = false;                       // bold, blink and reverse
    bool colours_known = false;
    int line_drawing = -1;                        // -1 unknown, 0 off, 1 on
    int cursor_row = -1, cursor_column = -1;      // -1 unknown
    int cursor_visible = -1;
};

// The output to one terminal: its strings and colours, how its characters are sent, and
// what the terminal shows. `prepare_output` makes the tables once those are set.
struct Output {
    TerminalStrings strings;
    ColorLevel level = ColorLevel::sixteen;
    // Characters go out as UTF-8; otherwise (a locale that is not UTF-8) each as
    // narrow_terminal_glyph makes it with `narrow`, a wide one as '?' and a blank.
    bool utf8 = true;
    NarrowTerminal narrow;
    // Made by prepare_output.
    std::array<CellLook, 256> looks;   // the look each attribute is sent as
    std::array<bool, 256> hidden {};   // black on black: a blank
    std::array<uint8_t, 256> look_id {};
    bool uses_line_drawing = false;
    // Not UTF-8: each character met so far as the one it is sent alike with (so that cells
    // of different characters and the same glyph make one run), and that one's glyph.
    std::unordered_map<uint32_t, uint32_t> sent_as;
    std::unordered_map<uint32_t, Glyph> narrow_glyphs;
    std::unordered_map<std::string, uint32_t> first_with_glyph;
    TerminalPicture shown;
};

// The glyph of a character in a locale that is not UTF-8: ASCII as itself; the locale's own
// character; for a code page 437 character UTF-8 lines where the terminal takes them, the
// terminal's line drawing, an ASCII look-alike; '?' last.
Glyph narrow_terminal_glyph(char32_t ch, const NarrowTerminal& terminal);
void prepare_output(Output& out);
// Forgets what the terminal shows: the next frame clears it and draws everything.
void forget_picture(Output& out);
// The bytes that turn what the terminal shows into the grid and the cursor, for a terminal
// of the given size (the grid clipped to it). Sends only what changed.
std::string frame_bytes(Output& out, const Grid& grid, const CursorState& cursor,
                        int terminal_rows, int terminal_columns);
// Adjacent SGR sequences (ESC [ … m) joined into one.
std::string join_sgr(std::string_view bytes);

}  // namespace platform
