// The terminal's description, read from terminfo: its control strings, flags and numbers,
// and the output's strings made from them. Kept in a file of its own because the terminfo
// header defines a macro for every capability.
#pragma once

#include <string>

#include "platform/presenter.h"

namespace platform {

// The description of one terminal type, loaded for the terminal host.
struct LoadedTerminfo;

// Loads the description of the terminal type (null: as $TERM says) for the terminal open on
// `fd` and makes it the one every look-up below reads.
// Null when the type is unknown or describes no screen (a hard-copy or generic type).
LoadedTerminfo* load_terminfo(const char* type, int fd);
void free_terminfo(LoadedTerminfo* description);

// The bytes of a string capability, its padding delays left out; empty when the terminal
// has none.
std::string capability_bytes(const char* name);
// The same with one or two numeric parameters.
std::string capability_bytes(const char* name, int a);
std::string capability_bytes(const char* name, int a, int b);
// True when the terminal has the string capability.
bool has_capability(const char* name);
bool has_flag(const char* name);

// How many colours the terminal shows through strings the output can send.
ColorLevel color_level();
// The control strings the output is composed from. The functions keep copies of the
// capabilities and expand them when called. With `repeat_single_bytes`, only glyphs of one
// byte are repeated, whatever the capability.
TerminalStrings terminal_strings(ColorLevel level, bool repeat_single_bytes);
// The glyph a line-drawing letter (the VT100 letters 'q', 'x', 'l' …) is sent as: the
// terminal's own line-drawing character where its `acsc` defines the letter and it can
// switch to the set, otherwise a plain ASCII stand-in.
Glyph line_drawing_glyph(char letter);

}  // namespace platform
