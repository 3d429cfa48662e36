// String capabilities of the current terminal, read through terminfo.
#include "platform/terminfo.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

namespace platform {
namespace {

std::string* capture = nullptr;

int capture_byte(int c) {
    if (capture) capture->push_back(char(c));
    return c;
}

}  // namespace

bool has_capability(const char* name) {
    const char* value = tigetstr(name);
    return value != nullptr && value != reinterpret_cast<const char*>(-1) && *value != '\0';
}

std::string capability_bytes(const char* name) {
    std::string out;
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return out;
    capture = &out;
    tputs(value, 1, capture_byte);
    capture = nullptr;
    return out;
}

}  // namespace platform
