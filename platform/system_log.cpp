// The system log and who is at the terminal: the account, the terminal's name, and a clock
// that only goes forward. The log is opened at its first line, so that a start which logs
// nothing pays nothing for it.
#include <pwd.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

namespace {
bool log_open = false;
}

void write_system_log(LogLine kind, std::string_view line) {
    if (!log_open) {
        // Without LOG_NDELAY the socket is made by the first syslog() itself.
        ::openlog("corvalis", LOG_PID, LOG_USER);
        log_open = true;
    }
    const int priority = kind == LogLine::REFUSAL ? (LOG_AUTHPRIV | LOG_NOTICE) : (LOG_USER | LOG_INFO);
    // The line never holds a NUL (the caller escapes control bytes); "%s" keeps a '%' in it
    // from being read as a conversion.
    const std::string text(line);
    ::syslog(priority, "%s", text.c_str());
}

std::string account_name() {
    const uid_t uid = ::getuid();
    std::vector<char> buffer(1024);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int rc = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc == 0 && found && entry.pw_name && *entry.pw_name) return entry.pw_name;
        return std::to_string(uid);
    }
}

std::string standard_terminal_name() {
    char name[256];
    for (const int fd : {STDIN_FILENO, STDERR_FILENO})
        if (::isatty(fd) && ::ttyname_r(fd, name, sizeof name) == 0) return name;
    return {};
}

uint64_t Platform::monotonic_ms() {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Platform::write_log(LogLine kind, std::string_view line) { write_system_log(kind, line); }

std::string Platform::terminal_name() { return standard_terminal_name(); }

}  // namespace platform
