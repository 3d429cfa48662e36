// app/ is the program as a whole: its entry and the modes that need no terminal, start-up in
// its order and reset_state beside it, the main loop, the endings, and the contract with
// `corva` at a start. It uses every folder; the others reach it only through app/fatal.h.
//
// The program's entry and its spine: start-up in its fixed order and the main loop over the
// events of the wait.
#pragma once

namespace app {

// The whole program: start-up, then the main loop until one of the exit paths.
[[noreturn]] void run_program(int argc, char** argv);
// The same on the host already set. An exception that reaches it ends the program with the
// fatal report of message 0.
[[noreturn]] void run_on_host(int argc, char** argv);

// Start-up steps 1 to 11 (everything before the main loop).
void start_up(int argc, char** argv);
// Every record the program keeps, back to what a fresh process starts with, lowest folder
// first (as start-up builds them): the messages, settings, environment, records and answers
// of script/, the screen and the window stack, the event wait and the clock, the audit of the
// run, the hand-off state, the report's form and the endings; a directory session is
// released and the questions answer for the user running the program. The host stays as it
// is set. Tests and the fuzz targets start each case here.
void reset_state();
// The main loop; never returns.
[[noreturn]] void main_loop();
// One pass of the main loop: wait for an event and act on it.
void main_loop_pass();

}  // namespace app
