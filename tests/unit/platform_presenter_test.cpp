// How cells look on a terminal: colour order, brightness, blink, monochrome, and the
// stand-ins for characters where the locale has no Unicode. The output composed from a
// terminal's control strings, read back through a terminal emulator (libvterm): frames of
// runs and changes, wide characters and combining marks among them, show the grid, end like
// a full redraw, and cost what they should.
#include <gtest/gtest.h>

#include <vterm.h>

#include <random>
#include <string>

#include "platform/presenter.h"
#include "platform/text.h"
#include "support/emulated_screen.h"

namespace {

using platform::Cell;
using platform::CellLook;
using platform::ColorLevel;
using platform::CursorState;
using platform::Grid;
using platform::Output;

// A PC colour keeps blue in bit 0 and red in bit 2, an ANSI colour the other way round. The
// mapping swaps these two bits and leaves green (bit 1) and brightness (bit 3) alone: PC 1 becomes
// 4, 3 becomes 6 and 12 becomes 9.
TEST(Presenter, PcColoursMapToAnsiOfTheSameHue) {
    const uint8_t expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (uint8_t pc = 0; pc < 16; ++pc) EXPECT_EQ(platform::ansi_color(pc), expected[pc]) << int(pc);
}

struct LookCase {
    uint8_t attr;
    ColorLevel level;
    // The values stand in the order foreground, background, bold, blink, reverse, hidden. Rows
    // that stop at the fifth leave hidden at its default; the black-on-black rows set it.
    CellLook expected;
};

TEST(Presenter, AttributeLooks) {
    // An attribute holds the foreground in bits 0-3, the background in bits 4-6 and blink in bit
    // 7. So 0x9C at sixteen colours is foreground 12, mapped to 9, on background 1, mapped to 4,
    // blinking. At eight colours 0x1E has foreground 14, mapped to 11, which goes out as hue 3
    // with bold.
    const LookCase cases[] = {
        // sixteen colours: bright foregrounds are colours of their own
        {0x07, ColorLevel::sixteen, {7, 0, false, false, false}},
        {0x00, ColorLevel::sixteen, {7, 0, false, false, false, true}},
        {0x80, ColorLevel::sixteen, {7, 0, false, true, false, true}},
        {0x08, ColorLevel::sixteen, {8, 0, false, false, false}},
        {0x1F, ColorLevel::sixteen, {15, 4, false, false, false}},
        {0x13, ColorLevel::sixteen, {6, 4, false, false, false}},
        {0x71, ColorLevel::sixteen, {4, 7, false, false, false}},
        {0x4E, ColorLevel::sixteen, {11, 1, false, false, false}},
        {0x9C, ColorLevel::sixteen, {9, 4, false, true, false}},  // bit 7 blinks
        {0xF0, ColorLevel::sixteen, {0, 7, false, true, false}},
        // eight colours: a bright foreground is the plain hue in bold
        {0x1F, ColorLevel::eight, {7, 4, true, false, false}},
        {0x1E, ColorLevel::eight, {3, 4, true, false, false}},
        // dark grey is bold black, on black too
        {0x08, ColorLevel::eight, {0, 0, true, false, false}},
        {0x78, ColorLevel::eight, {0, 7, true, false, false}},
        {0x00, ColorLevel::eight, {7, 0, false, false, false, true}},
        {0x70, ColorLevel::eight, {0, 7, false, false, false}},
        {0x34, ColorLevel::eight, {1, 6, false, false, false}},
        {0xC4, ColorLevel::eight, {1, 1, false, true, false}},
        // monochrome: a light background is reverse video, bright is bold
        {0x07, ColorLevel::mono, {7, 0, false, false, false}},
        {0x0F, ColorLevel::mono, {7, 0, true, false, false}},
        {0x70, ColorLevel::mono, {7, 0, false, false, true}},
        {0x7F, ColorLevel::mono, {7, 0, true, false, true}},
        {0x87, ColorLevel::mono, {7, 0, false, true, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::cell_look(c.attr, c.level), c.expected)
            << "attr " << std::hex << int(c.attr) << " level " << int(c.level);
}

TEST(Presenter, NarrowGlyphs) {
    struct Case {
        uint8_t cp437;
        // A byte to send and whether it is a letter of the terminal's line-drawing set. The flag
        // matters: 'q' with true is a horizontal line, with false the letter itself.
        platform::NarrowGlyph expected;
    };
    // Single, double and mixed lines fold onto the same letters, since the line-drawing set has
    // one weight of line: 0xC4 and 0xCD both give 'q', and the corners 0xDA, 0xC9 and 0xD5 all
    // give 'l'. A character with neither an ASCII nor a line-drawing form becomes '?', while 0x00
    // and 0xFF are blanks.
    const Case cases[] = {
        {'A', {'A', false}},   {' ', {' ', false}},   {'~', {'~', false}},
        {0x00, {' ', false}},  {0xFF, {' ', false}},  {0x01, {'?', false}},
        {0x82, {'?', false}},  {0x7F, {'?', false}},
        {0xC4, {'q', true}},   {0xCD, {'q', true}},   {0xB3, {'x', true}},
        {0xBA, {'x', true}},   {0xDA, {'l', true}},   {0xC9, {'l', true}},
        {0xBF, {'k', true}},   {0xBB, {'k', true}},   {0xC0, {'m', true}},
        {0xC8, {'m', true}},   {0xD9, {'j', true}},   {0xBC, {'j', true}},
        {0xC3, {'t', true}},   {0xCC, {'t', true}},   {0xB4, {'u', true}},
        {0xB9, {'u', true}},   {0xC2, {'w', true}},   {0xCB, {'w', true}},
        {0xC1, {'v', true}},   {0xCA, {'v', true}},   {0xC5, {'n', true}},
        {0xCE, {'n', true}},   {0xD5, {'l', true}},   {0xB7, {'k', true}},
        {0xB0, {'a', true}},   {0xB2, {'a', true}},   {0xDB, {'0', true}},
        {0xF8, {'f', true}},   {0xF1, {'g', true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::narrow_glyph(c.cp437), c.expected) << std::hex << int(c.cp437);
}

TEST(Presenter, NoControlByteEverStandsForAGlyph) {
    // A control byte sent in place of a glyph would move the cursor or start a sequence, and the
    // cells after it would land in the wrong place. Hence the check of all 256 codes, line-drawing
    // letters included.
    for (int c = 0; c < 256; ++c) {
        const auto g = platform::narrow_glyph(uint8_t(c));
        // The cast keeps a byte of 0x80 or more from reading as negative where char is signed, so
        // the upper bound is what rejects it.
        EXPECT_GE(uint8_t(g.ch), 0x20) << c;
        EXPECT_LT(uint8_t(g.ch), 0x7F) << c;
    }
}

// ---------------------------------------------------------------- the output

// How the terminal repeats a glyph: as the standard repeat does (any glyph), only single
// bytes (what the capability's %c can take), or not at all.
enum class Repeat { standard, single_bytes, none };

// One kind of terminal to compose output for. With bce, erased cells take the background of the
// current pen; without it they take the terminal's default background.
struct Variant {
    const char* name;
    Repeat repeat;
    bool bce;
    ColorLevel level;
    bool erase = true;  // ech and el
};

// A control sequence with one number: csi(79, 'b') is ESC [ 79 b, which repeats the last glyph 79
// more times.
std::string csi(int n, char final) { return "\x1b[" + std::to_string(n) + final; }

// The strings of xterm (the bytes known), with the variant's colours, erases and repeats, and
// no line-drawing set.
platform::TerminalStrings ecma_strings(const Variant& v) {
    platform::TerminalStrings t = support::xterm_strings();
    t.line_drawing_on.clear();
    t.line_drawing_off.clear();
    if (!v.erase) {
        t.erase_chars = nullptr;
        t.erase_line.clear();
    }
    if (v.level == ColorLevel::mono) {
        t.foreground = t.background = nullptr;
    } else if (v.level == ColorLevel::eight) {
        // The bright bit is masked off, because at this level brightness travels as bold: colour
        // 12 goes out as 34, not as 42, which would be a background code.
        t.foreground = [](int n) { return csi(30 + (n & 7), 'm'); };
    }
    if (v.repeat != Repeat::none) {
        const bool any = v.repeat == Repeat::standard;
        t.repeat = [any](std::string_view glyph, int n) -> std::string {
            // An empty string is the answer for a run that cannot be repeated. The shade, three
            // bytes in UTF-8, gets it when single bytes are all the terminal can repeat.
            if (n < 2 || (!any && glyph.size() != 1)) return {};
            // The glyph is written once, so the repeat count is one less than the run: 80 cells
            // become the glyph and ESC [ 79 b.
            return std::string(glyph) + csi(n - 1, 'b');
        };
    }
    t.erase_in_pen_colour = v.bce;
    return t;
}

Output make_output(const Variant& v) {
    Output o;
    o.level = v.level;
    // The level and the strings have to be in place before prepare_output, which works out from
    // them the looks and look ids of the attributes.
    o.strings = ecma_strings(v);
    platform::prepare_output(o);
    return o;
}

// A cell of a code page 437 character.
Cell cp(uint8_t cp437, uint8_t attr) { return platform::make_cell(platform::cp437_to_unicode(cp437), attr); }

// A wide character at (column, row) of the grid, and its right half.
void put_wide(Grid& g, int column, int row, char32_t ch, uint8_t attr) {
    g.at(uint8_t(column), uint8_t(row)) = platform::make_cell(ch, attr, true);
    // In the last column there is no cell for the right half, and writing one would leave the row.
    // The left half then stands alone, which expected_at counts as a blank.
    if (column + 1 < g.columns)
        g.at(uint8_t(column + 1), uint8_t(row)) = platform::make_cell(platform::wide_right, attr);
}

struct Shown {
    // 0 is a cell that was erased or never written; char32_t(-1) is the right half of a wide
    // character.
    char32_t ch = 0;
    char32_t mark = 0;  // the first combining mark after it
    int width = 1;
    int fg = -1, bg = -1;  // palette index, -1 the default
    bool bold = false, blink = false, reverse = false;
};

// A terminal emulator fed the output directly.
class Emulator {
public:
    Emulator(int rows, int columns) : rows_(rows), columns_(columns) {
        vt = vterm_new(rows, columns);
        // The glyphs in the output are UTF-8, so this has to be set before the first bytes arrive;
        // otherwise each byte of a glyph would be read as a character of its own.
        vterm_set_utf8(vt, 1);
        // The screen belongs to the VTerm and goes with it in vterm_free, so the destructor frees
        // nothing else.
        screen = vterm_obtain_screen(vt);
        // libvterm needs the screen reset once before it is used; this also starts the emulator
        // blank, in default colours.
        vterm_screen_reset(screen, 1);
    }
    ~Emulator() { vterm_free(vt); }
    // A copy would hold the same VTerm and free it a second time.
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // The bytes of successive calls add up on one screen, as on a real terminal. That is what lets
    // a frame holding nothing but changes be checked against the whole grid.
    void feed(const std::string& bytes) {
        vterm_input_write(vt, bytes.data(), bytes.size());
        vterm_screen_flush_damage(screen);
    }
    Shown cell(int row, int column) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen, VTermPos{row, column}, &c);
        Shown s;
        s.ch = c.chars[0];
        // The entry after the first character is a combining mark, but not in an empty cell or in
        // the right half of a wide character, so there the mark is 0.
        s.mark = c.chars[0] && c.chars[0] != char32_t(-1) ? c.chars[1] : 0;
        s.width = c.width;
        // A default colour is reported as -1 to keep it apart from palette black, which is 0.
        // Reading the index otherwise relies on the output setting palette colours, as the SGR
        // codes 30-37, 40-47 and 90-97 do.
        s.fg = VTERM_COLOR_IS_DEFAULT_FG(&c.fg) ? -1 : c.fg.indexed.idx;
        s.bg = VTERM_COLOR_IS_DEFAULT_BG(&c.bg) ? -1 : c.bg.indexed.idx;
        s.bold = c.attrs.bold;
        s.blink = c.attrs.blink;
        s.reverse = c.attrs.reverse;
        return s;
    }
    int rows() const { return rows_; }
    int columns() const { return columns_; }

private:
    VTerm* vt;
    VTermScreen* screen;
    int rows_, columns_;
};

// An erased cell reads back as 0 and a written space as U' '. They look the same, and the output
// is free to choose either.
bool blank(char32_t ch) { return ch == 0 || ch == U' '; }

// What a terminal shows in a cell of the grid: its character with its first mark, in the
// look of its attribute; a wide character only whole (its right half as the emulator's
// continuation of it, in the character's look), any half without the other a blank.
struct Expected {
    char32_t ch = U' ';
    char32_t mark = 0;
    uint8_t attr = 0;
};
// `columns` is the width that can be seen, not the grid's. On a terminal of 60 columns a wide
// character at column 59 has its right half outside, so it is expected as a blank even though the
// grid holds both halves.
Expected expected_at(const Grid& g, int r, int c, int columns) {
    const Cell& cell = g.at(uint8_t(c), uint8_t(r));
    // The result starts as a blank in the cell's own attribute. The early returns below hand it
    // back unchanged for a half that has no partner.
    Expected x{U' ', 0, uint8_t(cell.attr)};
    if (platform::is_wide_right(cell)) {
        // A right half counts only directly after a wide character. In the sequence wide, right,
        // right the second right half has a right half before it, so it stays a blank.
        if (c > 0 && platform::is_wide(g.at(uint8_t(c - 1), uint8_t(r)))) {
            x.ch = char32_t(-1);
            x.attr = uint8_t(g.at(uint8_t(c - 1), uint8_t(r)).attr);
        }
        return x;
    }
    if (platform::is_wide(cell) &&
        !(c + 1 < columns && platform::is_wide_right(g.at(uint8_t(c + 1), uint8_t(r)))))
        return x;
    // The cell's text is written out as UTF-8 and decoded again, which also resolves cells that
    // hold more than one character: an 'e' with an acute accent gives 'e' as the character and
    // U+0301 as the mark.
    std::string text;
    platform::append_cell_text(text, cell);
    std::u32string chars;
    for (size_t i = 0; i < text.size();) {
        const platform::TextCharacter t = platform::character_at(text, i);
        chars += t.ch;
        i += t.bytes;
    }
    // A cell that yields no text is expected to show as a blank.
    x.ch = chars.empty() ? U' ' : chars[0];
    x.mark = chars.size() > 1 ? chars[1] : 0;
    return x;
}

// The emulator shows every cell of the grid (clipped to it) as its look says.
::testing::AssertionResult shows_grid(const Emulator& e, const Grid& g, ColorLevel level) {
    // last_row is an index, so a grid of 25 rows has 24 there. What lies beyond the smaller of
    // terminal and grid is not compared here.
    const int rows = std::min(e.rows(), g.last_row + 1);
    const int columns = std::min(e.columns(), int(g.columns));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const Cell& cell = g.at(uint8_t(c), uint8_t(r));
            const Expected x = expected_at(g, r, c, columns);
            // The expected look comes from the same cell_look the output uses, so this check
            // proves that the look reaches the screen. Whether the look itself is right is settled
            // by the hand-written table in AttributeLooks.
            const CellLook look = platform::cell_look(x.attr, level);
            const bool right_half = x.ch == char32_t(-1);
            // A hidden look, black on black, has to show as a blank whatever character the cell
            // holds.
            const char32_t glyph = look.hidden ? U' ' : x.ch;
            const Shown s = e.cell(r, c);
            // A hidden wide character is two blanks.
            bool ok = right_half ? (look.hidden ? blank(s.ch) : s.ch == char32_t(-1))
                      : blank(glyph) ? blank(s.ch) && s.width == 1
                                     : s.ch == glyph && (look.hidden || s.mark == x.mark);
            // For a right half the character is the whole check, since its colours are those of
            // its left half, which was compared one column earlier.
            if (right_half) {
                if (!ok)
                    return ::testing::AssertionFailure()
                           << "cell " << c << "," << r << ": the right half shows U+" << std::hex
                           << uint32_t(s.ch);
                continue;
            }
            // Reverse video is compared on blanks too, because it changes how an empty cell looks.
            ok = ok && s.reverse == look.reverse;
            if (level == ColorLevel::mono) {
                ok = ok && s.bg == -1;
                // Bold and blink cannot be seen on a blank, so the output may leave them as they
                // are there, and a difference is no failure.
                if (!blank(glyph)) ok = ok && s.bold == look.bold && s.blink == look.blink;
            } else {
                // The background shows on blanks as well, so it has to match in each cell; this is
                // what catches a blank erased in the wrong colour. The foreground matters only
                // below a visible glyph.
                ok = ok && s.bg == look.bg;
                if (!blank(glyph))
                    ok = ok && s.fg == look.fg && s.bold == look.bold && s.blink == look.blink;
            }
            if (!ok)
                return ::testing::AssertionFailure()
                       << "cell " << c << "," << r << " ch 0x" << std::hex << uint32_t(cell.ch)
                       << " attr 0x" << uint32_t(cell.attr) << " shows U+" << uint32_t(s.ch) << std::dec
                       << " fg " << s.fg << " bg " << s.bg << " bold " << s.bold << " blink "
                       << s.blink << " reverse " << s.reverse;
        }
    return ::testing::AssertionSuccess();
}

// Two emulators show the same: glyphs where not blank, colours and attributes.
::testing::AssertionResult same_screen(const Emulator& a, const Emulator& b) {
    // The size is taken from the first emulator, so both must have the same rows and columns.
    for (int r = 0; r < a.rows(); ++r)
        for (int c = 0; c < a.columns(); ++c) {
            const Shown x = a.cell(r, c), y = b.cell(r, c);
            // The right half of a wide character shows in its character's look; the pen the
            // emulator keeps there means nothing.
            if (x.ch == char32_t(-1) || y.ch == char32_t(-1)) {
                if (x.ch != y.ch) return ::testing::AssertionFailure() << "cell " << c << "," << r;
                continue;
            }
            // Blanks are compared by background and reverse alone. One screen may have been erased
            // where the other had spaces written in another foreground, and both look the same.
            bool ok = blank(x.ch) == blank(y.ch) && x.bg == y.bg && x.reverse == y.reverse;
            if (!blank(x.ch))
                ok = ok && x.ch == y.ch && x.fg == y.fg && x.bold == y.bold && x.blink == y.blink;
            if (!ok)
                return ::testing::AssertionFailure()
                       << "cell " << c << "," << r << " differs: U+" << std::hex << uint32_t(x.ch)
                       << " " << x.fg << "/" << x.bg << " against U+" << uint32_t(y.ch) << " "
                       << y.fg << "/" << y.bg;
        }
    return ::testing::AssertionSuccess();
}

// Cells that make runs: the backdrop shade, lines, blanks, letters, a letter with a mark,
// any code page 437 character, now and then a half of a wide character on its own.
constexpr char32_t kWide[] = {U'日', U'本', U'語', U'🙂', U'Ｍ'};
Cell random_cell(std::mt19937& rng) {
    static constexpr uint8_t chars[] = {0xB0, 0xC4, 0xCD, ' ', 0x00, 'x', 0xDB, 0xFF};
    static constexpr uint8_t attrs[] = {0x13, 0x1F, 0x07, 0x70, 0x00, 0x8E, 0x17, 0x08};
    // Three attributes in four come from the short list, so that neighbouring runs often share a
    // look or part of one. The list includes black on black (0x00) and a blinking one (0x8E).
    const uint8_t attr = rng() % 4 == 0 ? uint8_t(rng() % 256) : attrs[rng() % std::size(attrs)];
    // Cases 0 to 3 take four draws in sixteen for marks, a letter outside code page 437 and halves
    // of wide characters. The other twelve go on to a code page 437 character.
    switch (rng() % 16) {
        case 0: return platform::with_mark(platform::make_cell(U'e', attr), U'\u0301');
        case 1: return platform::make_cell(U'ж', attr);
        // The left half is made without its right half. A run of this cell is a row of lone
        // halves, which have to show as blanks.
        case 2: return platform::make_cell(kWide[rng() % std::size(kWide)], attr, true);
        case 3: return platform::make_cell(platform::wide_right, attr);
        default: break;
    }
    const uint8_t ch = rng() % 4 == 0 ? uint8_t(rng() % 256) : chars[rng() % std::size(chars)];
    return cp(ch, attr);
}

// A few wide characters, whole, written over a row from a column, as a text would be.
void wide_text(std::mt19937& rng, Grid& g, int row, int from) {
    const uint8_t attr = rng() % 2 ? 0x1F : 0x70;
    // One to six characters, two columns apart, stopping where a right half would no longer fit.
    // The text may start or end in the middle of an older wide character and leave a lone half
    // there.
    for (int c = from, n = 1 + int(rng() % 6); n > 0 && c + 1 < g.columns; --n, c += 2)
        put_wide(g, c, row, kWide[rng() % std::size(kWide)], attr);
}

Grid run_grid(std::mt19937& rng, uint8_t columns, uint8_t last_row) {
    Grid g;
    g.resize(columns, last_row);
    // The cells are filled as one sequence, not row by row, so a run of up to 40 cells can go on
    // past the end of a row into the next.
    for (size_t i = 0; i < g.cells.size();) {
        const Cell c = random_cell(rng);
        for (size_t n = 1 + rng() % 40; n > 0 && i < g.cells.size(); --n) g.cells[i++] = c;
    }
    // The wide texts go on top of the finished runs, so that whole wide characters occur besides
    // the lone halves of random_cell.
    for (int k = 0; k < 8; ++k)
        wide_text(rng, g, int(rng() % (last_row + 1u)), int(rng() % columns));
    return g;
}

// Runs written over the grid, as windows and highlights do, and wide texts.
void change_runs(std::mt19937& rng, Grid& g, int count) {
    for (int k = 0; k < count; ++k) {
        const int row = int(rng() % (g.last_row + 1u));
        const int from = int(rng() % g.columns);
        if (rng() % 4 == 0) {
            wide_text(rng, g, row, from);
            continue;
        }
        // `to` is one past the last column. The run has 1 to 30 cells and is cut at the row's end,
        // unlike the runs of run_grid.
        const int to = std::min(int(g.columns), from + 1 + int(rng() % 30));
        const Cell c = random_cell(rng);
        for (int col = from; col < to; ++col) g.at(uint8_t(col), uint8_t(row)) = c;
    }
}

// Several tests below take kVariants[0] and compare exact bytes, so the first entry has to keep
// the standard repeat, erasing in the pen's colour and sixteen colours. Further variants belong
// after it.
const Variant kVariants[] = {
    {"repeat, bce, 16 colours", Repeat::standard, true, ColorLevel::sixteen},
    {"repeat, bce, 8 colours", Repeat::standard, true, ColorLevel::eight},
    {"single-byte repeat, bce", Repeat::single_bytes, true, ColorLevel::sixteen},
    {"no repeat, bce", Repeat::none, true, ColorLevel::sixteen},
    {"no repeat, no bce, no erase", Repeat::none, false, ColorLevel::sixteen, false},
    {"repeat, no bce", Repeat::standard, false, ColorLevel::sixteen},
    {"no repeat, no bce, 8 colours", Repeat::none, false, ColorLevel::eight},
    {"repeat, monochrome", Repeat::standard, false, ColorLevel::mono},
    {"no repeat, monochrome", Repeat::none, false, ColorLevel::mono},
};

TEST(Output, FramesOfRunsShowTheGridAndEndLikeAFullRedraw) {
    for (const Variant& v : kVariants) {
        for (unsigned seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(testing::Message() << v.name << ", seed " << seed);
            std::mt19937 rng(seed);
            // The Output remembers what the terminal shows, its pen and its cursor from frame to
            // frame. It has to stay paired with the one emulator that receives its bytes.
            Output out = make_output(v);
            Emulator changed(25, 80);
            Grid g = run_grid(rng, 80, 24);
            changed.feed(platform::frame_bytes(out, g, {}, 25, 80));
            // Later frames send differences against this one, so a wrong first picture ends the
            // test here.
            ASSERT_TRUE(shows_grid(changed, g, v.level));
            for (int frame = 0; frame < 6; ++frame) {
                // The changes grow from 1 over 3, 5, 7 and 9 to 60 in the last frame, covering
                // both small updates and a nearly complete redraw.
                change_runs(rng, g, frame == 5 ? 60 : 1 + frame * 2);
                changed.feed(platform::frame_bytes(out, g, {}, 25, 80));
                ASSERT_TRUE(shows_grid(changed, g, v.level)) << "frame " << frame;
            }
            // A new Output has no picture to compare with and draws the whole grid. If the frames
            // of changes left a stale cell or colour behind, the two screens differ.
            Output fresh = make_output(v);
            Emulator whole(25, 80);
            whole.feed(platform::frame_bytes(fresh, g, {}, 25, 80));
            EXPECT_TRUE(same_screen(changed, whole));
        }
    }
}

Grid filled(Cell c) {
    Grid g;
    g.resize(80, 24);
    std::fill(g.cells.begin(), g.cells.end(), c);
    return g;
}

// Attributes that go out alike share one id, the lowest of their codes; in a terminal that
// is not UTF-8, characters sent alike make one run (the backdrop's shade and a dark shade
// both the terminal's checker board, letters it has not as the same '?').
TEST(Output, CodesSentAlikeShareTheLowestCode) {
    for (ColorLevel level : {ColorLevel::sixteen, ColorLevel::eight, ColorLevel::mono}) {
        SCOPED_TRACE(int(level));
        Output o;
        o.level = level;
        o.strings = ecma_strings(Variant{"", Repeat::standard, true, level});
        platform::prepare_output(o);
        for (int a = 0; a < 256; ++a) {
            // The search ends at `a` at the latest, since a look equals itself. The id is
            // therefore never above the attribute's own code.
            int first = 0;
            while (!(o.looks[size_t(first)] == o.looks[size_t(a)])) ++first;
            EXPECT_EQ(o.look_id[size_t(a)], first) << "attribute " << a;
        }
        EXPECT_FALSE(o.uses_line_drawing);
    }
    Output o;
    o.strings = ecma_strings(Variant{"", Repeat::standard, true, ColorLevel::sixteen});
    o.utf8 = false;
    // The stub sends a line-drawing letter as its own byte, without a change of character set.
    // Both shades thus appear as 'a' in the bytes.
    o.narrow.line_drawing = [](char letter) -> std::optional<char> { return letter; };
    platform::prepare_output(o);
    EXPECT_TRUE(o.uses_line_drawing);
    Grid g = filled(Cell{' ', 0x07});
    // Alternating characters would break a run if cells were compared by their code. The two
    // blocks join into runs only when compared by what is sent: 20 shades give 'a' and 19 repeats,
    // the 20 others '?' and 19 repeats. The '?' block also keeps the shades apart from the real
    // letters 'a' that follow.
    const std::u32string shades = U"░▒", others = U"ж?ł";
    for (size_t k = 0; k < 20; ++k) {
        g.at(uint8_t(k), 0) = platform::make_cell(shades[k % 2], 0x07);
        g.at(uint8_t(20 + k), 0) = platform::make_cell(others[k % 3], 0x07);
        g.at(uint8_t(40 + k), 0) = platform::make_cell(U'a', 0x07);
    }
    const std::string bytes = platform::frame_bytes(o, g, {}, 25, 80);
    EXPECT_NE(bytes.find("a\x1b[19b?\x1b[19ba\x1b[19b"), std::string::npos) << bytes;
}

TEST(Output, RandomCellsShowTheGrid) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        std::mt19937 rng(11);
        Output out = make_output(v);
        Emulator e(25, 80);
        Grid g;
        g.resize(80, 24);
        // Each cell is drawn on its own, so there are hardly any runs and the colours change from
        // almost every cell to the next. The other tests of whole frames are made mostly of runs.
        for (Cell& c : g.cells) c = cp(uint8_t(rng() % 256), uint8_t(rng() % 256));
        e.feed(platform::frame_bytes(out, g, {}, 25, 80));
        ASSERT_TRUE(shows_grid(e, g, v.level));
        // Up to 40 cells far apart change, which exercises the cursor moves between them and the
        // pen carried over from the first frame.
        for (int i = 0; i < 40; ++i)
            g.cells[rng() % g.cells.size()] = cp(uint8_t(rng() % 256), uint8_t(rng() % 256));
        e.feed(platform::frame_bytes(out, g, {}, 25, 80));
        EXPECT_TRUE(shows_grid(e, g, v.level));
    }
}

