// The headless host for tests and for snapshots: the same grid, keys and mouse reports queued
// by the test, a clock the test sets, drives and free space the test chooses. Ending the
// process throws ProcessEnded; waiting with nothing queued calls the test's idle hook, and
// with no hook throws InputExhausted so that a loop under test comes back to the test.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

struct InputExhausted {};

class Headless : public Platform {
public:
    uint8_t screen_columns = 80;
    uint8_t screen_rows = 25;
    bool colors = true;
    bool utf8 = true;

    std::deque<Key> keys;
    std::deque<Pointer> pointer_reports;
    Pointer pointer;  // last report given out

    LocalTime time;
    uint64_t clock_ms = 0;  // the clock that only goes forward; the test moves it
    std::string tty = "/dev/pts/7";
    struct Logged {
        LogLine kind;
        std::string line;
    };
    std::vector<Logged> logged;  // lines written to the system log, in order
    std::map<DriveNumber, uint64_t> drives;  // readable drives and their free bytes
    uint8_t floppies = 0;

    Grid presented;  // the grid as last presented
    CursorState presented_cursor;
    int present_count = 0;
    int wait_count = 0;
    std::vector<int> wait_timeouts;  // the timeout of every wait, in order
    std::string error_output;
    bool terminal_open = false;
    bool mouse_enabled = false;

    // Called when the program waits with nothing queued; it may queue input, move the
    // clock, or throw. Without it, waiting with nothing queued throws InputExhausted.
    std::function<void(Headless&)> on_idle;

    void type(std::string_view chars);           // ordinary keys
    // What a UTF-8 terminal sends for these characters, as its key decoder reads it.
    void type_utf8(std::string_view bytes);
    void press(uint8_t scan);                    // an extended key
    // The terminal takes a new size, which the program learns at its next wait (the quiet
    // time has passed by then).
    void resize(uint8_t columns, uint8_t rows);
    bool size_change_ready = false;
    uint8_t new_columns = 80, new_rows = 25;
    void key(uint8_t ch) { keys.push_back(Key{ch, 0}); }
    void mouse(uint8_t column, uint8_t row, uint8_t buttons = 0) {
        pointer_reports.push_back(Pointer{column, row, buttons});
    }

    void prepare_process() override {}
    void open_terminal() override;
    uint8_t columns() const override { return screen_columns; }
    uint8_t rows() const override { return screen_rows; }
    bool has_colors() const override { return colors; }
    bool size_changed() override;
    bool utf8_locale() const override { return utf8; }
    void present(const Grid& grid, const CursorState& cursor) override;
    bool wait_input(int timeout_ms) override;
    bool key_waiting() override;
    Key read_key() override;
    void discard_keys() override { keys.clear(); }
    void discard_input() override;
    Pointer read_pointer() override;
    void enable_mouse() override { mouse_enabled = true; }
    void restore_terminal() override { terminal_open = false; mouse_enabled = false; }
    LocalTime local_time() override { return time; }
    uint64_t monotonic_ms() override { return clock_ms; }
    void write_log(LogLine kind, std::string_view line) override {
        logged.push_back(Logged{kind, std::string(line)});
    }
    std::string terminal_name() override { return tty; }
    std::optional<uint64_t> free_space(DriveNumber drive) override;
    uint8_t floppy_count() override { return floppies; }
    void write_error(std::string_view text) override { error_output += text; }
    [[noreturn]] void end_process(int code) override { throw ProcessEnded{code}; }
};

// The host of a snapshot (corvalis --snapshot): headless, with the keys, size and clock the
// command line gives, and the real drives and floppy drives, as a start would find them.
Headless& snapshot_host();

}  // namespace platform
