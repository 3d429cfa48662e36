// Cell looks and narrow glyphs for the terminal host, and the output composed from the
// terminal's control strings: a frame sends only the cells that changed, sets only the parts
// of the pen that differ, lets the terminal repeat runs of one glyph, erases runs of blanks
// where the terminal erases in the pen's colour, and reaches the next changed cell by the
// shortest move. The picture of the terminal is kept in the terminal's cells (the grid
// clipped to it); a cell whose drawing ends at the terminal's last column leaves the cursor
// where terminals disagree, so the cursor is unknown until it is placed again.
#include "platform/presenter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/text.h"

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
            // Dark grey too is bold black: terminals show it brighter than black, never
            // lighter than light grey (as dim white would be on the console).
            look.fg = ansi_color(fg & 7);
            look.bg = ansi_color(bg);
            look.bold = (fg & 8) != 0;
            if (look.fg == 0 && look.bg == 0 && !look.bold) {
                look.fg = 7;
                look.hidden = true;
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

char ascii_look_alike(uint8_t c) {
    if (c == 0 || c == 0xFF) return ' ';
    if (c >= 0x20 && c < 0x7F) return char(c);
    if (c >= 0xB3 && c <= 0xDA) {
        const uint8_t arms = kArms[c - 0xB3];
        return arms == (L | R) ? '-' : arms == (U | D) ? '|' : '+';
    }
    // Code page 437 from 0x80: accented letters as their letter, then signs and shapes.
    static constexpr char kHigh[] =
        "CueaaaaceeeiiiAAE\?\?ooouuyOUc\?Y\?f"   // 80-9F
        "aiounNao\?--\?\?!<>::#|++++++|+++++"   // A0-BF
        "++++-++++++++-+++++++++++++#####"   // C0-DF
        "a\?\?\?\?\?u\?\?\?\?\?\?\?e\?=+><\?\?/~o..vn2# ";  // E0-FF
    static_assert(sizeof(kHigh) == 129);
    if (c >= 0x80) return kHigh[c - 0x80] == '?' ? 0 : kHigh[c - 0x80];
    switch (c) {
        case 0x04: case 0x0F: return '*';                 // diamond, sun
        case 0x07: case 0x09: return 'o';                 // bullet, circle
        case 0x10: case 0x1A: return '>';                 // right
        case 0x11: case 0x1B: return '<';                 // left
        case 0x18: case 0x1E: return '^';                 // up
        case 0x19: case 0x1F: return 'v';                 // down
        case 0x12: case 0x17: return '|';                 // up-down
        case 0x1D: case 0x16: return '-';                 // left-right, bar
        default: return 0;
    }
}

Glyph narrow_terminal_glyph(char32_t ch, const NarrowTerminal& terminal) {
    if (ch >= 0x20 && ch < 0x7F) return Glyph{std::string(1, char(ch)), false};
    const std::optional<uint8_t> cp437 = unicode_to_cp437(ch);
    if (cp437 && *cp437 == 0xFF) return Glyph{" ", false};
    if (terminal.locale_byte)
        if (const auto b = terminal.locale_byte(ch)) return Glyph{std::string(1, *b), false};
    if (!cp437) return Glyph{"?", false};
    const NarrowGlyph n = narrow_glyph(*cp437);
    if (n.line_drawing) {
        if (terminal.utf8_lines) {
            Glyph g;
            append_utf8(g.bytes, ch);
            return g;
        }
        if (terminal.line_drawing)
            if (const auto l = terminal.line_drawing(n.ch)) return Glyph{std::string(1, *l), true};
    }
    const char a = ascii_look_alike(*cp437);
    return Glyph{std::string(1, a != 0 ? a : '?'), false};
}

std::string join_sgr(std::string_view bytes) {
    // Terminals apply an SGR's parameters in order, so one sequence does what several do.
    // Libraries of terminals keep at most 16 parameters; a longer run starts a new one.
    constexpr int kMostParameters = 16;
    std::string out, params;
    int count = 0;
    auto flush = [&] {
        if (count == 0) return;
        out += "\x1b[";
        out += params;
        out += 'm';
        params.clear();
        count = 0;
    };
    size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            size_t j = i + 2;
            while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';'))
                ++j;
            if (j < bytes.size() && bytes[j] == 'm') {
                std::string_view p = bytes.substr(i + 2, j - i - 2);
                if (p.empty()) p = "0";  // no parameter is a reset
                const int n = int(std::count(p.begin(), p.end(), ';')) + 1;
                if (count + n > kMostParameters) flush();
                if (count > 0) params += ';';
                params += p;
                count += n;
                i = j + 1;
                continue;
            }
        }
        flush();
        out += bytes[i++];
    }
    flush();
    return out;
}

