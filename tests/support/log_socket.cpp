// The test's system log: the socket, the private /dev of the programs, the parsing of lines.
#include "tests/support/log_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace support {

namespace {

// Runs "$@" with a /dev of its own: a tmpfs holding the devices a program and corva use,
// bound from the real /dev (and /dev/shm, where libfaketime keeps its state), and the socket
// at /dev/log. $1 is a directory for the real
// /dev, $2 the socket.
constexpr const char* private_dev_script = R"(set -e
old="$1"; sock="$2"; shift 2
# The set-up runs without a preloaded library (libfaketime wants a /dev/shm it has).
preload=${LD_PRELOAD-}
unset LD_PRELOAD
mkdir -p "$old"
mount --rbind /dev "$old"
mount -t tmpfs -o mode=755 corvalis-test-dev /dev
for n in null zero full random urandom tty ptmx; do
    [ -e "$old/$n" ] || continue
    : >"/dev/$n"
    mount --bind "$old/$n" "/dev/$n"
done
mkdir /dev/pts /dev/shm
mount --rbind "$old/pts" /dev/pts
[ -d "$old/shm" ] && mount --rbind "$old/shm" /dev/shm
ln -s /proc/self/fd /dev/fd
ln -s /proc/self/fd/0 /dev/stdin
ln -s /proc/self/fd/1 /dev/stdout
ln -s /proc/self/fd/2 /dev/stderr
: >/dev/log
mount --bind "$sock" /dev/log
[ -n "$preload" ] && export LD_PRELOAD="$preload"
exec "$@"
)";

// Accepts digits only: a sign, a space or an empty string gives -1, which parse_record takes as no
// number for the priority.
int to_int(std::string_view s) {
    int n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return s.empty() ? -1 : n;
}

}  // namespace

// Splits text such as a=1 b="x y" into a → 1 and b → x y.
std::map<std::string, std::string> parse_pairs(std::string_view m) {
    std::map<std::string, std::string> pairs;
    size_t i = 0;
    while (i < m.size()) {
        while (i < m.size() && m[i] == ' ') ++i;
        const size_t eq = m.find('=', i);
        // What is left without an equals sign is dropped.
        if (eq == m.npos) break;
        const std::string key(m.substr(i, eq - i));
        i = eq + 1;
        std::string value;
        if (i < m.size() && m[i] == '"') {
            // A quoted value may hold spaces and ends at the next quote; with no closing quote it
            // runs to the end of the text.
            const size_t close = m.find('"', i + 1);
            value = std::string(m.substr(i + 1, close == m.npos ? m.npos : close - i - 1));
            i = close == m.npos ? m.size() : close + 1;
        } else {
            const size_t end = m.find(' ', i);
            value = std::string(m.substr(i, end == m.npos ? m.npos : end - i));
            i = end == m.npos ? m.size() : end;
        }
        // A repeated key keeps its last value.
        pairs[key] = value;
    }
    return pairs;
}

// For "<86>Jan  2 03:04:05 app[12]: k=v" the facility is 86 >> 3 = 10, the level 86 & 7 = 6, the
// ident app, the pid 12 and the message k=v.
std::optional<LogRecord> parse_record(std::string_view d) {
    LogRecord r;
    r.raw = std::string(d);
    if (d.empty() || d[0] != '<') return std::nullopt;
    const size_t close = d.find('>');
    if (close == d.npos) return std::nullopt;
    const int pri = to_int(d.substr(1, close - 1));
    if (pri < 0) return std::nullopt;
    r.facility = pri >> 3;
    r.level = pri & 7;
    // The time stamp "Mmm dd hh:mm:ss " is 16 characters.
    std::string_view rest = d.substr(close + 1);
    if (rest.size() < 16) return std::nullopt;
    rest.remove_prefix(16);
    // The time stamp is already cut off, so its colons cannot match. Only the first ": " splits,
    // and later ones stay in the message.
    const size_t colon = rest.find(": ");
    if (colon == rest.npos) return std::nullopt;
    std::string_view tag = rest.substr(0, colon);
    r.message = std::string(rest.substr(colon + 2));
    const size_t open = tag.find('[');
    // The pid part is optional. In app[12] the bracket is at 3 and the size is 7, so two
    // characters are taken from position 4.
    if (open != tag.npos && tag.back() == ']') {
        r.pid = to_int(tag.substr(open + 1, tag.size() - open - 2));
        tag = tag.substr(0, open);
    }
    r.ident = std::string(tag);
    r.pairs = parse_pairs(r.message);
    return r;
}

