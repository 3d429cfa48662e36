// (Being built.)
#include "commands/runner.h"

namespace commands {

RunnerState runner;
CommandClass classify_command(std::string_view) { return CMD_PLAIN; }
void run_option() {}

}  // namespace commands
