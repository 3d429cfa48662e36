// How a cell of the grid looks on a terminal: PC colours to ANSI colours, the attribute
// byte to bold, blink and reverse, and which glyph stands for a code page 437 character
// where the locale cannot show Unicode. Pure: the terminal host applies the answers.
#pragma once

#include <cstdint>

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
    bool dim = false;      // eight colours: dark grey on black, which has no pair of its own
    bool hidden = false;   // black on black: drawn as a blank, its pair being the default one
    bool operator==(const CellLook&) const = default;
};

// The look of a PC attribute: bits 0-3 foreground, 4-6 background, 7 blink.
CellLook cell_look(uint8_t attr, ColorLevel level);

// A colour pair number (1 up) for a look, and the number of pairs the level needs. Pair 0
// is the terminal's default colours and cannot be set, so black on black never needs one.
int pair_of(const CellLook& look, ColorLevel level);
int pairs_needed(ColorLevel level);

// The stand-in for a code page 437 character in a locale that is not UTF-8: either a
// plain ASCII character, or a letter of the terminal's line-drawing set (the VT100
// alternate character set letters that curses' ACS table is indexed by: 'q' a horizontal
// line, 'l' the upper left corner …). Characters without either are '?'.
struct NarrowGlyph {
    char ch = '?';
    bool line_drawing = false;
    bool operator==(const NarrowGlyph&) const = default;
};
NarrowGlyph narrow_glyph(uint8_t cp437);

}  // namespace platform
