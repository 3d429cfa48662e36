// The system log as a test sees it: a datagram socket bound at a path of the test's own,
// which a private mount namespace puts at /dev/log for the programs started in it (a
// tmpfs over /dev there, with the devices the programs need bound back). The host's /dev is
// never touched. Needs root and unshare(1): `dev_log_unavailable` says why not.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace support {

// One line as syslog(3) sends it: <PRI>Mmm dd hh:mm:ss IDENT[PID]: MESSAGE.
struct LogRecord {
    int facility = -1;  // LOG_USER is 1, LOG_AUTHPRIV 10
    int level = -1;     // LOG_NOTICE is 5, LOG_INFO 6
    std::string ident;
    int pid = 0;
    std::string message;
    std::map<std::string, std::string> pairs;  // key=value, a quoted value without its quotes
    std::string raw;
};

// The key=value pairs of a message, in the form the program writes them.
std::map<std::string, std::string> parse_pairs(std::string_view message);
std::optional<LogRecord> parse_record(std::string_view datagram);

class LogSocket {
public:
    // Binds the socket at `directory`/log; `directory` also holds the namespace's copy of
    // /dev.
    explicit LogSocket(const std::filesystem::path& directory);
    ~LogSocket();
    LogSocket(const LogSocket&) = delete;
    LogSocket& operator=(const LogSocket&) = delete;

    bool bound() const { return fd_ >= 0; }
    // Every line that has come, waiting up to `wait` for the first when none has.
    std::vector<LogRecord> take(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    // Waits (bounded) until `count` lines have come in all, and gives them all.
    std::vector<LogRecord> wait_for(size_t count,
                                    std::chrono::milliseconds limit = std::chrono::milliseconds(15000));
    // The command line that runs `argv` with this socket at /dev/log.
    std::vector<std::string> wrap(const std::vector<std::string>& argv) const;

private:
    std::filesystem::path directory_;
    std::filesystem::path path_;
    int fd_ = -1;
    std::vector<LogRecord> seen_;
};

// Why programs cannot be given a /dev/log of the test's here (not root, no unshare, no
// private mount namespace), or nothing when they can.
std::optional<std::string> dev_log_unavailable();

}  // namespace support
