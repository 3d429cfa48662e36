// Cell looks and narrow glyphs for the terminal host.
#include "platform/presenter.h"

namespace platform {

uint8_t ansi_color(uint8_t pc_color) {
    static constexpr uint8_t hue[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return uint8_t(hue[pc_color & 7] | (pc_color & 8));
}

CellLook cell_look(uint8_t attr, ColorLevel level) {
    const uint8_t fg = attr & 0x0F;
    const uint8_t bg = (attr >> 4) & 0x07;
    CellLook look;
    look.blink = (attr & 0x80) != 0;
    switch (level) {
        case ColorLevel::sixteen:
            look.fg = ansi_color(fg);
            look.bg = ansi_color(bg);
            if (look.fg == 0 && look.bg == 0) {
                look.fg = 7;
                look.hidden = true;
            }
            break;
        case ColorLevel::eight:
            look.fg = ansi_color(fg & 7);
            look.bg = ansi_color(bg);
            look.bold = (fg & 8) != 0;
            if (look.fg == 0 && look.bg == 0) {
                look.fg = 7;
                look.hidden = !look.bold;
                look.dim = look.bold;
                look.bold = false;
            }
            break;
        case ColorLevel::mono:
            look.fg = 7;
            look.bg = 0;
            look.bold = (fg & 8) != 0;
            look.reverse = bg != 0;
            break;
    }
    return look;
}

int pair_of(const CellLook& look, ColorLevel level) {
    switch (level) {
        case ColorLevel::sixteen: return look.bg * 16 + look.fg;
        case ColorLevel::eight: return look.bg * 8 + look.fg;
        case ColorLevel::mono: return 0;
    }
    return 0;
}

int pairs_needed(ColorLevel level) {
    switch (level) {
        case ColorLevel::sixteen: return 8 * 16;
        case ColorLevel::eight: return 8 * 8;
        case ColorLevel::mono: return 0;
    }
    return 0;
}

namespace {

// Which arms of a box-drawing character reach the cell's edges.
constexpr uint8_t U = 1, D = 2, L = 4, R = 8;

// Code page 437 0xB3 … 0xDA, single and double lines alike.
constexpr uint8_t kArms[] = {
    U | D,         U | D | L,     U | D | L,     U | D | L,     D | L,     D | L,
    U | D | L,     U | D,         D | L,         U | L,         U | L,     U | L,
    D | L,         U | R,         U | L | R,     D | L | R,     U | D | R, L | R,
    U | D | L | R, U | D | R,     U | D | R,     U | R,         D | R,     U | L | R,
    D | L | R,     U | D | R,     L | R,         U | D | L | R, U | L | R, U | L | R,
    D | L | R,     D | L | R,     U | R,         U | R,         D | R,     D | R,
    U | D | L | R, U | D | L | R, U | L,         D | R,
};
static_assert(sizeof(kArms) == 0xDA - 0xB3 + 1);

char line_letter(uint8_t arms) {
    switch (arms) {
        case U | D: return 'x';
        case L | R: return 'q';
        case D | R: return 'l';
        case D | L: return 'k';
        case U | R: return 'm';
        case U | L: return 'j';
        case U | D | R: return 't';
        case U | D | L: return 'u';
        case D | L | R: return 'w';
        case U | L | R: return 'v';
        default: return 'n';
    }
}

}  // namespace

NarrowGlyph narrow_glyph(uint8_t c) {
    if (c == 0 || c == 0xFF) return {' ', false};
    if (c >= 0x20 && c < 0x7F) return {char(c), false};
    if (c >= 0xB3 && c <= 0xDA) return {line_letter(kArms[c - 0xB3]), true};
    switch (c) {
        case 0xB0: case 0xB1: case 0xB2: return {'a', true};  // shades
        case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: return {'0', true};  // blocks
        case 0x04: return {'`', true};  // diamond
        case 0xF8: return {'f', true};  // degree
        case 0xF1: return {'g', true};  // plus-minus
        case 0x07: case 0xF9: case 0xFA: return {'~', true};  // bullet
        case 0xF3: return {'y', true};  // less or equal
        case 0xF2: return {'z', true};  // greater or equal
        case 0xE3: return {'{', true};  // pi
        case 0x9C: return {'}', true};  // pound
        case 0x18: return {'-', true};  // arrows
        case 0x19: return {'.', true};
        case 0x1A: return {'+', true};
        case 0x1B: return {',', true};
        default: return {'?', false};
    }
}

}  // namespace platform