LogSocket::LogSocket(const std::filesystem::path& directory)
    : directory_(directory), path_(directory / "log") {
    std::filesystem::create_directories(directory_);
    // bind fails when the path already exists, so a socket file left from before has to go.
    std::filesystem::remove(path_);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must fit with its terminating null; a longer one returns before a socket is made.
    if (path_.string().size() >= sizeof address.sun_path) return;
    std::strcpy(address.sun_path, path_.c_str());
    // Close-on-exec keeps the descriptor out of programs the test starts, and non-blocking keeps
    // recv from hanging should poll's news be out of date.
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) return;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        // A negative descriptor tells take() and the destructor that there is no socket.
        fd_ = -1;
    }
}

LogSocket::~LogSocket() {
    // Closes the descriptor only; the socket's file stays in the directory.
    if (fd_ >= 0) ::close(fd_);
}

std::vector<LogRecord> LogSocket::take(std::chrono::milliseconds wait) {
    std::vector<LogRecord> records;
    if (fd_ < 0) return records;
    for (bool first = true;; first = false) {
        pollfd p{fd_, POLLIN, 0};
        // Only the first poll waits. Later ones take what is already queued and stop as soon as
        // nothing is there.
        const int timeout = first && records.empty() ? int(wait.count()) : 0;
        if (::poll(&p, 1, timeout) <= 0) break;
        char buffer[8192];
        // Each recv takes one whole datagram; bytes beyond the buffer are cut off.
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        const std::string_view d(buffer, size_t(n));
        // A datagram that does not parse is kept with its full text and -1 as its first two
        // values, so a test still sees it.
        if (auto r = parse_record(d)) records.push_back(std::move(*r));
        else records.push_back(LogRecord{-1, -1, {}, 0, std::string(d), {}, std::string(d)});
    }
    // Remembered so that wait_for() also counts records an earlier take() returned.
    seen_.insert(seen_.end(), records.begin(), records.end());
    return records;
}

std::vector<LogRecord> LogSocket::wait_for(size_t count, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // With two records already seen and a count of three, only one more is waited for.
    std::vector<LogRecord> all = seen_;
    seen_.clear();
    while (all.size() < count && std::chrono::steady_clock::now() < deadline) {
        // Short slices let the loop check the count and the deadline between polls.
        auto more = take(std::chrono::milliseconds(100));
        // take() has just added the same records to seen_; clearing it stops them from being
        // counted twice.
        seen_.clear();
        all.insert(all.end(), more.begin(), more.end());
    }
    // Everything goes back, so a later call starts from the full list. After a timeout that list
    // may be shorter than count.
    seen_ = all;
    return all;
}

std::vector<std::string> LogSocket::wrap(const std::vector<std::string>& argv) const {
    // After -c and the script, the next word becomes $0, so the device directory is $1 and the
    // socket $2. Private propagation keeps the mounts from spreading outside the new namespace.
    std::vector<std::string> out = {"/usr/bin/unshare", "--mount", "--propagation", "private",
                                    "/bin/sh", "-c", private_dev_script, "corvalis-test-dev",
                                    (directory_ / "dev").string(), path_.string()};
    out.insert(out.end(), argv.begin(), argv.end());
    return out;
}

// Gives the reason, or nothing when /dev/log can be replaced. The cheap checks come first, then a
// real trial of the wrapped command.
std::optional<std::string> dev_log_unavailable() {
    if (::geteuid() != 0) return "not root: no private mount namespace for a /dev/log of the test's";
    if (::access("/usr/bin/unshare", X_OK) != 0) return "no /usr/bin/unshare";
    char pattern[] = "/tmp/corvalis-log-probe.XXXXXX";
    if (!::mkdtemp(pattern)) return "no temporary directory";
    const std::filesystem::path dir = pattern;
    std::optional<std::string> why;
    {
        // The inner scope closes the socket before its directory is removed.
        LogSocket socket(dir);
        if (!socket.bound()) {
            why = "no socket could be bound";
        } else {
            // /bin/true does nothing itself, so a non-zero status points to the set-up around it.
            const auto argv = socket.wrap({"/bin/true"});
            const pid_t pid = ::fork();
            if (pid == 0) {
                std::vector<char*> args;
                // The pointers refer to strings in argv, which outlives them here; execv needs the
                // null entry at the end.
                for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
                args.push_back(nullptr);
                // Hides error output from the trial, since the caller gets a reason as text.
                const int null = ::open("/dev/null", O_WRONLY);
                if (null >= 0) ::dup2(null, STDERR_FILENO);
                ::execv(args[0], args.data());
                ::_exit(127);
            }
            int status = 0;
            // A failed fork is tested first, because waitpid with -1 would wait for any child.
            if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
                WEXITSTATUS(status) != 0)
                why = "no private mount namespace with a /dev of its own could be made";
        }
    }
    std::error_code ignored;
    // The mounts existed only in the child's namespace, so the removal does not reach the real
    // /dev.
    std::filesystem::remove_all(dir, ignored);
    return why;
}

}  // namespace support
