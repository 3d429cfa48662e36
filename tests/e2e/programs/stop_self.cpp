// A command that stops, as top and other full-screen programs do, for the Ctrl-Z tests: it
// puts back the default action of the stop signal (whatever the shell that started it
// ignores), so that Ctrl-Z from the terminal stops it, and stops itself (SIGSTOP, which
// nothing can catch) when it reads an "s". It reads keys one at a time without echo, says
// "continued N" each time it goes on after a stop (N from 1 to 9), and ends at a "q".
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

namespace {

volatile sig_atomic_t continued = 0;

void say(const char* text) {
    (void)!::write(STDOUT_FILENO, text, std::strlen(text));
}

// Said from the handler itself, which may run before the program is back in its read.
void on_continue(int) {
    continued = continued + 1;
    char line[] = "continued 0\r\n";
    line[10] = char('0' + continued % 10);
    (void)!::write(STDOUT_FILENO, line, sizeof line - 1);
}

}  // namespace

int main() {
    ::signal(SIGTSTP, SIG_DFL);
    struct sigaction sa {};
    sa.sa_handler = on_continue;
    ::sigaction(SIGCONT, &sa, nullptr);

    termios saved{};
    const bool tty = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        termios keys = saved;
        keys.c_lflag &= tcflag_t(~(ICANON | ECHO));  // ISIG stays: Ctrl-Z is the terminal's
        keys.c_cc[VMIN] = 1;
        keys.c_cc[VTIME] = 0;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &keys);
    }
    say("stop-self ready\r\n");
    int code = 1;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0) continue;  // interrupted by the continue
        if (n == 0) break;
        if (c == 's') {
            say("stopping\r\n");
            ::raise(SIGSTOP);
        } else if (c == 'q') {
            code = 0;
            break;
        }
    }
    if (tty) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    say("stop-self ended\r\n");
    return code;
}
