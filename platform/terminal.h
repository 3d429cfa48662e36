// The real terminal host: ncursesw draws the grid on a terminal, and the host reads the
// terminal's bytes itself through the key decoder. `real_host()` is this host on
// /dev/tty; tests open it on a pseudo-terminal of their own.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace platform {

struct TerminalOptions {
    std::string tty_path = "/dev/tty";  // opened for reading and writing
    int tty_fd = -1;                    // or a terminal already open (then kept open)
    std::string term_type;              // empty: as $TERM says
    const char* locale = "";            // for setlocale; "" takes the environment's
    // False for tests: end_process restores the terminal and throws ProcessEnded
    // instead of ending the process.
    bool exit_process = true;
};

std::unique_ptr<Platform> make_terminal_host(const TerminalOptions& options);

}  // namespace platform
