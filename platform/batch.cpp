// The hosts of the runs without a terminal. The check's (corvalis --check): a standard 80 x 25
// colour screen that is drawn into but never shown, no keys and no mouse, the real clock,
// drives and files; reports go to standard error, and the process ends with exit(), so that
// the handlers start-up registered run. The snapshot's: the headless host, with the real
// drives.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/drives.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace platform {
namespace {

LocalTime time_now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return LocalTime{uint8_t(tm.tm_hour), uint8_t(tm.tm_min), uint8_t(tm.tm_wday),
                     uint8_t(tm.tm_mday), uint8_t(tm.tm_mon + 1)};
}

class BatchHost : public Platform {
public:
    // Standard output stays: a check writes nothing there, and Ctrl-C may stop it.
    void prepare_process() override {}
    void open_terminal() override {}
    uint8_t columns() const override { return 80; }
    uint8_t rows() const override { return 25; }
    bool has_colors() const override { return true; }
    bool utf8_locale() const override { return true; }
    void present(const Grid&, const CursorState&) override {}
    // Nothing is ever typed: a wait finds no input.
    bool wait_input(int) override { return false; }
    bool key_waiting() override { return false; }
    Key read_key() override { return Key{27, 0}; }
    void discard_keys() override {}
    Pointer read_pointer() override { return Pointer{}; }
    void enable_mouse() override {}
    void restore_terminal() override {}
    LocalTime local_time() override { return time_now(); }
    std::optional<uint64_t> free_space(DriveNumber drive) override { return drive_free_space(drive); }
    uint8_t floppy_count() override { return count_floppies(); }
    void write_error(std::string_view text) override {
        while (!text.empty()) {
            const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
            if (n > 0) text.remove_prefix(size_t(n));
            else if (n < 0 && errno == EINTR) continue;
            else return;
        }
    }
    [[noreturn]] void end_process(int code) override { std::exit(code); }
};

class SnapshotHost : public Headless {
public:
    // The clock stands at the time the snapshot starts, unless the command line sets it.
    SnapshotHost() { time = time_now(); }
    std::optional<uint64_t> free_space(DriveNumber drive) override { return drive_free_space(drive); }
    uint8_t floppy_count() override { return count_floppies(); }
};

}  // namespace

Headless& snapshot_host() {
    static SnapshotHost host;
    return host;
}

Platform& batch_host() {
    static BatchHost host;
    return host;
}

}  // namespace platform
