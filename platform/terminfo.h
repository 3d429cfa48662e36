// Terminal capabilities the terminal host sends itself, read through terminfo. Kept in a
// file of their own because the terminfo header defines a macro for every capability.
#pragma once

#include <string>

#include "platform/presenter.h"

namespace platform {

// The bytes of a string capability of the current terminal, padding resolved; empty when
// the terminal has none.
std::string capability_bytes(const char* name);
// True when the current terminal has the string capability.
bool has_capability(const char* name);
// The control strings of the current terminal that the output is composed from. The
// functions keep copies of the capabilities and expand them when called. With
// `repeat_single_bytes`, only glyphs of one byte are repeated, whatever the capability.
TerminalStrings terminal_strings(ColorLevel level, bool repeat_single_bytes);
// The glyph a line-drawing letter (curses' ACS table index) is sent as on the current
// terminal: its own line-drawing character, or the ASCII stand-in curses keeps for it.
Glyph line_drawing_glyph(char letter);

}  // namespace platform