namespace {

bool plain(const CellLook& l) { return !l.bold && !l.blink && !l.reverse; }

std::string times(const std::string& s, int n) {
    if (n <= 0 || s.empty()) return {};
    if (s.size() == 1) return std::string(size_t(n), s[0]);
    // Doubled until near the length, then the rest.
    const size_t total = s.size() * size_t(n);
    std::string out;
    out.reserve(total);
    out = s;
    while (out.size() * 2 <= total) out.append(out);
    out.append(out, 0, total - out.size());
    return out;
}

// Keeps the shorter of two ways; an empty candidate means "no way".
void consider(std::string& best, bool& found, std::string candidate) {
    if (candidate.empty()) return;
    if (!found || candidate.size() < best.size()) {
        best = std::move(candidate);
        found = true;
    }
}

// Repeats of a one-step move are worth trying only for a few steps.
constexpr int kFewSteps = 4;

// One frame being composed.
class Composer {
public:
    Composer(Output& o, const Grid& g) : out(o), t(o.strings), p(o.shown), grid(g) {}

    void compose(const CursorState& cursor, int terminal_rows, int terminal_columns);
    std::string bytes;

private:
    static uint32_t code_of(uint32_t key) { return key >> 8; }
    static bool wide_key(uint32_t key) {
        return key != TerminalPicture::unknown_cell && (code_of(key) & cell_wide) != 0;
    }
    static bool right_half_key(uint32_t key) { return code_of(key) == wide_right; }
    uint32_t key_of(const Grid& g, int row, int column, int columns);
    uint32_t sent_as(uint32_t code);
    Glyph glyph_of(uint32_t key) const;
    const CellLook& look_of(uint32_t key) const { return out.looks[key & 0xFF]; }
    bool erasable(uint32_t key) const {
        return code_of(key) == ' ' && plain(look_of(key)) &&
               (t.erase_in_pen_colour || out.level == ColorLevel::mono);
    }
    bool pen_is(const CellLook& l) const {
        return p.pen_known && (out.level == ColorLevel::mono || p.colours_known) &&
               p.pen.bold == l.bold && p.pen.blink == l.blink && p.pen.reverse == l.reverse &&
               p.pen.fg == l.fg && p.pen.bg == l.bg;
    }
    int next_change(int row, int from) const {
        const size_t base = size_t(row) * size_t(p.columns);
        int c = from;
        while (c < p.columns && want[base + size_t(c)] == p.cells[base + size_t(c)]) ++c;
        return c;
    }

    std::string pen_bytes(const CellLook& l);
    std::string reset_pen();
    size_t pen_cost(const CellLook& l);
    void set_line_drawing(bool on);
    std::string move_bytes(int row, int column) const;
    void move_to(int row, int column);
    void start_from_clear();
    void draw_run(int row, int from, int to, int same_to);
    void draw_wide(int row, int column);
    void draw_corner(int row, int column);
    void forget_halves();
    void forget_right_half(int row, int column);
    void draw_rows(int first_row);
    void place_cursor(bool show, const CursorState& cursor);
    bool reprint_gap(int row, int from, int to);
    void wrote_to(int row, int column_after);

