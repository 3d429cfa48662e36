// The seam to the outside world. The program takes from the system through here: the
// terminal (the cell grid presented, keys and mouse reports read), the clock, drives and free
// space, files that must be made safely, the environment, and the ending of the process.
// Files are read through files.h (the script and its includes, the backdrop, the resumed
// start's hand-off file). Two places go to the system on their own: netware/, which asks the
// host's account databases and loads the directory library itself, and the command-line
// modes of app/ that start no menu (--help, --check: standard output and error, and the modes
// of the script's files); corva-noshell (app/noshell.cpp), a program of its own, writes its
// one line itself. The system log, the password hashes (passwords.h) and the PAM check
// (pam.h, which loads libpam at its first use) are reached from here too.
//
// The grid itself is the program's model (screen/ owns one); this layer only presents it.
// Two hosts implement `Platform`: the real terminal (terminal.h: terminfo's description of
// the terminal on /dev/tty, every byte written by the host itself) and the headless one of
// headless.h, which tests drive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One screen cell, four bytes: a character and a PC text attribute. The character is a
// Unicode scalar value (what the script gives as a code page 437 byte is the character that
// byte shows), with two marks beside it: `cell_wide`, a character two terminal cells wide,
// which fills the next cell too (that cell holds `wide_right` and nothing of its own); and
// `cell_marked`, a character with combining marks after it, kept once in a table of such
// characters, the cell holding its number there. Read a cell's text with append_cell_text.
struct Cell {
    uint32_t ch : 24 = ' ';
    uint32_t attr : 8 = 0x07;
    bool operator==(const Cell&) const = default;
};
constexpr uint32_t cell_bits = 0xFFFFFF;  // what `ch` holds
constexpr uint32_t cell_marked = 1u << 21;
constexpr uint32_t cell_wide = 1u << 22;
// The right half of a wide character: no character of its own.
constexpr uint32_t wide_right = 0x110000;
constexpr bool is_wide_right(const Cell& cell) { return cell.ch == wide_right; }
constexpr bool is_wide(const Cell& cell) { return (cell.ch & cell_wide) != 0; }
// Appends the cell's text as UTF-8: its character with its combining marks; nothing for the
// right half of a wide character.
void append_cell_text(std::string& out, const Cell& cell);

// The cell grid: columns x (last_row + 1), row by row.
struct Grid {
    uint8_t columns = 80;
    uint8_t last_row = 24;
    std::vector<Cell> cells;

    void resize(uint8_t cols, uint8_t last) {
        columns = cols;
        last_row = last;
        cells.assign(size_t(cols) * (size_t(last) + 1), Cell{});
    }
    Cell& at(uint8_t column, uint8_t row) { return cells[size_t(row) * columns + column]; }
    const Cell& at(uint8_t column, uint8_t row) const { return cells[size_t(row) * columns + column]; }
};

struct CursorState {
    bool visible = false;
    uint8_t column = 0;
    uint8_t row = 0;
    // Hidden, the cursor still rests at (column, row) when this is set (on the highlighted
    // option, so that screen readers follow it); otherwise it stays where drawing left it.
    bool placed = false;
};

// A key as the PC keyboard gives it: ch 0 marks an extended key whose scan code is `scan`.
// A character above ASCII comes with `text`, the Unicode character typed, and ch its code
// page 437 code, or 0 (scan 0 too) where code page 437 has none: prompts take it as text,
// the menus and the key definitions nothing.
struct Key {
    uint8_t ch = 0;
    uint8_t scan = 0;
    char32_t text = 0;
    bool operator==(const Key&) const = default;
};
// The character a key types, as Unicode (an ASCII code as itself, control codes too); 0 for
// an extended key.
char32_t typed_character(const Key& key);

// A mouse report in cells: bit 0 of buttons is the left button, bit 1 the right one.
struct Pointer {
    uint8_t column = 0;
    uint8_t row = 0;
    uint8_t buttons = 0;
    bool operator==(const Pointer&) const = default;
};

struct LocalTime {
    uint8_t hour = 0;     // 0-23
    uint8_t minute = 0;   // 0-59
    uint8_t weekday = 0;  // 0 Sunday … 6 Saturday
    uint8_t day = 1;      // 1-31
    uint8_t month = 1;    // 1-12
    uint8_t second = 0;   // 0-60 (60 only in a leap second)
    uint16_t millisecond = 0;
};

// Drive numbers: 0 the current drive, 1 A:, 2 B:, 3 C: and so on.
using DriveNumber = uint8_t;

// The two kinds of line the program writes to the system log: what a user did (LOG_USER,
// info), and a refused password (LOG_AUTHPRIV, notice), where intrusion tooling looks.
enum class LogLine : uint8_t { ACTION, REFUSAL };

class Platform {
public:
    virtual ~Platform() = default;

    // Standard output to /dev/null, Ctrl-C and the other break keys harmless, no core
    // files. The headless host leaves the test process alone.
    virtual void prepare_process();
    // Opens the terminal and clears it. No terminal: a one-line message on standard
    // error and exit code 1 (the real host); the headless host always succeeds.
    virtual void open_terminal() = 0;
    // Size and colour ability, known once the terminal is open; clamped to 8-bit fields.
    // The size is the one last taken: at the opening, then at each size_changed().
    virtual uint8_t columns() const = 0;
    virtual uint8_t rows() const = 0;
    // True once for each change of the terminal's size that has then rested for
    // resize_quiet_ms (a window dragged through many sizes is one change, to the last);
    // columns() and rows() give the new size from then on. wait_input ends when one is
    // ready.
    virtual bool size_changed() { return false; }
    virtual bool has_colors() const = 0;
    // True when typed text and the script are UTF-8 (drawing decodes it; typed characters
    // above 127 are kept as UTF-8 bytes).
    virtual bool utf8_locale() const = 0;

