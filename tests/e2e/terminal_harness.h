// The end-to-end harness: a real program in a pseudo-terminal whose output is fed to a
// terminal emulator (libvterm), so that a test reads the cells a user would see, colours
// included, types keys and sends mouse reports as a terminal would, and waits (bounded,
// polling) for a text to appear or the process to end.
//
// Programs run in a sandbox: a temporary directory with a home, a private TMPDIR and a bin/
// holding a stub `systemctl` that only records its arguments. The environment is built from
// nothing (TERM=xterm-256color, LANG=C.UTF-8, PATH with the stub first) plus what a test
// adds. Standard error goes to a pipe of its own, apart from the terminal.
//
// Nothing here depends on the test framework, so the benchmark tools can use it too.
// Coordinates are cells from 0 at the top-left: column first, then row.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

// Generous: the machine may be busy with other builds. Waiting ends as soon as the
// condition holds, so a long bound costs nothing when things work.
inline constexpr Millis default_timeout{15000};

// The colours a cell shows: ANSI palette indexes 0-255, or -1 for the terminal's default.
struct CellView {
    std::string text;   // the character as UTF-8 (" " for an empty cell)
    char32_t ch = ' ';  // the code point
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool underline = false;
};

// PC colour numbers and the ANSI colour that shows each: PC 1 blue is ANSI 4, and so on;
// 8-15 are the bright forms. Tests speak in PC colours; the terminal in ANSI ones.
int ansi_from_pc(int pc);
int pc_from_ansi(int ansi);  // -1 for the default colour or one outside 0-15

// Keys a terminal sends; the bytes follow the modes the program set (cursor keys in
// application mode after keypad on, and so on), exactly as a real terminal would.
enum class Key {
    Enter, Tab, Backspace, Escape, Up, Down, Left, Right, Insert, Delete, Home, End, PageUp,
    PageDown,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

struct ExitStatus {
    bool exited = false;    // ended with a code
    int code = -1;          // the exit code when exited
    int signal = 0;         // the signal that ended it otherwise
};

// A temporary directory for one test's programs; removed with everything in it at the end.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path home() const { return root_ / "home"; }
    std::filesystem::path tmp() const { return root_ / "tmp"; }  // TMPDIR of the programs
    std::filesystem::path bin() const { return root_ / "bin"; }  // first on PATH
    std::filesystem::path work() const { return root_ / "work"; }  // default working directory

    // Writes a file (relative paths under work()); returns its full path.
    std::filesystem::path write(const std::filesystem::path& name, std::string_view bytes) const;
    // The file's bytes, or nothing when it cannot be read.
    std::optional<std::string> read(const std::filesystem::path& name) const;
    bool exists(const std::filesystem::path& name) const;
    // Puts an executable script on PATH (in bin/).
    void add_command(const std::string& name, std::string_view script) const;
    // The argument lines the stub systemctl recorded, one per call.
    std::vector<std::string> systemctl_calls() const;
    // Names left in tmp() (what a program forgot to remove).
    std::vector<std::string> leftovers() const;

private:
    std::filesystem::path resolve(const std::filesystem::path& name) const;
    std::filesystem::path root_;
};

// The environment the programs get: built from nothing, then the test's additions.
std::map<std::string, std::string> base_environment(const Sandbox& box);

struct Launch {
    std::vector<std::string> argv;                // argv[0] is the program's path
    std::map<std::string, std::string> env_add;   // added to (or replacing) the base
    std::vector<std::string> env_remove;          // taken out of the base
    std::filesystem::path directory;              // working directory; empty: the sandbox's work()
};

// A launch made ready for execve in the sandbox's environment, before the fork: the child
// only reads these.
struct Exec {
    Exec(const Launch& launch, const Sandbox& box);
    Exec(const Exec&) = delete;
    Exec& operator=(const Exec&) = delete;
    std::vector<std::string> env_strings;
    std::vector<std::string> args;
    std::vector<char*> envp;
    std::vector<char*> argv;
    std::string directory;
};

class Terminal {
public:
    Terminal(int columns, int rows);
    ~Terminal();  // ends whatever still runs in the session
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    int columns() const { return columns_; }
    int rows() const { return rows_; }

    // Starts the program as the session leader with the pty as its controlling terminal.
    void start(const Launch& launch, const Sandbox& box);
    // Whether the terminal answers the program's queries (a cursor position request), as
    // every emulator does; off, it plays one that never answers. Keys still go through.
    void answer_queries(bool answers) { answers_ = answers; }
    pid_t pid() const { return pid_; }

