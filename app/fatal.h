// The endings of the program. Every folder may call these: they never return.
#pragma once

namespace app {

// The fatal report for message `index` on standard error, after reset_screen; exit code 1.
[[noreturn]] void fatal_error(int index);

// Clears the screen, puts the cursor at the top-left with its start-up shape, hides the
// pointer, and gives the terminal back in its normal mode. Done before every ending.
void reset_screen();

// Ends the program with an exit code (the directory session is released first).
[[noreturn]] void end_program(int code);

}  // namespace app
