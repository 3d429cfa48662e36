// The program's entry and its spine: start-up in its fixed order and the main loop over the
// interaction states.
#pragma once

namespace app {

// The whole program: start-up, then the main loop until one of the exit paths.
[[noreturn]] void run_program(int argc, char** argv);
// The same on the host already set. An exception that reaches it ends the program with the
// fatal report of message 0.
[[noreturn]] void run_on_host(int argc, char** argv);

// Start-up steps 1 to 11 (everything before the main loop).
void start_up(int argc, char** argv);
// The main loop; never returns.
[[noreturn]] void main_loop();
// One pass of the main loop: wait for an event and act on it.
void main_loop_pass();

}  // namespace app
