// The terminal's description, read from terminfo: its control strings, flags and numbers,
// and the output's strings made from them. Kept in a file of its own because the terminfo
// header defines a macro for every capability.
#pragma once

#include <optional>
#include <string>

#include "platform/presenter.h"

namespace platform {

// The description of one terminal type, loaded for the terminal host.
struct LoadedTerminfo;

// Loads the description of the terminal type (null: as $TERM says) for the terminal open on
// `fd` and makes it the one every look-up below reads.
// Null when the type is unknown or describes no screen (a hard-copy or generic type);
// `*missing` then says whether terminfo has no such type at all (nor a database).
LoadedTerminfo* load_terminfo(const char* type, int fd, bool* missing = nullptr);
// Makes the built-in description (builtin_terminfo.h) the one every look-up reads: for a
// terminal whose type terminfo lacks but which has shown that it answers.
LoadedTerminfo* load_builtin_terminfo();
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
// The control strings the output is composed from, all but the repeat. The functions keep
// copies of the capabilities and expand them when called.
TerminalStrings terminal_strings(ColorLevel level);
// The terminal's repeat (rep), empty where it has none: glyphs of any length where the
// capability is the standard one, unless `single_bytes_only`; else glyphs of one byte.
// A terminal may claim it and ignore it: the host uses it only once the terminal has
// shown that it repeats.
RepeatFunction repeat_function(bool single_bytes_only);
// The terminal's own character for a VT100 line-drawing letter ('q', 'x', 'l' …), where its
// `acsc` defines the letter and it can switch to the set.
std::optional<char> line_drawing_character(char letter);
// True when the terminal takes UTF-8 whatever the locale and ignores the line-drawing switch
// (terminfo's U8: the Linux console in Unicode mode).
bool takes_utf8_lines();

}  // namespace platform
