// A grid shown through the presenter in libvterm.
#include "support/emulated_screen.h"

#include "platform/text.h"

namespace support {

namespace {

std::string csi(int n, char final) { return "\x1b[" + std::to_string(n) + final; }

}  // namespace

// Rows and columns come in counted from 0 and the sequences count from 1, so cell (0, 0) is
// addressed as "1;1".
platform::TerminalStrings xterm_strings() {
    platform::TerminalStrings t;
    t.cursor_address = [](int r, int c) {
        return "\x1b[" + std::to_string(r + 1) + ";" + std::to_string(c + 1) + "H";
    };
    t.column_address = [](int c) { return csi(c + 1, 'G'); };
    t.row_address = [](int r) { return csi(r + 1, 'd'); };
    t.right = [](int n) { return csi(n, 'C'); };
    t.left = [](int n) { return csi(n, 'D'); };
    t.down = [](int n) { return csi(n, 'B'); };
    t.up = [](int n) { return csi(n, 'A'); };
    t.right1 = "\x1b[C";
    t.left1 = "\b";
    t.down1 = "\n";
    t.up1 = "\x1b[A";
    t.carriage_return = "\r";
    t.home = "\x1b[H";
    // Erasing the screen does not move the cursor, so the sequence homes it first.
    t.clear = "\x1b[H\x1b[2J";
    t.erase_chars = [](int n) { return csi(n, 'X'); };
    t.erase_line = "\x1b[K";
    // Colours 0-7 use codes 30-37 and 8-15 use 90-97: 3 gives 33, 9 gives 91.
    t.foreground = [](int n) { return n >= 8 ? csi(90 + n - 8, 'm') : csi(30 + n, 'm'); };
    // Only the low three bits count, so background 12 becomes 4 and is sent as 44.
    t.background = [](int n) { return csi(40 + (n & 7), 'm'); };
    t.normal = "\x1b[m";
    t.bold = "\x1b[1m";
    t.blink = "\x1b[5m";
    t.reverse = "\x1b[7m";
    t.line_drawing_on = "\x1b(0";
    t.line_drawing_off = "\x1b(B";
    t.wrap_off = "\x1b[?7l";
    t.wrap_on = "\x1b[?7h";
    t.cursor_on = "\x1b[?25h";
    t.cursor_off = "\x1b[?25l";
    t.auto_margin = true;
    t.wrap_waits = true;
    return t;
}

EmulatedScreen::EmulatedScreen(int rows, int columns, bool utf8) : rows_(rows), columns_(columns) {
    vt = vterm_new(rows, columns);
    // The emulator reads UTF-8 in both modes; `utf8` changes only what the presenter sends.
    vterm_set_utf8(vt, 1);
    screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    output.strings = xterm_strings();
    output.utf8 = utf8;
    // Each line-drawing letter stands for itself, so none is reported as lacking.
    if (!utf8) output.narrow.line_drawing = [](char letter) -> std::optional<char> { return letter; };
    // Comes last, once the strings and the mode it prepares from are filled in.
    platform::prepare_output(output);
}

EmulatedScreen::~EmulatedScreen() { vterm_free(vt); }

void EmulatedScreen::show(const platform::Grid& grid) {
    const std::string bytes = platform::frame_bytes(output, grid, {}, rows_, columns_);
    vterm_input_write(vt, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen);
}

// Gives 0 for the right half of a wide character and a space for an empty cell. Only the cell's
// first code point is returned; text also keeps combining ones.
char32_t EmulatedScreen::at(int column, int row) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen, VTermPos{row, column}, &c);
    if (c.chars[0] == uint32_t(-1)) return 0;
    return c.chars[0] == 0 ? U' ' : char32_t(c.chars[0]);
}

// A negative `to`, or one past the edge, means the end of the row. Right halves add nothing, so
// after a wide character positions in the string no longer match columns.
std::string EmulatedScreen::text(int row, int from, int to) const {
    if (to < 0 || to > columns_) to = columns_;
    std::string out;
    for (int column = from; column < to; ++column) {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen, VTermPos{row, column}, &c);
        if (c.chars[0] == uint32_t(-1)) continue;
        if (c.chars[0] == 0) {
            out += ' ';
            continue;
        }
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i)
            platform::append_utf8(out, char32_t(c.chars[i]));
    }
    return out;
}

}  // namespace support
