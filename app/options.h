// The command-line options that need no terminal: --help, --version, --check, --snapshot and
// --hash-password. Any other command line starts the menu and keeps its meaning.
#pragma once

#include <optional>
#include <string>

namespace app {

// Runs the option the command line begins with and gives its exit code; nothing when the
// command line starts the menu.
std::optional<int> run_command_line_option(int argc, char** argv);

// Writes the text on standard output: 0, or 1 with a report on standard error when it
// cannot be written whole (a full disk, a closed pipe).
int write_standard_output(const std::string& text);

}  // namespace app
