// Process set-up, the environment and files.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/text.h"

// Holds the process-wide choice of host and the plain system calls around it: standard output,
// signals, core dumps, the environment and files. Callers reach the platform through host(), which
// uses the pointer left by set_host() and otherwise the real terminal host. The file helpers
// report failure as false and do not throw for a failed system call.
extern char** environ;

namespace platform {
namespace {
Platform* current = nullptr;
}

// The installed host is borrowed, so it must outlive its use; set_host(nullptr) brings the real
// one back.
Platform& host() { return current ? *current : real_host(); }
void set_host(Platform* p) { current = p; }

std::string Platform::typed_text(char32_t character) {
    std::string bytes;
    if (character < 0x80 || utf8_locale()) append_utf8(bytes, character);
    else bytes += char(unicode_to_cp437(character).value_or(uint8_t('?')));
    return bytes;
}

void Platform::prepare_process() {
    discard_standard_output();
    ignore_break_signals();
    disable_core_dumps();
}

void discard_standard_output() {
    // Text still buffered goes to the old output; flushed after the dup2 it would be lost.
    std::fflush(stdout);
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
}

void ignore_break_signals() {
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGQUIT, SIG_IGN);
    ::signal(SIGTSTP, SIG_IGN);
}

void disable_core_dumps() { ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

void ignore_broken_pipe() { ::signal(SIGPIPE, SIG_IGN); }

std::vector<std::string> environment_block() {
    std::vector<std::string> block;
    for (char** e = environ; e && *e; ++e) block.emplace_back(*e);
    return block;
}

void set_environment(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), 1);
}

// True for what can be opened for reading, or for a directory even when unreadable; an unreadable
// regular file counts as absent.
bool path_exists(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    // Without O_NONBLOCK, a FIFO with no writer would block here.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// Writes all the bytes to the open file and closes it; false when any of them did not go
// (a full file system, a quota).
bool write_and_close(int fd, const std::string& bytes) {
    size_t done = 0;
    bool whole = true;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            whole = false;
            break;
        }
        done += size_t(n);
    }
    if (::close(fd) != 0) whole = false;
    return whole;
}

bool usable_name(const std::string& path) { return !path.empty() && path.find('\0') == std::string::npos; }

}  // namespace

bool write_private_file(const std::string& path, const std::string& bytes) {
    if (!usable_name(path)) return false;
    // Replace any old file; a symbolic link in its place is refused rather than followed.
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) return false;
        if (S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool whole = write_and_close(fd, bytes);
    // A file cut short must not stay behind to be run as if it were whole.
    if (!whole) ::unlink(path.c_str());
    return whole;
}

bool replace_file(const std::string& path, const std::string& bytes) {
    if (!usable_name(path) || path.back() == '/') return false;
    const size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary = directory + "." + name + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // mkstemp makes the file 0600: it gets the mode any new file gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    bool whole = ::fchmod(fd, 0666 & ~mask) == 0;
    whole = write_and_close(fd, bytes) && whole;
    if (!whole || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool private_directory(const std::string& directory) {
    struct stat st;
    if (directory.empty() || ::lstat(directory.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<uint64_t> file_age_seconds(const std::string& path) {
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return std::nullopt;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return std::nullopt;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec < st.st_mtim.tv_sec) return std::nullopt;
    return uint64_t(now.tv_sec - st.st_mtim.tv_sec);
}

}  // namespace platform
