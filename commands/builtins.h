// "#display", "#logout", "#reboot" and the question "Exit Menu?".
#pragma once

#include "commands/runner.h"
#include "interaction/event.h"

namespace commands {

// The box of the quoted lines after the "#display" line, shown until a key.
interaction::Outcome show_display(const RunContext& run);
void logout_workstation();
[[noreturn]] void reboot_machine();
// Ends the program with exit code 1 when the user confirms; otherwise how the question ended
// (ESCAPE, CHOOSE on "No", or a JUMP to run that key slot's option).
interaction::Event confirm_exit();

}  // namespace commands
