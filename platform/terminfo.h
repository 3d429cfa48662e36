// Terminal capabilities the terminal host sends itself, outside curses' updates. Kept in
// a file of their own because the terminfo header defines a macro for every capability.
#pragma once

#include <string>

namespace platform {

// The bytes of a string capability of the current terminal, padding resolved; empty when
// the terminal has none.
std::string capability_bytes(const char* name);
// True when the current terminal has the string capability.
bool has_capability(const char* name);

}  // namespace platform