    // --- reading the screen
    CellView cell(int column, int row) const;
    std::string row_text(int row) const;  // the row's characters as UTF-8, trailing blanks kept
    std::string screen_text() const;      // every row, each followed by '\n'
    bool contains(std::string_view text) const;
    // Column and row where the text starts (searching row by row), if shown.
    std::optional<std::pair<int, int>> find(std::string_view text) const;
    int cursor_column() const;
    int cursor_row() const;
    bool cursor_visible() const { return cursor_visible_; }
    bool alternate_screen() const { return alt_screen_; }
    int mouse_mode() const { return mouse_mode_; }  // 0: no mouse reporting asked for
    bool blank() const;  // every cell a blank in default colours
    // The line discipline in its normal mode: canonical input, echo and the signal keys
    // (false once the terminal is closed).
    bool cooked() const;

    // Bytes shown as if a program had written them (with no program started: a picture
    // drawn from a file).
    void feed(std::string_view bytes);

    // --- input
    void type(std::string_view bytes);  // raw bytes, as typed
    void press(Key key);                // a named key, encoded in the terminal's current mode
    // SGR mouse reports (button 0 left, 1 middle, 2 right), press and release.
    void mouse_press(int column, int row, int button = 0);
    void mouse_release(int column, int row, int button = 0);
    void click(int column, int row, int button = 0);
    void mouse_move(int column, int row);  // motion with no button held

    // --- waiting (each polls the terminal; false when the bound passes first)
    bool wait_for_text(std::string_view text, Millis timeout = default_timeout);
    bool wait_until(const std::function<bool()>& condition, Millis timeout = default_timeout);
    bool wait_exit(Millis timeout = default_timeout);
    // Until the bytes received since offset `from` of the transcript hold `bytes`: a mark
    // that orders what came before it from what comes after.
    bool wait_for_output(std::string_view bytes, size_t from = 0, Millis timeout = default_timeout);
    // Until no output has come for `quiet` (true) or the bound passes (false).
    bool wait_quiet(Millis quiet, Millis timeout = default_timeout);
    // Until the output has paused (a frame is sent in several writes): call after a wait
    // that looked at a few cells, before checking many.
    bool settle() { return wait_quiet(Millis{100}); }
    // Reads what is there now without waiting long.
    void pump(Millis at_most = Millis{0});

    // --- the process
    bool running();  // not yet ended (reaps it when it has)
    ExitStatus status() const { return status_; }
    int exit_code() const { return status_.exited ? status_.code : -1; }
    // Standard error so far, kept apart from the terminal.
    const std::string& error_output() const { return error_; }
    void signal(int sig);  // to the whole session
    // The window changes size: the emulator and the pty take the new size (the program
    // gets SIGWINCH).
    void resize(int columns, int rows);
    // The terminal goes away, as when a user closes the window: the master side is closed.
    void hang_up();
    // The processes of the session whose name (as /proc gives it) is `name`.
    std::vector<pid_t> session_processes(std::string_view name) const;
    // Peak resident memory of the program in KiB, known once it has ended.
    long peak_memory_kib() const { return max_rss_kib_; }
    // CPU time (user and system) and minor page faults of the program, likewise.
    double cpu_ms() const { return cpu_ms_; }
    long minor_faults() const { return minor_faults_; }

    // --- counting what the program sends
    uint64_t bytes_received() const { return bytes_in_; }
    Clock::time_point last_output() const { return last_output_; }
    // Everything received since start (for diagnosing a failure).
    const std::string& transcript() const { return transcript_; }
    // The terminal's side of the pty (-1 once closed), for a caller that waits on many
    // terminals in one poll and then pumps the ones that are readable.
    int output_fd() const { return master_; }

private:
    friend struct TerminalCallbacks;
    void write_master(std::string_view bytes);
    bool read_once(int wait_ms);
    void drain();
    void reap(bool block);

    int columns_;
    int rows_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int master_ = -1;
    int error_fd_ = -1;
    pid_t pid_ = -1;
    ExitStatus status_;
    bool ended_ = false;
    long max_rss_kib_ = 0;
    double cpu_ms_ = 0;
    long minor_faults_ = 0;
    std::string error_;
    std::string transcript_;
    uint64_t bytes_in_ = 0;
    Clock::time_point last_output_{};
    bool cursor_visible_ = true;
    bool alt_screen_ = false;
    int mouse_mode_ = 0;
    bool answers_ = true;
    bool reading_output_ = false;  // what the emulator sends now answers the program
};

}  // namespace e2e
