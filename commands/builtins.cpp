// (Being built.)
#include "commands/builtins.h"
#include "app/fatal.h"

namespace commands {

void show_display(std::string_view) {}
void logout_workstation() {}
void reboot_machine() { app::reset_screen(); app::end_program(3); }
void confirm_exit() {}

}  // namespace commands
