// corva-noshell: what SHELL names in corva's kiosk. A program that starts "the user's shell"
// (vi's :sh and :!, more's !, a mail reader's ~!, ftp's !) starts this instead: one line on
// the terminal, and exit code 1, whatever it is asked to run. A program of its own, beside
// corva, that nothing of the menu's links into; it goes to the system itself for its one
// write.
#include <fcntl.h>
#include <unistd.h>

#include <string_view>

namespace {

constexpr std::string_view refusal = "No shell here: this terminal is a kiosk.\n";
constexpr int refused = 1;

}  // namespace

int main() {
    // The terminal, where the user looks even when the caller has taken the output for
    // itself (vi's :r !cmd); standard error where there is none.
    int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) fd = STDERR_FILENO;
    size_t done = 0;
    while (done < refusal.size()) {
        const ssize_t n = ::write(fd, refusal.data() + done, refusal.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    return refused;
}
