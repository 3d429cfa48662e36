// Running a program without a terminal.
#include "tests/e2e/batch_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace e2e {

// Runs one program to its end or to the deadline and returns its exit status with what it wrote.
// Two pipes carry the output; the child is forked and set up, and the parent drains both pipes in
// one poll loop before it reaps the child. When a pipe cannot be made, the result goes back with
// its defaults.
BatchResult run_batch(const Launch& launch, const Sandbox& box, Millis timeout) {
    // Made before the fork, so the child only has to hand ready pointers to execve.
    const Exec exec(launch, box);

    BatchResult result;
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return result;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return result;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();  // no controlling terminal
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        if (::chdir(exec.directory.c_str()) != 0) ::_exit(126);
        ::execve(exec.argv[0], exec.argv.data(), exec.envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    const auto deadline = Clock::now() + timeout;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_pipes = 2;
    // Both pipes are read in turn as data comes: a child blocked on one full pipe would never
    // close the other.
    while (open_pipes > 0) {
        const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
        if (left <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        if (::poll(fds, 2, int(left)) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, size_t(n));
            } else {
                ::close(fds[i].fd);
                // poll skips a negative descriptor, so a finished pipe no longer wakes the loop.
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    for (const pollfd& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    int wstatus = 0;
    if (pid > 0 && ::waitpid(pid, &wstatus, 0) == pid) {
        if (WIFEXITED(wstatus)) {
            result.status.exited = true;
            result.status.code = WEXITSTATUS(wstatus);
        } else if (WIFSIGNALED(wstatus)) {
            result.status.signal = WTERMSIG(wstatus);
        }
    }
    return result;
}

}  // namespace e2e
