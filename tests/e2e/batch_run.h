// Running a program with no terminal at all, as a validation step or a package script does:
// a new session without a controlling terminal, standard input from /dev/null, standard
// output and standard error each to a pipe of its own.
#pragma once

#include <string>

#include "tests/e2e/terminal_harness.h"

namespace e2e {

struct BatchResult {
    ExitStatus status;
    std::string out;  // standard output
    std::string err;  // standard error
    int code() const { return status.exited ? status.code : -1; }
};

// Runs the launch in the sandbox's environment and waits (bounded) for it to end; one that
// is still running then is killed and reported as ended by its signal.
BatchResult run_batch(const Launch& launch, const Sandbox& box, Millis timeout = Millis{60000});

}  // namespace e2e