    // Sends the grid to the terminal (only what changed since the last present).
    virtual void present(const Grid& grid, const CursorState& cursor) = 0;

    // Blocks until a key or mouse report is waiting, a size change is ready, or the timeout
    // passes; a negative timeout waits for those alone. True when something is waiting. A hang-up or SIGTERM
    // ends the process here with exit code 1.
    virtual bool wait_input(int timeout_ms) = 0;
    // A hang-up or SIGTERM that has come ends the process here with exit code 1. Every
    // loop that reads a file calls it, so that a file without end cannot hold the ending
    // off; the headless host has no signals.
    virtual void check_endings() {}
    // Non-blocking: is a key waiting?
    virtual bool key_waiting() = 0;
    // The next key; only called when key_waiting() said so.
    virtual Key read_key() = 0;
    // Throws away every key already waiting.
    virtual void discard_keys() = 0;
    // Throws away every key and every mouse report already waiting; the last report stays
    // the one read_pointer gives, so that nothing dropped comes back as a change.
    virtual void discard_input() { discard_keys(); }
    // The bytes the terminal sent for a typed character (typed_character of the key), for
    // keeping as text: UTF-8 in a UTF-8 locale, the locale's own byte otherwise (here: its
    // code page 437 code).
    virtual std::string typed_text(char32_t character);
    // The next queued mouse report, or the last one seen when none is queued; (0, 0) with
    // no mouse. Every report is given out once, in order.
    virtual Pointer read_pointer() = 0;
    // Mouse reporting on (any-motion tracking).
    virtual void enable_mouse() = 0;

    // The terminal back in its normal mode: cleared, cursor visible at the top-left,
    // mouse reporting off. Safe to call twice.
    virtual void restore_terminal() = 0;

    virtual LocalTime local_time() = 0;
    // Milliseconds of a clock that only goes forward (for waits measured in seconds).
    virtual uint64_t monotonic_ms();

    // One line in the system log (the real host: syslog(3), opened at the first line).
    virtual void write_log(LogLine kind, std::string_view line);
    // The terminal the user sits at (/dev/pts/3), or "" when none is known.
    virtual std::string terminal_name();
    // Free bytes on a drive, or nothing when the drive cannot be read.
    virtual std::optional<uint64_t> free_space(DriveNumber drive) = 0;
    virtual uint8_t floppy_count() = 0;

    // Text for standard error (the fatal report).
    virtual void write_error(std::string_view text) = 0;
    // Ends the process with the code. Never returns (the headless host throws
    // ProcessEnded so that tests can see the code).
    [[noreturn]] virtual void end_process(int code) = 0;
};

// How long a new terminal size must rest before the program follows it.
constexpr int resize_quiet_ms = 100;

// The host in use; the real one unless a test has set another.
Platform& host();
void set_host(Platform* p);

// Thrown by the headless host instead of ending the process.
struct ProcessEnded {
    int code;
};

// The real terminal host on /dev/tty.
Platform& real_host();
// The host of a run without a terminal (corvalis --check): an 80 x 25 colour screen never
// shown, no input, reports on standard error.
Platform& batch_host();

// Process set-up done before the terminal opens.
void discard_standard_output();  // standard output to /dev/null
void ignore_break_signals();     // SIGINT, SIGQUIT, SIGTSTP ignored
void disable_core_dumps();       // no core file can hold a typed password
void ignore_broken_pipe();       // SIGPIPE ignored: a peer that went away is an error to report

// The environment of the process as NAME=value entries, in order.
std::vector<std::string> environment_block();
// The system log: ident "corvalis" with the process id, facility LOG_USER; nothing is
// opened before the first line.
void write_system_log(LogLine kind, std::string_view line);
// The name of the account the program runs as, or its number when it has no name.
std::string account_name();
// The terminal on standard input or standard error, or "".
std::string standard_terminal_name();

// Changes a variable in the process's own environment.
void set_environment(const std::string& name, const std::string& value);

// Files. A path exists when it can be opened for reading or is a directory; the current
// directory never changes.
bool path_exists(const std::string& path);
// Creates (or replaces) a file with mode 0600, never through a symbolic link, and writes
// the bytes. False when it cannot be made or written whole; a file written in part is
// removed.
bool write_private_file(const std::string& path, const std::string& bytes);
// Writes a file whole or not at all: the bytes go to a new file beside it, which then takes
// its name, with the mode a new file gets (0666 less the umask). False when that cannot be
// done; whatever had the name is then as it was.
bool replace_file(const std::string& path, const std::string& bytes);
bool remove_file(const std::string& path);
// Whether `directory` is a directory (not a link to one) of the account the program runs as
// that no one else can write: what it holds was put there by that account.
bool private_directory(const std::string& directory);
// Whole seconds since a regular file (not a link) of the program's account was last written;
// nothing when there is none, or when the time it gives lies ahead.
std::optional<uint64_t> file_age_seconds(const std::string& path);

}  // namespace platform