    Output& out;
    const TerminalStrings& t;
    TerminalPicture& p;
    const Grid& grid;
    std::vector<uint32_t> want;
    uint32_t last_code = 0, last_sent_as = 0;  // the last character looked up (never 0)
};

// The key of the grid's cell as the terminal is to show it. A wide character shows only
// whole, its right half beside it within the columns shown; any other half is a blank. In
// a terminal that is not UTF-8 a wide character is '?' and a blank. No control character
// ever goes out: one of C0 as its code page 437 glyph, one of C1 as '?'.
uint32_t Composer::key_of(const Grid& g, int row, int column, int columns) {
    const Cell& cell = g.at(uint8_t(column), uint8_t(row));
    uint32_t code = cell.ch;
    uint8_t attr = uint8_t(cell.attr);
    if (code < 0x20 || code == 0x7F) {
        code = cp437_to_unicode(uint8_t(code));
    } else if (code >= 0x80 && code < 0xA0) {
        code = '?';
    } else if (code == wide_right) {
        const Cell* left = column > 0 ? &g.at(uint8_t(column - 1), uint8_t(row)) : nullptr;
        if (left && is_wide(*left)) {
            attr = uint8_t(left->attr);  // shown in its character's look
            if (!out.utf8) code = ' ';
        } else {
            code = ' ';
        }
    } else if ((code & cell_wide) &&
               !(column + 1 < columns && is_wide_right(g.at(uint8_t(column + 1), uint8_t(row))))) {
        code = ' ';
    }
    if (out.hidden[attr]) code = ' ';
    else if (!out.utf8 && code >= 0x7F) code = sent_as(code);
    return code << 8 | out.look_id[attr];
}

// The character a terminal that is not UTF-8 is sent alike with: a plain ASCII glyph is that
// character; any other glyph the first character met that has it.
uint32_t Composer::sent_as(uint32_t code) {
    if (code == last_code) return last_sent_as;
    uint32_t as;
    if (const auto it = out.sent_as.find(code); it != out.sent_as.end()) {
        as = it->second;
    } else {
        const Cell cell{code & cell_bits, 0};
        const Glyph g = (code & cell_wide) ? Glyph{"?", false}
                                           : narrow_terminal_glyph(cell_character(cell), out.narrow);
        if (g.bytes.size() == 1 && !g.line_drawing && uint8_t(g.bytes[0]) >= 0x20 &&
            uint8_t(g.bytes[0]) < 0x7F) {
            as = uint8_t(g.bytes[0]);
        } else {
            const std::string name = std::string(1, g.line_drawing ? '1' : '0') + g.bytes;
            as = out.first_with_glyph.emplace(name, code & ~cell_wide).first->second;
            out.narrow_glyphs.emplace(as, g);
        }
        out.sent_as.emplace(code, as);
    }
    last_code = code;
    last_sent_as = as;
    return as;
}

Glyph Composer::glyph_of(uint32_t key) const {
    const uint32_t code = code_of(key);
    Glyph g;
    if (code < 0x80) {
        g.bytes = char(code);
    } else if (!out.utf8) {
        const auto it = out.narrow_glyphs.find(code);
        g = it != out.narrow_glyphs.end() ? it->second : Glyph{"?", false};
    } else {
        append_cell_text(g.bytes, Cell{code & cell_bits, 0});
    }
    return g;
}

std::string Composer::pen_bytes(const CellLook& l) {
    if (pen_is(l)) return {};
    std::string s;
    const CellLook& cur = p.pen;
    const bool reset = !p.pen_known || (cur.bold && !l.bold) || (cur.blink && !l.blink) ||
                       (cur.reverse && !l.reverse);
    if (reset) s += reset_pen();
    if (l.bold && !p.pen.bold) s += t.bold;
    if (l.blink && !p.pen.blink) s += t.blink;
    if (l.reverse && !p.pen.reverse) s += t.reverse;
    if (out.level != ColorLevel::mono) {
        if ((!p.colours_known || p.pen.fg != l.fg) && t.foreground) s += t.foreground(l.fg);
        if ((!p.colours_known || p.pen.bg != l.bg) && t.background) s += t.background(l.bg);
        p.colours_known = true;
    }
    p.pen = l;
    return join_sgr(s);
}

std::string Composer::reset_pen() {
    p.pen.bold = p.pen.blink = p.pen.reverse = false;
    p.pen_known = true;
    p.colours_known = false;
    // The reset may or may not leave the line-drawing set; it does where it holds its end.
    if (out.uses_line_drawing)
        p.line_drawing =
            !t.line_drawing_off.empty() && t.normal.find(t.line_drawing_off) != std::string::npos
                ? 0
                : -1;
    return t.normal;
}

size_t Composer::pen_cost(const CellLook& l) {
    const CellLook pen = p.pen;
    const bool pen_known = p.pen_known, colours_known = p.colours_known;
    const int line_drawing = p.line_drawing;
    const size_t cost = pen_bytes(l).size();
    p.pen = pen;
    p.pen_known = pen_known;
    p.colours_known = colours_known;
    p.line_drawing = line_drawing;
    return cost;
}

void Composer::set_line_drawing(bool on) {
    if (!out.uses_line_drawing || p.line_drawing == int(on)) return;
    bytes += on ? t.line_drawing_on : t.line_drawing_off;
    p.line_drawing = on;
}

std::string Composer::move_bytes(int row, int column) const {
    if (p.cursor_row == row && p.cursor_column == column) return {};
    std::string best;
    bool found = false;
    if (t.cursor_address) consider(best, found, t.cursor_address(row, column));
    if (row == 0 && column == 0) consider(best, found, t.home);
    if (p.cursor_row < 0 || p.cursor_column < 0) return best;

    std::string vertical;
    bool vertical_found = row == p.cursor_row;
    const int down = row - p.cursor_row;
    if (down > 0) {
        if (down <= kFewSteps && !t.down1.empty())
            consider(vertical, vertical_found, times(t.down1, down));
        if (t.down) consider(vertical, vertical_found, t.down(down));
    } else if (down < 0) {
        if (-down <= kFewSteps && !t.up1.empty())
            consider(vertical, vertical_found, times(t.up1, -down));
        if (t.up) consider(vertical, vertical_found, t.up(-down));
    }
    if (down != 0 && t.row_address) consider(vertical, vertical_found, t.row_address(row));
    if (!vertical_found) return best;

    std::string horizontal;
    bool horizontal_found = column == p.cursor_column;
    const int right = column - p.cursor_column;
    if (right > 0) {
        if (right <= kFewSteps && !t.right1.empty())
            consider(horizontal, horizontal_found, times(t.right1, right));
        if (t.right) consider(horizontal, horizontal_found, t.right(right));
    } else if (right < 0) {
        if (-right <= kFewSteps && !t.left1.empty())
            consider(horizontal, horizontal_found, times(t.left1, -right));
        if (t.left) consider(horizontal, horizontal_found, t.left(-right));
    }
    if (right != 0 && !t.carriage_return.empty()) {
        if (column == 0) {
            consider(horizontal, horizontal_found, t.carriage_return);
        } else {
            if (column <= kFewSteps && !t.right1.empty())
                consider(horizontal, horizontal_found, t.carriage_return + times(t.right1, column));
            if (t.right)
                consider(horizontal, horizontal_found, t.carriage_return + t.right(column));
        }
    }
    if (right != 0 && t.column_address)
        consider(horizontal, horizontal_found, t.column_address(column));
    if (!horizontal_found) return best;
    if (!found || vertical.size() + horizontal.size() < best.size()) best = vertical + horizontal;
    return best;
}

void Composer::move_to(int row, int column) {
    bytes += move_bytes(row, column);
    p.cursor_row = row;
    p.cursor_column = column;
}

void Composer::wrote_to(int row, int column_after) {
    if (column_after >= p.terminal_columns) {
        // Hung at the margin, wrapped or not: terminals differ, so it is placed again.
        p.cursor_row = p.cursor_column = -1;
    } else {
        p.cursor_row = row;
        p.cursor_column = column_after;
    }
}

void Composer::start_from_clear() {
    p.cells.assign(size_t(p.rows) * size_t(p.columns), TerminalPicture::unknown_cell);
    if (t.clear.empty()) return;  // drawn over whatever is there
    const bool fills = t.erase_in_pen_colour || out.level == ColorLevel::mono;
    if (!fills) {
        // Some terminals erase in the pen's colour all the same: a terminal larger than the
        // grid shows the plain colours around it.
        if (p.colours_known || !p.pen_known) bytes += reset_pen();
        bytes += t.clear;
    } else {
        // Cleared in the commonest blank's look, those blanks need nothing more. Beyond a
        // grid smaller than the terminal the screen stays in the plain look.
        uint8_t look = out.look_id[0x07];
        if (p.rows == p.terminal_rows && p.columns == p.terminal_columns) {
            std::array<int, 256> count {};
            for (uint32_t k : want)
                if (erasable(k)) ++count[k & 0xFF];
            const auto most = std::max_element(count.begin(), count.end());
            if (*most > 0) look = uint8_t(most - count.begin());
        }
        bytes += pen_bytes(out.looks[look]);
        bytes += t.clear;
        std::fill(p.cells.begin(), p.cells.end(), uint32_t(U' ') << 8 | look);
    }
    p.cursor_row = p.cursor_column = 0;
}

// Draws cells [from, to) of a row, all of one key; cells up to same_to have that key too.
void Composer::draw_run(int row, int from, int to, int same_to) {
    const size_t base = size_t(row) * size_t(p.columns);
    const uint32_t key = want[base + size_t(from)];
    if (row == p.terminal_rows - 1 && to == p.terminal_columns && t.auto_margin && !t.wrap_waits) {
        // The last cell would scroll the screen.
        if (to - 1 > from) draw_run(row, from, to - 1, to - 1);
        draw_corner(row, to - 1);
        return;
    }
    const Glyph g = glyph_of(key);
    const int n = to - from;
    if (p.cursor_row == row && p.cursor_column < from) reprint_gap(row, p.cursor_column, from);
    move_to(row, from);
    bytes += pen_bytes(look_of(key));

    std::string write = times(g.bytes, n);
    if (n >= 2 && t.repeat) {
        // An emulator (libvterm) takes a repeat that stops one cell short of the margin for
        // one that reached it, and wraps the character after it: the last cell is written.
        const bool short_of_margin = to == p.terminal_columns - 1;
        std::string r = short_of_margin ? (n > 2 ? t.repeat(g.bytes, n - 1) : std::string())
                                        : t.repeat(g.bytes, n);
        if (!r.empty() && short_of_margin) r += g.bytes;
        if (!r.empty() && r.size() < write.size()) write = std::move(r);
    }
    if (erasable(key)) {
        if (same_to == p.columns && p.columns == p.terminal_columns && !t.erase_line.empty() &&
            t.erase_line.size() <= write.size()) {
            bytes += t.erase_line;
            std::fill(p.cells.begin() + long(base) + from, p.cells.begin() + long(base) + p.columns,
                      key);
            return;  // to the end of the row: no half is left behind
        }
        if (t.erase_chars) {
            // Erasing leaves the cursor where it was: worth it only with the move after it.
            std::fill(p.cells.begin() + long(base) + from, p.cells.begin() + long(base) + to, key);
            const int next = next_change(row, to);
            std::string erase = t.erase_chars(n);
            size_t erase_cost = erase.size(), write_cost = write.size();
            if (next < p.columns) {
                erase_cost += move_bytes(row, next).size();
                const int saved_row = p.cursor_row, saved_column = p.cursor_column;
                p.cursor_row = row;
                p.cursor_column = to;
                write_cost += move_bytes(row, next).size();
                p.cursor_row = saved_row;
                p.cursor_column = saved_column;
            }
            if (!erase.empty() && erase_cost < write_cost) {
                bytes += erase;
                forget_right_half(row, to);
                return;
            }
        }
    }
    set_line_drawing(g.line_drawing);
    bytes += write;
    std::fill(p.cells.begin() + long(base) + from, p.cells.begin() + long(base) + to, key);
    wrote_to(row, to);
    forget_right_half(row, to);
}

// A wide character, with the right half beside it.
void Composer::draw_wide(int row, int column) {
    const size_t at = size_t(row) * size_t(p.columns) + size_t(column);
    const uint32_t key = want[at];
    if (p.cursor_row == row && p.cursor_column < column) reprint_gap(row, p.cursor_column, column);
    p.cells[at] = key;
    p.cells[at + 1] = want[at + 1];
    const bool corner = row == p.terminal_rows - 1 && column + 2 == p.terminal_columns &&
                        t.auto_margin && !t.wrap_waits;
    // In the last cells of a terminal that scrolls there, only with the wrap stopped.
    if (corner && (t.wrap_off.empty() || t.wrap_on.empty())) return;
    move_to(row, column);
    bytes += pen_bytes(look_of(key));
    set_line_drawing(false);
    const Glyph g = glyph_of(key);
    bytes += corner ? t.wrap_off + g.bytes + t.wrap_on : g.bytes;
    wrote_to(row, column + 2);
    forget_right_half(row, column + 2);
}

// Cells written up to `column` leave the right half there alone if its character was in
// the last of them: what the terminal shows of it is not known.
void Composer::forget_right_half(int row, int column) {
    if (column >= p.columns) return;
    uint32_t& cell = p.cells[size_t(row) * size_t(p.columns) + size_t(column)];
    if (cell != TerminalPicture::unknown_cell && right_half_key(cell))
        cell = TerminalPicture::unknown_cell;
}

// Before a frame: writing over either half of a wide character the terminal shows takes the
// whole character away, so where one half changes, the cell of the other is not known.
void Composer::forget_halves() {
    for (int r = 0; r < p.rows; ++r) {
        const size_t base = size_t(r) * size_t(p.columns);
        for (int c = 0; c < p.columns; ++c) {
            const size_t i = base + size_t(c);
            const uint32_t shown = p.cells[i];
            if (want[i] == shown) continue;
            if (c > 0 && (right_half_key(want[i]) ||
                          (shown != TerminalPicture::unknown_cell && right_half_key(shown))))
                p.cells[i - 1] = TerminalPicture::unknown_cell;
            if (c + 1 < p.columns && wide_key(shown)) p.cells[i + 1] = TerminalPicture::unknown_cell;
        }
    }
}

void Composer::draw_corner(int row, int column) {
    const size_t at = size_t(row) * size_t(p.columns) + size_t(column);
    // Without a way to stop the wrap the corner stays as it is; it is not tried again.
    p.cells[at] = want[at];
    if (t.wrap_off.empty() || t.wrap_on.empty()) return;
    move_to(row, column);
    bytes += pen_bytes(look_of(want[at]));
    const Glyph g = glyph_of(want[at]);
    set_line_drawing(g.line_drawing);
    bytes += t.wrap_off + g.bytes + t.wrap_on;
    p.cursor_row = p.cursor_column = -1;
}

// Writes cells [from, to) of a row again, unchanged and in the pen the terminal has, when
// that is shorter than moving over them.
bool Composer::reprint_gap(int row, int from, int to) {
    if (p.cursor_row != row || p.cursor_column != from) return false;
    const size_t base = size_t(row) * size_t(p.columns);
    std::string again;
    for (int c = from; c < to; ++c) {
        const uint32_t key = want[base + size_t(c)];
        if (wide_key(key) || right_half_key(key)) return false;
        const Glyph g = glyph_of(key);
        if (!pen_is(look_of(key))) return false;
        if (out.uses_line_drawing && p.line_drawing != int(g.line_drawing)) return false;
        again += g.bytes;
    }
    if (again.size() >= move_bytes(row, to).size()) return false;
    bytes += again;
    wrote_to(row, to);
    return true;
}

void Composer::draw_rows(int first_row) {
    const int rows = p.rows, columns = p.columns;
    for (int i = 0; i < rows; ++i) {
        const int r = (first_row + i) % rows;
        const size_t base = size_t(r) * size_t(columns);
        int c = next_change(r, 0);
        while (c < columns) {
            const uint32_t key = want[base + size_t(c)];
            if (wide_key(key)) {
                draw_wide(r, c);
                c = next_change(r, c + 2);
                continue;
            }
            int same_to = c + 1;
            while (same_to < columns && want[base + size_t(same_to)] == key) ++same_to;
            // Unchanged cells inside a run cost nothing more; at its end they are left.
            int to = same_to;
            while (to > c + 1 && p.cells[base + size_t(to) - 1] == key) --to;
            draw_run(r, c, to, same_to);
            c = next_change(r, to);
        }
    }
}

// The cursor, hidden or not, comes to rest where the program keeps it (on the highlighted
// option, at an input point): screen readers follow it, and a terminal that cannot hide it
// shows it where the user looks.
void Composer::place_cursor(bool show, const CursorState& cursor) {
    if (!show && !cursor.placed) return;
    if (cursor.row >= p.terminal_rows || cursor.column >= p.terminal_columns) return;
    move_to(cursor.row, cursor.column);
    if (!show) return;
    if (p.cursor_visible != 1) {
        bytes += t.cursor_on;
        p.cursor_visible = 1;
    }
}

void Composer::compose(const CursorState& cursor, int terminal_rows, int terminal_columns) {
    const bool whole_grid =
        grid.cells.size() >= size_t(grid.columns) * (size_t(grid.last_row) + 1);
    const bool show_cursor =
        cursor.visible && cursor.column < terminal_columns && cursor.row < terminal_rows;
    if (!show_cursor && p.cursor_visible != 0) {
        bytes += t.cursor_off;
        p.cursor_visible = 0;
    }
    if (!whole_grid) {
        place_cursor(show_cursor, cursor);
        return;
    }

    const int rows = std::min(int(grid.last_row) + 1, terminal_rows);
    const int columns = std::min(int(grid.columns), terminal_columns);
    want.resize(size_t(rows) * size_t(columns));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            want[size_t(r) * size_t(columns) + size_t(c)] = key_of(grid, r, c, columns);
    if (p.cells.empty() || p.rows != rows || p.columns != columns ||
        p.terminal_rows != terminal_rows || p.terminal_columns != terminal_columns) {
        p.rows = rows;
        p.columns = columns;
        p.terminal_rows = terminal_rows;
        p.terminal_columns = terminal_columns;
        start_from_clear();
    }
    if (out.utf8) forget_halves();

    // Rows are drawn top to bottom; starting instead with the row whose first change needs
    // the least change of pen can spare setting one (a highlight moving from the last item
    // to the first). Both are composed and the shorter is sent.
    int first_row = 0;
    size_t least = SIZE_MAX;
    for (int r = 0; r < rows && least > 0; ++r) {
        const int c = next_change(r, 0);
        if (c == columns) continue;
        const size_t cost = pen_cost(look_of(want[size_t(r) * size_t(columns) + size_t(c)]));
        if (cost < least) {
            least = cost;
            first_row = r;
        }
    }
    if (first_row == 0) {
        draw_rows(0);
        place_cursor(show_cursor, cursor);
        return;
    }
    const TerminalPicture before = p;
    const size_t head = bytes.size();
    draw_rows(0);
    place_cursor(show_cursor, cursor);
    std::string in_order = bytes.substr(head);
    TerminalPicture after_in_order = p;
    p = before;
    bytes.resize(head);
    draw_rows(first_row);
    place_cursor(show_cursor, cursor);
    if (in_order.size() <= bytes.size() - head) {
        bytes.resize(head);
        bytes += in_order;
        p = std::move(after_in_order);
    }
}

}  // namespace

