// Terminal input bytes to PC key codes and mouse reports. The bytes are kept in
// `held` until the sequence at its front is complete; parsing always works on that front.
// Sequences follow xterm, VT220, rxvt and the Linux console; modifiers are xterm's
// parameter (1 + shift 1, alt 2, ctrl 4, meta 8), rxvt's finals, or an Esc prefix.
#include "platform/keys.h"

#include <optional>
#include <vector>

#include "platform/text.h"

namespace platform {
namespace {

constexpr uint8_t kEsc = 0x1B;
// Longest control sequence a key or report needs; anything longer is skipped.
constexpr size_t kMaxSequence = 32;

constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kMeta = 8;

enum Nav { HOME, UP, PGUP, LEFT, CENTER, RIGHT, END, DOWN, PGDN, INS, DEL };

// The scan codes of the navigation keys: alone (or with Shift), with Ctrl, with Alt.
struct NavCodes {
    uint8_t plain, ctrl, alt;
};
constexpr NavCodes kNav[] = {
    {scan::home, scan::ctrl_home, scan::alt_home},
    {scan::up, scan::ctrl_up, scan::alt_up},
    {scan::page_up, scan::ctrl_page_up, scan::alt_page_up},
    {scan::left, scan::ctrl_left, scan::alt_left},
    {scan::centre, scan::ctrl_centre, 0},
    {scan::right, scan::ctrl_right, scan::alt_right},
    {scan::end, scan::ctrl_end, scan::alt_end},
    {scan::down, scan::ctrl_down, scan::alt_down},
    {scan::page_down, scan::ctrl_page_down, scan::alt_page_down},
    {scan::insert, scan::ctrl_insert, scan::alt_insert},
    {scan::del, scan::ctrl_del, scan::alt_del},
};

void push_key(KeyDecoder& d, uint8_t ch, uint8_t code = 0) {
    if (ch == 0 && code == 0) return;
    d.keys.push_back(Key{ch, code});
}

// A character above ASCII: its code page 437 code where it has one above the control codes'
// glyphs (a typed ♪ is not Enter), and itself for the prompts. C1 controls type nothing.
void push_character(KeyDecoder& d, char32_t u) {
    if (u < 0xA0) return;
    const std::optional<uint8_t> c = unicode_to_cp437(u);
    d.keys.push_back(Key{c && *c >= 0x80 ? *c : uint8_t(0), 0, u});
}

int modifiers_of(int parameter) {
    if (parameter < 2) return 0;
    int mods = (parameter - 1) & 15;
    if (mods & kMeta) mods = (mods & ~kMeta) | kAlt;
    return mods;
}

void nav_key(KeyDecoder& d, Nav nav, int mods) {
    const NavCodes& c = kNav[nav];
    if ((mods & kCtrl) && (mods & kAlt)) return;
    push_key(d, 0, (mods & kCtrl) ? c.ctrl : (mods & kAlt) ? c.alt : c.plain);
}

// Function key 1-12 with modifiers; Ctrl wins over Alt over Shift, Ctrl with Alt has no code.
void function_key(KeyDecoder& d, int f, int mods) {
    if (f < 1 || f > 12 || ((mods & kCtrl) && (mods & kAlt))) return;
    const uint8_t code = (mods & kCtrl)    ? scan::ctrl_f(f)
                         : (mods & kAlt)   ? scan::alt_f(f)
                         : (mods & kShift) ? scan::shift_f(f)
                                           : scan::f(f);
    push_key(d, 0, code);
}

// F13-F20 are how some terminals send shifted function keys.
void high_function_key(KeyDecoder& d, int f, int mods) {
    const int shifted = d.dialect == KeyDialect::rxvt ? f - 10 : f - 12;
    function_key(d, shifted, mods | kShift);
}

void tilde_key(KeyDecoder& d, int n, int mods) {
    switch (n) {
        case 1: case 7: nav_key(d, HOME, mods); return;
        case 2: nav_key(d, INS, mods); return;
        case 3: nav_key(d, DEL, mods); return;
        case 4: case 8: nav_key(d, END, mods); return;
        case 5: nav_key(d, PGUP, mods); return;
        case 6: nav_key(d, PGDN, mods); return;
        case 11: case 12: case 13: case 14: case 15: function_key(d, n - 10, mods); return;
        case 17: case 18: case 19: case 20: case 21: function_key(d, n - 11, mods); return;
        case 23: case 24: function_key(d, n - 12, mods); return;
        case 25: case 26: high_function_key(d, n - 12, mods); return;
        case 28: case 29: high_function_key(d, n - 13, mods); return;
        case 31: case 32: case 33: case 34: high_function_key(d, n - 14, mods); return;
        default: return;  // paste brackets and the like: no PC key
    }
}

bool letter_nav(uint8_t final, Nav* nav) {
    switch (final) {
        case 'A': *nav = UP; return true;
        case 'B': *nav = DOWN; return true;
        case 'C': *nav = RIGHT; return true;
        case 'D': *nav = LEFT; return true;
        case 'H': *nav = HOME; return true;
        case 'F': *nav = END; return true;
        case 'E': case 'G': *nav = CENTER; return true;
        default: return false;
    }
}

uint8_t cell_of(int n) {
    if (n < 1) return 0;
    if (n > 256) return 255;
    return uint8_t(n - 1);
}

// One mouse report in xterm's button code; positions are 1-based cells.
void mouse_report(KeyDecoder& d, int code, int x, int y, bool released) {
    if (code < 0 || (code & (64 | 128))) return;  // wheel and extra buttons: no PC counterpart
    const int button = code & 3;
    const uint8_t bit = button == 0 ? 1 : button == 2 ? 2 : 0;
    if (code & 32) {
        // A motion report names the button held, which keeps the held state in step.
        if (button == 3) d.buttons = 0;
        else d.buttons |= bit;
    } else if (released) {
        d.buttons &= uint8_t(~bit);
    } else if (button == 3) {
        d.buttons = 0;  // the old form's release does not say which button
    } else {
        d.buttons |= bit;
    }
    d.pointers.push_back(Pointer{cell_of(x), cell_of(y), d.buttons});
}

// A single byte that is no part of a sequence.
void plain_byte(KeyDecoder& d, uint8_t b) {
    if (b == 0x7F) return push_key(d, 8);
    if (b == 0) return push_key(d, 0, scan::ctrl_at);  // as the PC gives it
    if (b < 0x80) return push_key(d, b);
    // A byte above 127 outside UTF-8: a character of the terminal's one-byte set.
    push_character(d, d.high_bytes[b - 0x80]);
}

size_t parse_utf8(KeyDecoder& d, bool at_end) {
    const std::string& s = d.held;
    const auto b0 = uint8_t(s[0]);
    size_t n;
    char32_t u;
    if (b0 >= 0xC2 && b0 <= 0xDF) { n = 2; u = b0 & 0x1F; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { n = 3; u = b0 & 0x0F; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { n = 4; u = b0 & 0x07; }
    else return 1;  // not a lead byte: dropped
    for (size_t k = 1; k < n; ++k) {
        if (k >= s.size()) return at_end ? k : 0;
        const auto b = uint8_t(s[k]);
        if ((b & 0xC0) != 0x80) return k;  // broken off: the new byte starts afresh
        u = (u << 6) | (b & 0x3F);
    }
    const bool valid = !((n == 3 && u < 0x800) || (n == 4 && (u < 0x10000 || u > 0x10FFFF)) ||
                         (u >= 0xD800 && u <= 0xDFFF));
    if (valid) push_character(d, u);
    return n;
}

struct Sequence {
    uint8_t prefix = 0;  // private marker: < = > ?
    std::vector<int> params;
    uint8_t final = 0;
    int param(size_t i, int fallback) const {
        return i < params.size() && params[i] >= 0 ? params[i] : fallback;
    }
};

// Parameters "1;5" (sub-parameters after ':' are ignored); an empty one is -1.
std::vector<int> parse_params(std::string_view text) {
    std::vector<int> out;
    int value = -1;
    bool sub = false;
    for (char c : text) {
        if (c == ';') {
            out.push_back(value);
            value = -1;
            sub = false;
        } else if (c == ':') {
            sub = true;
        } else if (c >= '0' && c <= '9' && !sub) {
            value = value < 0 ? c - '0' : (value > 9999 ? value : value * 10 + (c - '0'));
        }
    }
    if (!text.empty()) out.push_back(value);
    return out;
}

void dispatch_csi(KeyDecoder& d, const Sequence& q, int mods) {
    if (q.prefix == '<') {
        if ((q.final == 'M' || q.final == 'm') && q.params.size() >= 3)
            mouse_report(d, q.param(0, 0), q.param(1, 1), q.param(2, 1), q.final == 'm');
        return;
    }
    if (q.prefix) return;
    if (q.final == 'R' && q.params.size() == 2 && q.param(0, 1) >= 2 && mods == 0) {
        d.reports.push_back(CursorReport{q.param(0, 1), q.param(1, 1)});
        return;
    }
    Nav nav;
    switch (q.final) {
        case '~': tilde_key(d, q.param(0, 0), mods | modifiers_of(q.param(1, 1))); return;
        case '$': tilde_key(d, q.param(0, 0), mods | kShift); return;
        case '^': tilde_key(d, q.param(0, 0), mods | kCtrl); return;
        case '@': tilde_key(d, q.param(0, 0), mods | kCtrl | kShift); return;
        case 'P': case 'Q': case 'R': case 'S':
            function_key(d, q.final - 'P' + 1, mods | modifiers_of(q.param(1, 1)));
            return;
        case 'Z':
            if (!(mods & (kCtrl | kAlt))) push_key(d, 0, scan::shift_tab);
            return;
        case 'a': nav_key(d, UP, mods | kShift); return;
        case 'b': nav_key(d, DOWN, mods | kShift); return;
        case 'c': nav_key(d, RIGHT, mods | kShift); return;
        case 'd': nav_key(d, LEFT, mods | kShift); return;
        case 'M':  // rxvt's decimal mouse report, button code plus 32
            if (q.params.size() >= 3)
                mouse_report(d, q.param(0, 0) - 32, q.param(1, 1), q.param(2, 1), false);
            return;
        default:
            if (letter_nav(q.final, &nav)) nav_key(d, nav, mods | modifiers_of(q.param(1, 1)));
            return;
    }
}

void dispatch_ss3(KeyDecoder& d, const Sequence& q, int mods) {
    if (!q.params.empty()) mods |= modifiers_of(q.params.back());
    const uint8_t f = q.final;
    Nav nav;
    if (letter_nav(f, &nav)) return nav_key(d, nav, mods);
    if (f >= 'P' && f <= 'S') return function_key(d, f - 'P' + 1, mods);
    if (f >= 'a' && f <= 'd') {  // rxvt's Ctrl-arrows
        static constexpr Nav arrows[] = {UP, DOWN, RIGHT, LEFT};
        return nav_key(d, arrows[f - 'a'], mods | kCtrl);
    }
    if (mods) return;
    // The keypad in application mode gives its characters.
    if (f >= 'p' && f <= 'y') return push_key(d, uint8_t('0' + (f - 'p')));
    switch (f) {
        case 'M': return push_key(d, 13);
        case 'I': return push_key(d, 9);
        case 'X': return push_key(d, '=');
        case 'j': return push_key(d, '*');
        case 'k': return push_key(d, '+');
        case 'l': return push_key(d, ',');
        case 'm': return push_key(d, '-');
        case 'n': return push_key(d, '.');
        case 'o': return push_key(d, '/');
        default: return;
    }
}

// The sequence whose introducer ('[' or 'O') is at held[start]. Returns the bytes used, or
// 0 while it is unfinished.
size_t parse_sequence(KeyDecoder& d, size_t start, int mods, bool at_end) {
    const std::string& s = d.held;
    const bool csi = s[start] == '[';
    size_t i = start + 1;
    auto unfinished = [&]() -> size_t {
        if (!at_end) return 0;
        if (!csi && start == 1 && s.size() == 2) {  // Esc O alone was Alt-O
            push_key(d, 0, alt_scan_code('O'));
            return 2;
        }
        return s.size();
    };
    if (csi && i < s.size() && s[i] == '[') {  // the Linux console's F1-F5
        if (i + 1 >= s.size()) return unfinished();
        const auto f = uint8_t(s[i + 1]);
        if (f >= 'A' && f <= 'E') function_key(d, f - 'A' + 1, mods);
        return i + 2;
    }
    if (csi && i < s.size() && s[i] == 'M') {  // the old mouse report: three raw bytes
        for (size_t k = 1; k <= 3; ++k) {
            if (i + k >= s.size()) return unfinished();
            if (uint8_t(s[i + k]) < 32) return i + k;
        }
        mouse_report(d, uint8_t(s[i + 1]) - 32, uint8_t(s[i + 2]) - 32, uint8_t(s[i + 3]) - 32,
                     false);
        return i + 4;
    }
    Sequence q;
    const size_t params_from = (csi && i < s.size() && s[i] >= 0x3C && s[i] <= 0x3F) ? i + 1 : i;
    if (params_from != i) q.prefix = uint8_t(s[i]);
    for (i = params_from;; ++i) {
        if (i - start > kMaxSequence) {
            d.discarding = true;
            return s.size();
        }
        if (i >= s.size()) return unfinished();
        const auto b = uint8_t(s[i]);
        if ((b >= '0' && b <= '9') || b == ';' || b == ':') continue;
        // rxvt ends shifted keys with '$'; no key report uses it as an intermediate.
        if (csi && b == '$' && !q.prefix) break;
        if (csi && b >= 0x20 && b <= 0x2F) continue;
        if (b >= 0x40 && b <= 0x7E) break;
        return i;  // not part of a sequence: what came before is dropped
    }
    q.final = uint8_t(s[i]);
    q.params = parse_params(std::string_view(s).substr(params_from, i - params_from));
    if (csi) dispatch_csi(d, q, mods);
    else dispatch_ss3(d, q, mods);
    return i + 1;
}

size_t parse_escape(KeyDecoder& d, bool at_end) {
    const std::string& s = d.held;
    if (s.size() == 1) {
        if (!at_end) return 0;
        push_key(d, kEsc);
        return 1;
    }
    const auto c = uint8_t(s[1]);
    if (c == '[' || c == 'O') return parse_sequence(d, 1, 0, at_end);
    if (c == kEsc) {
        // Esc before a sequence is Alt (rxvt); before anything else it is an Esc of its own.
        if (s.size() >= 3 && (s[2] == '[' || s[2] == 'O')) {
            if (const size_t used = parse_sequence(d, 2, kAlt, false)) return used;
            if (!at_end) return 0;
        } else if (s.size() == 2 && !at_end) {
            return 0;
        }
        push_key(d, kEsc);
        return 1;
    }
    if (c >= 0x20 && c < 0x7F) {
        push_key(d, 0, alt_scan_code(c));
        return 2;
    }
    push_key(d, kEsc);
    return 1;
}

// Decodes what is at the front of `held`: the bytes used, or 0 when it is unfinished.
size_t parse_front(KeyDecoder& d, bool at_end) {
    const auto b = uint8_t(d.held[0]);
    if (d.discarding) {
        if (b >= 0x20 && b <= 0x3F) return 1;
        d.discarding = false;
        if (b >= 0x40 && b <= 0x7E) return 1;
    }
    if (b == kEsc) return parse_escape(d, at_end);
    if (b >= 0x80 && d.utf8) return parse_utf8(d, at_end);
    plain_byte(d, b);
    return 1;
}

void drain(KeyDecoder& d, bool at_end) {
    while (!d.held.empty()) {
        const size_t used = parse_front(d, at_end);
        if (used == 0) return;
        d.held.erase(0, used);
    }
}

}  // namespace

std::array<char32_t, 128> latin1_high_bytes() {
    std::array<char32_t, 128> table {};
    for (size_t i = 0; i < table.size(); ++i) table[i] = char32_t(0x80 + i);
    return table;
}

std::string typed_bytes(const KeyDecoder& decoder, char32_t character) {
    std::string bytes;
    if (character < 0x80 || decoder.utf8) {
        append_utf8(bytes, character);
        return bytes;
    }
    for (size_t i = 0; i < decoder.high_bytes.size(); ++i)
        if (decoder.high_bytes[i] == character) return std::string(1, char(0x80 + i));
    return "?";
}

uint8_t alt_scan_code(uint8_t ch) {
    if (ch >= 'A' && ch <= 'Z') ch = uint8_t(ch - 'A' + 'a');
    static constexpr std::string_view rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static constexpr uint8_t row_start[] = {0x10, 0x1E, 0x2C};
    for (int r = 0; r < 3; ++r)
        if (auto at = rows[r].find(char(ch)); at != std::string_view::npos)
            return uint8_t(row_start[r] + at);
    if (ch >= '1' && ch <= '9') return uint8_t(0x78 + (ch - '1'));
    switch (ch) {
        case '0': return 0x81;
        case '-': return 0x82;
        case '=': return 0x83;
        case '[': return 0x1A;
        case ']': return 0x1B;
        case ';': return 0x27;
        case '\'': return 0x28;
        case '`': return 0x29;
        case '\\': return 0x2B;
        case ',': return 0x33;
        case '.': return 0x34;
        case '/': return 0x35;
        default: return 0;
    }
}

void feed_decoder(KeyDecoder& decoder, std::string_view bytes) {
    for (char c : bytes) {
        decoder.held.push_back(c);
        drain(decoder, false);
    }
}

void flush_decoder(KeyDecoder& decoder) {
    drain(decoder, true);
    decoder.discarding = false;
}

}  // namespace platform
