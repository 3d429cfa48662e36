// The endings of the program. Every folder may call these: they never return.
#pragma once

#include <string>

#include "script/messages.h"

namespace app {

// The fatal report of a message on standard error, after reset_screen; exit code 1.
[[noreturn]] void fatal_error(script::Message reason);

// How the fatal report is written. BANNER: the program's banner, the message, and the file
// and line below it, as a start shows it. LINE: one line "FILE:LINE: MESSAGE" (or
// "FILE: MESSAGE", or "corvalis: MESSAGE" when no file is being read), which editors and
// checkers read; the form of corvalis --check.
enum class ReportForm { BANNER, LINE };
void set_report_form(ReportForm form);
// The report of a message in that form, for the file and line being read.
std::string fatal_report(script::Message reason, ReportForm form);

// What the endings do. REAL, a start's: the screen reset, the terminal given back, the
// hand-off file written. SHOWN, a snapshot's: the screen as it stands is shown once more (it
// is the picture), no hand-off file is written, and the host's end_process ends the run.
enum class Endings { REAL, SHOWN };
void set_endings(Endings endings);
bool endings_shown();

// Clears the screen, puts the cursor at the top-left with its start-up shape, hides the
// pointer, and gives the terminal back in its normal mode. Done before every ending (with
// SHOWN endings: only shows the screen as it stands).
void reset_screen();

// Ends the program with an exit code (the directory session is released first).
[[noreturn]] void end_program(int code);

}  // namespace app
