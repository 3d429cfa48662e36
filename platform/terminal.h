// The real terminal host: terminfo describes the terminal, and the host sets its line
// modes, composes the output (presenter.h) and writes every byte itself, through one writer
// on one descriptor; it reads the terminal's bytes through the key decoder. `real_host()` is
// this host on /dev/tty (or on standard input, where there is no controlling terminal);
// tests open it on a pseudo-terminal of their own.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace platform {

struct TerminalOptions {
    std::string tty_path = "/dev/tty";  // opened for reading and writing
    int tty_fd = -1;                    // or a terminal already open (then kept open)
    // The terminal to take when tty_path cannot be opened: a session without a controlling
    // terminal (su -c, setsid) still has one on standard input. -1: none.
    int fallback_fd = 0;
    std::string term_type;              // empty: as $TERM says
    const char* locale = "";            // for setlocale; "" takes the environment's
    // False for tests: end_process restores the terminal and throws ProcessEnded
    // instead of ending the process.
    bool exit_process = true;
};

std::unique_ptr<Platform> make_terminal_host(const TerminalOptions& options);

}  // namespace platform
