// A command that stops, as top and other full-screen programs do, for the Ctrl-Z tests: it
// puts back the default action of the stop signal (whatever the shell that started it
// ignores), so that Ctrl-Z from the terminal stops it, and stops itself (SIGSTOP, which
// nothing can catch) when it reads an "s". It reads keys one at a time without echo, says
// "continued N" each time it goes on after a stop, and ends at a "q".
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

volatile sig_atomic_t continued = 0;

void on_continue(int) { continued = continued + 1; }

void say(const char* text) {
    (void)!::write(STDOUT_FILENO, text, std::strlen(text));
}

void say_continued() {
    char line[32];
    std::snprintf(line, sizeof line, "continued %d\r\n", int(continued));
    say(line);
}

}  // namespace

int main() {
    ::signal(SIGTSTP, SIG_DFL);
    struct sigaction sa {};
    sa.sa_handler = on_continue;
    ::sigaction(SIGCONT, &sa, nullptr);  // no SA_RESTART: the read wakes to say so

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
    int told = 0;
    int code = 1;
    const auto tell = [&told] {
        if (continued == told) return;
        told = continued;
        say_continued();
    };
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        tell();
        if (n < 0) continue;  // woken by the continue
        if (n == 0) break;
        if (c == 's') {
            say("stopping\r\n");
            ::raise(SIGSTOP);
            tell();
        } else if (c == 'q') {
            code = 0;
            break;
        }
    }
    if (tty) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    say("stop-self ended\r\n");
    return code;
}
