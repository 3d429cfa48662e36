// The terminal's description through terminfo (the library alone: nothing here draws or
// sets the terminal up), and the control strings of the output made from it.
#include "platform/terminfo.h"

#include "platform/builtin_terminfo.h"

#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include <term.h>

// The output's fields carry the capabilities' long names, which term.h takes as macros.
#undef cursor_address
#undef column_address
#undef row_address
#undef carriage_return
#undef erase_chars

namespace platform {

struct LoadedTerminfo {
    TERMINAL* term = nullptr;  // terminfo's own, or
    bool builtin = false;      // the built-in description
};

namespace {

// The description the look-ups read: terminfo's current one unless the built-in is in use.
LoadedTerminfo* in_use = nullptr;

bool builtin_in_use() { return in_use && in_use->builtin; }

// A string capability as terminfo gives it: null for none, -1 for a name that is no string.
const char* raw_string(const char* name) {
    return builtin_in_use() ? builtin_terminfo::string_capability(name) : tigetstr(name);
}

int number(const char* name) {
    return builtin_in_use() ? builtin_terminfo::number(name) : tigetnum(name);
}

const char* string_capability(const char* name) {
    const char* value = raw_string(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1) || *value == '\0')
        return nullptr;
    return value;
}

// The bytes of an expanded capability without its padding: a delay "$<5>", "$<2.5*/>"
// asks for pad characters that only terminals on slow serial lines ever needed.
std::string unpadded(const char* value) {
    std::string out;
    if (value == nullptr) return out;
    for (const char* p = value; *p != '\0';) {
        if (p[0] == '$' && p[1] == '<') {
            const char* q = p + 2;
            bool digits = false;
            while ((*q >= '0' && *q <= '9') || *q == '.') {
                digits = digits || *q != '.';
                ++q;
            }
            while (*q == '*' || *q == '/') ++q;
            if (digits && *q == '>') {
                p = q + 1;
                continue;
            }
        }
        out += *p++;
    }
    return out;
}

std::string fixed(const char* name) { return unpadded(string_capability(name)); }

bool flag(const char* name) {
    return builtin_in_use() ? builtin_terminfo::flag(name) : tigetflag(name) > 0;
}

// A capability of the form nearly every terminal gives its moves and erases, ESC [ then the
// parameters as decimals (one more each after %i), separated by ';', then one final byte:
// written out here, for terminfo's interpreter parses the string again at every call and a
// frame asks for hundreds of moves.
struct CsiForm {
    bool one_based = false;
    char final = 0;
};

std::optional<CsiForm> csi_form(const std::string& cap, int parameters) {
    std::string_view s = cap;
    const auto take = [&s](std::string_view part) {
        if (!s.starts_with(part)) return false;
        s.remove_prefix(part.size());
        return true;
    };
    CsiForm form;
    if (!take("\x1b[")) return {};
    form.one_based = take("%i");
    if (!take("%p1%d")) return {};
    if (parameters == 2 && !take(";%p2%d")) return {};
    if (s.size() != 1 || s[0] < '@' || s[0] > '~') return {};
    form.final = s[0];
    return form;
}

std::string csi_bytes(const CsiForm& form, int a) {
    std::string out = "\x1b[";
    out += std::to_string(a + int(form.one_based));
    out += form.final;
    return out;
}

std::string csi_bytes(const CsiForm& form, int a, int b) {
    std::string out = "\x1b[";
    out += std::to_string(a + int(form.one_based));
    out += ';';
    out += std::to_string(b + int(form.one_based));
    out += form.final;
    return out;
}

std::function<std::string(int)> with_one(const char* name) {
    const char* value = string_capability(name);
    if (!value) return {};
    if (const auto form = csi_form(unpadded(value), 1))
        return [form = *form](int a) { return csi_bytes(form, a); };
    return [cap = std::string(value)](int a) { return unpadded(tiparm(cap.c_str(), a)); };
}

std::function<std::string(int, int)> with_two(const char* name) {
    const char* value = string_capability(name);
    if (!value) return {};
    if (const auto form = csi_form(unpadded(value), 2))
        return [form = *form](int a, int b) { return csi_bytes(form, a, b); };
    return [cap = std::string(value)](int a, int b) { return unpadded(tiparm(cap.c_str(), a, b)); };
}

// The sixteen colours, each expanded at its first use and kept: the pen changes colour at
// nearly every run of a frame.
std::function<std::string(int)> kept_colours(std::function<std::string(int)> expand) {
    if (!expand) return expand;
    auto kept = std::make_shared<std::array<std::optional<std::string>, 16>>();
    return [expand = std::move(expand), kept](int ansi) -> std::string {
        if (ansi < 0 || ansi >= 16) return expand(ansi);
        auto& k = (*kept)[size_t(ansi)];
        if (!k) k = expand(ansi);
        return *k;
    };
}

// The old colour capabilities number the colours in the PC order: red and blue swapped.
int pc_order(int ansi) {
    static constexpr int hue[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return hue[ansi & 7] | (ansi & 8);
}

std::function<std::string(int)> colour(const char* ansi_name, const char* old_name) {
    if (auto f = with_one(ansi_name)) return kept_colours(std::move(f));
    if (auto f = with_one(old_name))
        return kept_colours([f](int ansi) { return f(pc_order(ansi)); });
    return {};
}

}  // namespace

LoadedTerminfo* load_terminfo(const char* type, int fd, bool* missing) {
    int status = 0;
    // setupterm answers 0 (curses' OK) when the type is known and can drive a screen; its
    // status is 1 for a hard-copy type, 0 for a type it cannot find (or a generic one), -1
    // when there is no database.
    const int answer = setupterm(type, fd, &status);
    if (missing) *missing = answer != 0 && status <= 0;
    if (answer != 0 || cur_term == nullptr) return nullptr;
    in_use = new LoadedTerminfo{cur_term, false};
    return in_use;
}

LoadedTerminfo* load_builtin_terminfo() {
    in_use = new LoadedTerminfo{nullptr, true};
    return in_use;
}

void free_terminfo(LoadedTerminfo* description) {
    if (!description) return;
    if (in_use == description) in_use = nullptr;
    if (description->term) del_curterm(description->term);
    delete description;
}

bool has_capability(const char* name) { return string_capability(name) != nullptr; }

bool has_flag(const char* name) { return flag(name); }

std::string capability_bytes(const char* name) {
    const char* value = raw_string(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    return unpadded(value);
}

std::string capability_bytes(const char* name, int a) {
    const char* value = string_capability(name);
    return value ? unpadded(tiparm(value, a)) : std::string();
}

std::string capability_bytes(const char* name, int a, int b) {
    const char* value = string_capability(name);
    return value ? unpadded(tiparm(value, a, b)) : std::string();
}

ColorLevel color_level() {
    // Colours are set by number, in the ANSI order or the old PC one.
    const bool settable = (has_capability("setaf") && has_capability("setab")) ||
                          (has_capability("setf") && has_capability("setb"));
    const int colours = number("colors");
    if (!settable || colours < 8) return ColorLevel::mono;
    return colours >= 16 ? ColorLevel::sixteen : ColorLevel::eight;
}

TerminalStrings terminal_strings(ColorLevel level) {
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
    if (level != ColorLevel::mono) {
        // Attributes that this terminal cannot show together with colours.
        const int ncv = number("ncv");
        if (ncv > 0) {
            if (ncv & 32) t.bold.clear();
            if (ncv & 8) t.blink.clear();
            if (ncv & 4) t.reverse.clear();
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

    return t;
}

RepeatFunction repeat_function(bool single_bytes_only) {
    const char* rep = string_capability("rep");
    if (!rep) return {};
    // A terminal whose repeat is the standard one (the character, then ESC [ n-1 b) repeats
    // the character before it, whatever its length in bytes; others are given single bytes
    // only, the way their capability takes them.
    const std::string cap = rep;
    const bool standard = !single_bytes_only && unpadded(tiparm(rep, 'x', 5)) == "x\x1b[4b";
    return [cap, standard](std::string_view glyph, int n) -> std::string {
        if (n < 2 || glyph.empty()) return {};
        if (standard) return std::string(glyph) + "\x1b[" + std::to_string(n - 1) + "b";
        if (glyph.size() != 1) return {};
        return unpadded(tiparm(cap.c_str(), int(uint8_t(glyph[0])), n));
    };
}

std::optional<char> line_drawing_character(char letter) {
    const char* pairs = string_capability("acsc");
    if (!pairs || !has_capability("smacs")) return {};
    // Pairs of the VT100 letter and the terminal's own character for it; a later pair for
    // the same letter wins.
    std::optional<char> found;
    for (const char* p = pairs; p[0] != '\0' && p[1] != '\0'; p += 2)
        if (p[0] == letter) found = p[1];
    return found;
}

bool takes_utf8_lines() {
    // U8: the terminal is in UTF-8 whatever the locale and ignores the line-drawing switch.
    return number("U8") > 0;
}

}  // namespace platform