std::string times(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(Output, RunsOfOneGlyphAreRepeatedWhereTheTerminalCan) {
    const std::string shade = "\u2591", line = "\u2500";
    struct Case {
        Repeat repeat;
        uint8_t ch;
        std::string glyph;
        bool repeated;
    };
    const Case cases[] = {
        {Repeat::standard, 0xB0, shade, true},       // a glyph of three bytes
        {Repeat::standard, 0xC4, line, true},
        {Repeat::standard, 'x', "x", true},
        {Repeat::single_bytes, 0xB0, shade, false},  // written out
        {Repeat::single_bytes, 'x', "x", true},
        {Repeat::none, 0xB0, shade, false},
        {Repeat::none, 'x', "x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.repeat) << " " << c.glyph);
        const Variant v{"", c.repeat, true, ColorLevel::sixteen};
        Output out = make_output(v);
        const Grid g = filled(cp(c.ch, 0x13));
        const std::string bytes = platform::frame_bytes(out, g, {}, 25, 80);
        const std::string run = c.glyph + "\x1b[79b";
        if (c.repeated) {
            EXPECT_NE(bytes.find(run), std::string::npos);
            EXPECT_EQ(bytes.find(c.glyph + c.glyph), std::string::npos);
            // A full row is a glyph of at most three bytes and the five bytes of ESC [ 79 b.
            // Sixteen per row leaves eight for reaching the next row, and 32 covers the start of
            // the frame: 432 bytes in all, against 2000 glyphs written out.
            EXPECT_LT(bytes.size(), 25u * 16 + 32);
        } else {
            // Neither glyph contains a 'b', so finding one would mean a repeat was sent.
            EXPECT_EQ(bytes.find("b"), std::string::npos);
            EXPECT_NE(bytes.find(times(c.glyph, 80)), std::string::npos);
        }
        Emulator e(25, 80);
        e.feed(bytes);
        EXPECT_TRUE(shows_grid(e, g, ColorLevel::sixteen));
    }
}

TEST(Output, ColoursChangeBetweenRepeatedRuns) {
    // The backdrop, a shadow and the backdrop again on one row, and a line of the next.
    Grid g = filled(cp(0xB0, 0x13));
    // Row 3 becomes runs of 30, 20 and 30 cells, sent as the shade with 29, 19 and 29 repeats.
    // Attribute 0x08 is 90;40 and 0x13 is 36;44, so both colours change at each edge.
    for (int c = 30; c < 50; ++c) g.at(uint8_t(c), 3) = cp(0xB0, 0x08);
    // The line, 0x1E, and the backdrop, 0x13, share the blue background. Hence just the foreground
    // is sent at its edges: 93 going in and 36 coming out.
    for (int c = 10; c < 70; ++c) g.at(uint8_t(c), 4) = cp(0xC4, 0x1E);
    Output out = make_output(kVariants[0]);
    const std::string bytes = platform::frame_bytes(out, g, {}, 25, 80);
    EXPECT_NE(bytes.find("\u2591\x1b[29b\x1b[90;40m\u2591\x1b[19b\x1b[36;44m\u2591\x1b[29b"),
              std::string::npos);
    EXPECT_NE(bytes.find("\x1b[93m\u2500\x1b[59b\x1b[36m\u2591"), std::string::npos);
    Emulator e(25, 80);
    e.feed(bytes);
    EXPECT_TRUE(shows_grid(e, g, ColorLevel::sixteen));
}

TEST(Output, RunsEndingAtAndNearTheMarginKeepTheNextCellInItsRow) {
    for (const Repeat repeat : {Repeat::standard, Repeat::none}) {
        // A run to 80 fills the row and leaves the cursor at the margin, where a terminal may hold
        // back its wrap; a run to 79 leaves a single 'Z' there. All 25 rows are alike, so a cursor
        // that went one row or column astray would spoil the rows after it.
        for (int run_end = 70; run_end <= 80; ++run_end) {
            SCOPED_TRACE(testing::Message() << int(repeat) << " run to " << run_end);
            Output out = make_output({"", repeat, true, ColorLevel::sixteen});
            Grid g = filled(Cell{' ', 0x07});
            for (int r = 0; r < 25; ++r) {
                for (int c = 0; c < run_end; ++c) g.at(uint8_t(c), uint8_t(r)) = cp(0xB0, 0x13);
                for (int c = run_end; c < 80; ++c) g.at(uint8_t(c), uint8_t(r)) = Cell{'Z', 0x1F};
            }
            Emulator e(25, 80);
            e.feed(platform::frame_bytes(out, g, {}, 25, 80));
            ASSERT_TRUE(shows_grid(e, g, ColorLevel::sixteen));
        }
    }
}

TEST(Output, OnlyThePartsOfThePenThatChangeAreSent) {
    struct Case {
        ColorLevel level;
        uint8_t from, to;
        std::string sgr;
    };
    // Blink, bold and reverse are taken away by a reset, which drops the colours as well. So 0x9F
    // to 0x1F has to send 97 and 44 again although neither changed. Adding one costs nothing
    // extra: 0x1F to 0x9E at eight colours keeps its bold and sends just blink and the new hue.
    const Case cases[] = {
        {ColorLevel::sixteen, 0x1F, 0x1E, "\x1b[93m"},        // foreground only
        {ColorLevel::sixteen, 0x1F, 0x4F, "\x1b[41m"},        // background only
        {ColorLevel::sixteen, 0x1F, 0x2E, "\x1b[93;42m"},     // both, in one sequence
        {ColorLevel::sixteen, 0x1F, 0x9F, "\x1b[5m"},         // blink on
        {ColorLevel::sixteen, 0x9F, 0x1F, "\x1b[0;97;44m"},   // off needs a reset
        {ColorLevel::eight, 0x17, 0x1F, "\x1b[1m"},           // bright is bold
        {ColorLevel::eight, 0x1F, 0x17, "\x1b[0;37;44m"},
        {ColorLevel::eight, 0x1F, 0x9E, "\x1b[5;33m"},
        {ColorLevel::mono, 0x07, 0x70, "\x1b[7m"},            // light background: reverse
        {ColorLevel::mono, 0x70, 0x0F, "\x1b[0;1m"},
        {ColorLevel::sixteen, 0x1F, 0x1F, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.from) << " to " << int(c.to));
        Output out = make_output({"", Repeat::standard, true, c.level});
        Grid g = filled(Cell{'x', c.from});
        // The first frame is drawn for its effect alone: it leaves the pen in the look of c.from,
        // the starting point of the change measured below.
        platform::frame_bytes(out, g, {}, 25, 80);
        g.at(5, 5).attr = c.to;
        const std::string bytes = platform::frame_bytes(out, g, {}, 25, 80);
        const bool same_look =
            platform::cell_look(c.from, c.level) == platform::cell_look(c.to, c.level);
        // Positions in the sequence count from one, so cell (5, 5) is 6;6.
        EXPECT_EQ(bytes, same_look ? std::string() : "\x1b[6;6H" + c.sgr + "x");
    }
}

TEST(Output, MovesAreTheShortestWayAndNoneWhereTheCursorIs) {
    // The cursor is left after the cell drawn at (5, 5); the next frame changes one cell of
    // the same look.
    struct Case {
        int row, column;
        std::string bytes;
    };
    // The cursor starts at row 5, column 6. Writing the 'x' at column 6 again costs one byte where
    // a move costs three; five columns on, ESC [ 5 C with four bytes beats five glyphs. A line
    // feed keeps the column, so (6, 0) needs a carriage return too.
    const Case cases[] = {
        {5, 6, "y"},                     // where the cursor is
        {5, 7, "xy"},                    // the cell between written again
        {5, 11, "\x1b[5Cy"},
        {5, 2, "\b\b\b\by"},
        {6, 6, "\ny"},
        {6, 0, "\n\ry"},
        {4, 6, "\x1b[Ay"},
        {20, 40, "\x1b[21;41Hy"},
        {0, 0, "\x1b[Hy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        Output out = make_output(kVariants[0]);
        Grid g = filled(Cell{'x', 0x1F});
        platform::frame_bytes(out, g, {}, 25, 80);
        g.at(5, 5).ch = 'o';
        // The first frame ends far from here, so this one cell is drawn to bring the cursor to a
        // known place before the move under test.
        EXPECT_EQ(platform::frame_bytes(out, g, {}, 25, 80), "\x1b[6;6Ho");
        g.at(uint8_t(c.column), uint8_t(c.row)).ch = 'y';
        EXPECT_EQ(platform::frame_bytes(out, g, {}, 25, 80), c.bytes);
        EXPECT_EQ(platform::frame_bytes(out, g, {}, 25, 80), "");  // nothing changed
    }
}

TEST(Output, AHighlightMovingDownCostsFewBytes) {
    // A menu window of eight items; the highlight moves from one to the next.
    Grid g = filled(cp(0xB0, 0x13));
    // Items are eight cells wide, from column 36, one per row from row 9: " Item 1 " covers
    // columns 36 to 43.
    auto item = [&](int i, uint8_t attr) {
        const std::string text = " Item " + std::to_string(i + 1) + " ";
        for (size_t k = 0; k < text.size(); ++k)
            g.at(uint8_t(36 + k), uint8_t(9 + i)) = Cell{uint8_t(text[k]), attr};
    };
    for (int i = 0; i < 8; ++i) item(i, i == 0 ? 0x71 : 0x1F);
    Output out = make_output(kVariants[0]);
    Emulator e(25, 80);
    e.feed(platform::frame_bytes(out, g, {}, 25, 80));
    for (int i = 1; i < 8; ++i) {
        item(i - 1, 0x1F);
        item(i, 0x71);
        const std::string bytes = platform::frame_bytes(out, g, {}, 25, 80);
        // Two items of eight cells are 16 bytes, and two colour changes such as ESC [ 34;47 m take
        // eight bytes each. That leaves ten for moving the cursor.
        EXPECT_LE(bytes.size(), 42u) << i;
        e.feed(bytes);
        ASSERT_TRUE(shows_grid(e, g, ColorLevel::sixteen));
    }
}

TEST(Output, BlanksAreErasedWhereTheTerminalErasesInThePensColour) {
    struct Case {
        Variant variant;
        uint8_t attr;
        bool erased;
    };
    // Erasing fills cells with a background and nothing more. It can stand for blanks when the
    // terminal uses the pen's colour, or when the wanted look is the default one, as 0x07 is in
    // monochrome. Reverse video cannot be had that way.
    const Case cases[] = {
        {{"", Repeat::standard, true, ColorLevel::sixteen}, 0x1F, true},
        {{"", Repeat::standard, false, ColorLevel::sixteen}, 0x1F, false},  // default colours
        {{"", Repeat::none, false, ColorLevel::mono}, 0x07, true},           // nothing but
        {{"", Repeat::none, false, ColorLevel::mono}, 0x70, false},          // reverse
        {{"", Repeat::standard, true, ColorLevel::sixteen}, 0x9F, false},    // blinking
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.variant.bce << " " << std::hex << int(c.attr));
        Output out = make_output(c.variant);
        Grid g = filled(Cell{'x', c.attr});
        Emulator e(25, 80);
        e.feed(platform::frame_bytes(out, g, {}, 25, 80));
        // The blanks reach from column 10 to the end of the row, which is the case that ESC [ K,
        // erase to the end of the line, can serve.
        for (int col = 10; col < 80; ++col) g.at(uint8_t(col), 3) = Cell{' ', c.attr};
        const std::string bytes = platform::frame_bytes(out, g, {}, 25, 80);
        EXPECT_EQ(bytes.find("\x1b[K") != std::string::npos, c.erased) << bytes.size();
        e.feed(bytes);
        EXPECT_TRUE(shows_grid(e, g, c.variant.level));
    }
    // Without repeats a blank run inside a row is erased, and the cursor moved past it.
    Output out = make_output({"", Repeat::none, true, ColorLevel::sixteen});
    Grid g = filled(Cell{'x', 0x1F});
    Emulator e(25, 80);
    e.feed(platform::frame_bytes(out, g, {}, 25, 80));
    for (int col = 10; col < 40; ++col) g.at(uint8_t(col), 3) = Cell{' ', 0x1F};
    g.at(50, 3).ch = 'y';
    const std::string bytes = platform::frame_bytes(out, g, {}, 25, 80);
    // Erasing with ESC [ 30 X leaves the cursor at column 10. The move to the 'y' at column 50
    // therefore has to count the erased cells too, 40 columns and not 10.
    EXPECT_EQ(bytes, "\x1b[4;11H\x1b[30X\x1b[40Cy");
    e.feed(bytes);
    EXPECT_TRUE(shows_grid(e, g, ColorLevel::sixteen));
}

TEST(Output, AFirstFrameClearsInTheCommonestBlanksLook) {
    Grid g = filled(Cell{' ', 0x1F});
    const std::string word = "Menu";
    for (size_t k = 0; k < word.size(); ++k)
        g.at(uint8_t(38 + k), 12) = Cell{uint8_t(word[k]), 0x1E};
    Output out = make_output(kVariants[0]);
    const std::string bytes = platform::frame_bytes(out, g, {}, 25, 80);
    // The pen is set before the clear, so that the cleared screen already has the 0x1F background
    // and none of its blanks need to be written. What remains is the word at row 12, column 38,
    // which differs from the pen in its foreground only.
    EXPECT_EQ(bytes, "\x1b[?25l\x1b[0;97;44m\x1b[H\x1b[2J\x1b[13;39H\x1b[93mMenu");
    Emulator e(25, 80);
    e.feed(bytes);
    EXPECT_TRUE(shows_grid(e, g, ColorLevel::sixteen));
    // Forgotten (the terminal was resized): cleared and drawn again.
    platform::forget_picture(out);
    // Forgetting drops the picture but not the pen or the cursor's state. The pen is still 0x1E
    // from the last word, so 97 alone brings back 0x1F, and the cursor is not hidden a second
    // time.
    EXPECT_EQ(platform::frame_bytes(out, g, {}, 25, 80),
              "\x1b[97m\x1b[H\x1b[2J\x1b[13;39H\x1b[93mMenu");
}

TEST(Output, TheGridIsClippedToASmallerTerminalAndAloneOnALargerOne) {
    std::mt19937 rng(3);
    const Grid g = run_grid(rng, 80, 24);
    for (auto [rows, columns] : {std::pair{20, 60}, std::pair{30, 100}}) {
        SCOPED_TRACE(testing::Message() << columns << "x" << rows);
        Output out = make_output(kVariants[0]);
        Emulator e(rows, columns);
        e.feed(platform::frame_bytes(out, g, {}, rows, columns));
        EXPECT_TRUE(shows_grid(e, g, ColorLevel::sixteen));
        // This part has work to do on the larger terminal only: columns 80 to 99 beside the grid,
        // and whole rows from 25 on. At 60 columns the inner loop starts past the end.
        for (int r = 0; r < rows; ++r)
            for (int c = (r < 25 ? 80 : 0); c < columns; ++c) {
                EXPECT_TRUE(blank(e.cell(r, c).ch)) << c << "," << r;
                EXPECT_EQ(e.cell(r, c).bg, 0) << c << "," << r;  // black, as the grid's plain look
            }
    }
}

TEST(Output, TheLastCellOfATerminalThatWouldScrollIsWrittenWithoutWrapping) {
    for (const bool can_stop_wrap : {true, false}) {
        Variant v = kVariants[0];
        Output out = make_output(v);
        // Such a terminal wraps as soon as the last column is written, so a glyph in the bottom
        // right corner would scroll the whole screen up by a row.
        out.strings.wrap_waits = false;
        if (!can_stop_wrap) out.strings.wrap_off.clear();
        const Grid g = filled(Cell{'x', 0x1F});
        const std::string bytes = platform::frame_bytes(out, g, {}, 25, 80);
        // Wrapping is turned off just around the corner's glyph and on again after it. Where it
        // cannot be turned off, the corner is left unwritten.
        const std::string ending = "\x1b[?7lx\x1b[?7h";
        EXPECT_EQ(bytes.size() >= ending.size() &&
                      bytes.compare(bytes.size() - ending.size(), ending.size(), ending) == 0,
                  can_stop_wrap);
        // The last row is a run that stops short of the corner.
        EXPECT_NE(bytes.find("\x1b[25;1Hx\x1b[77bx"), std::string::npos);
        // The 'x', its 77 repeats and one more 'x' above make 79 cells, all of the last row but
        // the corner. A corner that was left out counts as dealt with; otherwise each later frame
        // would send bytes for it.
        EXPECT_EQ(platform::frame_bytes(out, g, {}, 25, 80), "");  // never tried again
    }
}

TEST(Output, TheCursorIsShownWhereAskedAndHiddenOtherwise) {
    Output out = make_output(kVariants[0]);
    const Grid g = filled(Cell{'x', 0x1F});
    platform::frame_bytes(out, g, {}, 25, 80);
    // CursorState holds visible, column, row, so {true, 12, 7} is sent as row 8, column 13. The
    // move comes before the cursor is shown, so it does not appear at its old place first.
    EXPECT_EQ(platform::frame_bytes(out, g, CursorState{true, 12, 7}, 25, 80),
              "\x1b[8;13H\x1b[?25h");
    EXPECT_EQ(platform::frame_bytes(out, g, CursorState{true, 12, 7}, 25, 80), "");
    EXPECT_EQ(platform::frame_bytes(out, g, CursorState{true, 13, 7}, 25, 80), "\x1b[C");
    // Hiding ignores the position given: no move is sent for a cursor nobody sees.
    EXPECT_EQ(platform::frame_bytes(out, g, CursorState{false, 0, 0}, 25, 80), "\x1b[?25l");
    // Outside the terminal it stays hidden.
    EXPECT_EQ(platform::frame_bytes(out, g, CursorState{true, 90, 7}, 25, 80), "");
}

TEST(Output, AdjacentSgrSequencesAreJoined) {
    // The parameters keep their order when joined, since a later one overrides an earlier one and
    // a reset clears what came before it. Two sequences of eight make exactly sixteen, so the 9
    // that follows starts a sequence of its own. One with colons is passed through and not joined.
    const std::pair<std::string, std::string> cases[] = {
        {"\x1b[1m\x1b[34m", "\x1b[1;34m"},
        {"\x1b(B\x1b[m\x1b[5m\x1b[97m\x1b[44m", "\x1b(B\x1b[0;5;97;44m"},  // an empty reset is 0
        {"\x1b[1m\x0f\x1b[34m", "\x1b[1m\x0f\x1b[34m"},                   // not adjacent
        {"\x1b[?25l\x1b[1m", "\x1b[?25l\x1b[1m"},                          // not an SGR
        {"\x1b[38:5:1m\x1b[1m", "\x1b[38:5:1m\x1b[1m"},
        {"\x1b[1;2;3;4;5;6;7;8m\x1b[1;2;3;4;5;6;7;8m\x1b[9m",  // at most sixteen in one
         "\x1b[1;2;3;4;5;6;7;8;1;2;3;4;5;6;7;8m\x1b[9m"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& [in, expected] : cases) EXPECT_EQ(platform::join_sgr(in), expected);
}

}  // namespace
