// String capabilities of the current terminal, read through terminfo, and the control
// strings of the output made from them.
#include "platform/terminfo.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

// The output's fields carry the capabilities' long names, which term.h takes as macros.
#undef cursor_address
#undef column_address
#undef row_address
#undef carriage_return
#undef erase_chars

namespace platform {
namespace {

std::string* capture = nullptr;

int capture_byte(int c) {
    if (capture) capture->push_back(char(c));
    return c;
}

const char* string_capability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1) || *value == '\0')
        return nullptr;
    return value;
}

// The bytes of an expanded capability, padding resolved.
std::string padded(const char* value) {
    std::string out;
    if (value == nullptr) return out;
    capture = &out;
    tputs(value, 1, capture_byte);
    capture = nullptr;
    return out;
}

std::string fixed(const char* name) { return padded(string_capability(name)); }

bool flag(const char* name) { return tigetflag(name) > 0; }

std::function<std::string(int)> with_one(const char* name) {
    const char* value = string_capability(name);
    if (!value) return {};
    return [cap = std::string(value)](int a) { return padded(tiparm(cap.c_str(), a)); };
}

std::function<std::string(int, int)> with_two(const char* name) {
    const char* value = string_capability(name);
    if (!value) return {};
    return [cap = std::string(value)](int a, int b) { return padded(tiparm(cap.c_str(), a, b)); };
}

// The old colour capabilities number the colours in the PC order: red and blue swapped.
int pc_order(int ansi) {
    static constexpr int hue[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return hue[ansi & 7] | (ansi & 8);
}

std::function<std::string(int)> colour(const char* ansi_name, const char* old_name) {
    if (auto f = with_one(ansi_name)) return f;
    if (auto f = with_one(old_name)) return [f](int ansi) { return f(pc_order(ansi)); };
    return {};
}

}  // namespace

bool has_capability(const char* name) { return string_capability(name) != nullptr; }

std::string capability_bytes(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    return padded(value);
}

TerminalStrings terminal_strings(ColorLevel level, bool repeat_single_bytes) {
    TerminalStrings t;
    t.cursor_address = with_two("cup");
    t.column_address = with_one("hpa");
    t.row_address = with_one("vpa");
    t.right = with_one("cuf");
    t.left = with_one("cub");
    t.down = with_one("cud");
    t.up = with_one("cuu");
    t.right1 = fixed("cuf1");
    t.left1 = fixed("cub1");
    t.down1 = fixed("cud1");
    t.up1 = fixed("cuu1");
    t.carriage_return = fixed("cr");
    t.home = fixed("home");
    t.clear = fixed("clear");
    t.erase_chars = with_one("ech");
    t.erase_line = fixed("el");
    if (level != ColorLevel::mono) {
        t.foreground = colour("setaf", "setf");
        t.background = colour("setab", "setb");
    }
    t.normal = fixed("sgr0");
    t.bold = fixed("bold");
    t.blink = fixed("blink");
    t.reverse = fixed("rev");
    t.dim = fixed("dim");
    if (level != ColorLevel::mono) {
        // Attributes that this terminal cannot show together with colours.
        const int ncv = tigetnum("ncv");
        if (ncv > 0) {
            if (ncv & 32) t.bold.clear();
            if (ncv & 8) t.blink.clear();
            if (ncv & 4) t.reverse.clear();
            if (ncv & 16) t.dim.clear();
        }
    }
    t.line_drawing_on = fixed("smacs");
    t.line_drawing_off = fixed("rmacs");
    t.wrap_off = fixed("rmam");
    t.wrap_on = fixed("smam");
    t.cursor_on = fixed("cnorm");
    t.cursor_off = fixed("civis");
    t.erase_in_pen_colour = flag("bce");
    t.auto_margin = flag("am");
    t.wrap_waits = flag("xenl");

    if (const char* rep = string_capability("rep")) {
        // A terminal whose repeat is the standard one (the character, then ESC [ n-1 b)
        // repeats the character before it, whatever its length in bytes; others are given
        // single bytes only, the way their capability takes them.
        const std::string cap = rep;
        const bool standard = !repeat_single_bytes && padded(tiparm(rep, 'x', 5)) == "x\x1b[4b";
        t.repeat = [cap, standard](std::string_view glyph, int n) -> std::string {
            if (n < 2 || glyph.empty()) return {};
            if (standard) return std::string(glyph) + "\x1b[" + std::to_string(n - 1) + "b";
            if (glyph.size() != 1) return {};
            return padded(tiparm(cap.c_str(), int(uint8_t(glyph[0])), n));
        };
    }
    return t;
}

Glyph line_drawing_glyph(char letter) {
    const chtype c = NCURSES_ACS(uint8_t(letter));
    Glyph g;
    const char ch = char(c & A_CHARTEXT);
    g.bytes = std::string(1, ch != 0 ? ch : '?');
    g.line_drawing = (c & A_ALTCHARSET) != 0 && ch != 0;
    return g;
}

}  // namespace platform