namespace {

// A look as one number: its bytes, which are all its fields.
static_assert(sizeof(CellLook) <= sizeof(uint64_t) &&
              std::has_unique_object_representations_v<CellLook>);
uint64_t look_key(const CellLook& l) {
    uint64_t key = 0;
    std::memcpy(&key, &l, sizeof l);
    return key;
}

// For each of the 256 codes, the lowest code with the same key: sorted by key, then code.
template <class KeyOf>
void lowest_alike(std::array<uint8_t, 256>& id, const KeyOf& key_of) {
    std::array<decltype(key_of(0)), 256> key;
    std::array<uint8_t, 256> order;
    for (size_t i = 0; i < order.size(); ++i) {
        key[i] = key_of(i);
        order[i] = uint8_t(i);
    }
    std::sort(order.begin(), order.end(), [&key](uint8_t x, uint8_t y) {
        return key[x] < key[y] || (key[x] == key[y] && x < y);
    });
    uint8_t first = order[0];
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && key[order[i - 1]] != key[order[i]]) first = order[i];
        id[order[i]] = first;
    }
}

}  // namespace

void prepare_output(Output& out) {
    const TerminalStrings& t = out.strings;
    for (int a = 0; a < 256; ++a) {
        CellLook l = cell_look(uint8_t(a), out.level);
        out.hidden[size_t(a)] = l.hidden;
        l.hidden = false;
        // What the terminal cannot show is not asked of it.
        if (t.bold.empty()) l.bold = false;
        if (t.blink.empty()) l.blink = false;
        if (t.reverse.empty()) l.reverse = false;
        out.looks[size_t(a)] = l;
    }
    lowest_alike(out.look_id, [&](size_t x) { return look_key(out.looks[x]); });
    // The terminal's line-drawing set is used where a code page 437 line has it.
    out.uses_line_drawing = false;
    out.sent_as.clear();
    out.narrow_glyphs.clear();
    out.first_with_glyph.clear();
    if (!out.utf8)
        for (int c = 0; c < 256; ++c)
            out.uses_line_drawing = out.uses_line_drawing ||
                                    narrow_terminal_glyph(cp437_to_unicode(uint8_t(c)), out.narrow).line_drawing;
    out.shown = TerminalPicture{};
}

void forget_picture(Output& out) {
    out.shown.cells.clear();
    out.shown.cursor_row = out.shown.cursor_column = -1;
}

std::string frame_bytes(Output& out, const Grid& grid, const CursorState& cursor,
                        int terminal_rows, int terminal_columns) {
    Composer composer(out, grid);
    composer.compose(cursor, terminal_rows, terminal_columns);
    return std::move(composer.bytes);
}

}  // namespace platform
