// The command-line options that need no terminal: --help, --version, --check and
// --hash-password. Any other command line starts the menu and keeps its meaning.
#pragma once

#include <optional>

namespace app {

// Runs the option the command line begins with and gives its exit code; nothing when the
// command line starts the menu.
std::optional<int> run_command_line_option(int argc, char** argv);

}  // namespace app
