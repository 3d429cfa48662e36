// Terminal capabilities the terminal host needs beyond what curses does with them. Kept in
// a file of their own because the terminfo header defines a macro for every capability.
#pragma once

#include <string>

namespace platform {

// The bytes of a string capability of the current terminal, padding resolved; empty when
// the terminal has none.
std::string capability_bytes(const char* name);

// Keeps curses off the alternate screen, so that the program's screen, its ending and the
// commands run between two starts share the one screen, as on the PC. Called after the
// terminal is set up and before the first refresh, which is where curses would switch.
void drop_alternate_screen();

}  // namespace platform
