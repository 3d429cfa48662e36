// "#display", "#logout", "#reboot" and the question "Exit Menu?".
#pragma once

#include <string_view>

namespace commands {

void show_display(std::string_view text);
void logout_workstation();
[[noreturn]] void reboot_machine();
// Ends the program with exit code 1 when the user confirms.
void confirm_exit();

}  // namespace commands
