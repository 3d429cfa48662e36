// The terminal description built into the program, for a terminal whose type this host's
// terminfo does not know (the new terminals name their own: xterm-kitty, foot, wezterm) but
// which answers a cursor position request. It holds the part of the ANSI and xterm control
// functions that every such terminal performs: cursor moves, the sixteen colours, bold,
// blink and reverse, the alternate screen, a hidden cursor. No repeat, no erasing beyond the
// line, no line-drawing set: lines go as UTF-8. Read through terminfo.h's look-ups.
#pragma once

#include <string_view>

namespace platform::builtin_terminfo {

// The capability by its terminfo name, in terminfo's form; null where it has none.
const char* string_capability(std::string_view name);
// A numeric capability; -1 where it has none.
int number(std::string_view name);
bool flag(std::string_view name);

}  // namespace platform::builtin_terminfo
