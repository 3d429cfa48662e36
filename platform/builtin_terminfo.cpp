// The built-in terminal description: each capability in terminfo's own form, as terminfo
// would give it, so that the output is composed from it exactly as from a loaded one.
#include "platform/builtin_terminfo.h"

#include <array>
#include <utility>

namespace platform::builtin_terminfo {
namespace {

constexpr std::array<std::pair<std::string_view, const char*>, 32> strings = {{
    {"cup", "\x1b[%i%p1%d;%p2%dH"},
    {"cuf", "\x1b[%p1%dC"},
    {"cub", "\x1b[%p1%dD"},
    {"cud", "\x1b[%p1%dB"},
    {"cuu", "\x1b[%p1%dA"},
    {"cuf1", "\x1b[C"},
    {"cub1", "\b"},
    {"cud1", "\n"},
    {"cuu1", "\x1b[A"},
    {"cr", "\r"},
    {"home", "\x1b[H"},
    {"clear", "\x1b[H\x1b[2J"},
    {"el", "\x1b[K"},
    {"csr", "\x1b[%i%p1%d;%p2%dr"},
    // The sixteen colours: 30-37 and 90-97, 40-47 and 100-107.
    {"setaf", "\x1b[%?%p1%{8}%<%t%p1%{30}%+%e%p1%{82}%+%;%dm"},
    {"setab", "\x1b[%?%p1%{8}%<%t%p1%{40}%+%e%p1%{92}%+%;%dm"},
    {"op", "\x1b[39;49m"},
    // The plain pen, with the ASCII set in G0 should a program before have left another.
    {"sgr0", "\x1b(B\x1b[m"},
    {"bold", "\x1b[1m"},
    {"blink", "\x1b[5m"},
    {"rev", "\x1b[7m"},
    {"civis", "\x1b[?25l"},
    {"cnorm", "\x1b[?25h"},
    {"smcup", "\x1b[?1049h"},
    {"rmcup", "\x1b[?1049l"},
    {"smam", "\x1b[?7h"},
    {"rmam", "\x1b[?7l"},
    {"rmir", "\x1b[4l"},
    {"smkx", "\x1b[?1h\x1b="},
    {"rmkx", "\x1b[?1l\x1b>"},
    // The cursor position request, which the terminal has already answered once.
    {"u7", "\x1b[6n"},
    {"u6", "\x1b[%i%d;%dR"},
}};

}  // namespace

const char* string_capability(std::string_view name) {
    for (const auto& [key, value] : strings)
        if (key == name) return value;
    return nullptr;
}

int number(std::string_view name) {
    if (name == "colors") return 16;
    // Lines go as UTF-8 whatever the locale: terminals of this kind take nothing else.
    if (name == "U8") return 1;
    return -1;
}

bool flag(std::string_view name) {
    // Automatic margins, and a wrap that waits for the next character, as xterm's.
    return name == "am" || name == "xenl";
}

}  // namespace platform::builtin_terminfo
