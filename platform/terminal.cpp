// The real terminal host. Terminfo describes the terminal and the host does the rest itself:
// it sets the line modes by hand, composes every byte of output (the modes at start and end,
// and each frame from what the terminal shows and the grid, sending only what changed) and
// writes it through one writer on one descriptor, so the terminal sees the bytes in the order
// they were made. The terminal's input bytes are read here, with poll(), and decoded by the
// key decoder. Signals that matter (hang-up, termination, resize) reach the wait through a
// self-pipe, and a wait's deadline through a timer of its own. Coordinates are cells of the
// program's grid; a new size of the terminal reaches the program once it has rested for the
// quiet time, and the program then draws its grid anew at that size.
#include "platform/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/drives.h"
#include "platform/keys.h"
#include "platform/presenter.h"
#include "platform/terminfo.h"
#include "platform/text.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Set by the signal handlers; the pipe wakes a poll() that is waiting.
struct SignalFlags {
    int pipe_read = -1;
    int pipe_write = -1;
    volatile sig_atomic_t hangup = 0;
    volatile sig_atomic_t terminate = 0;
    volatile sig_atomic_t resized = 0;
};
SignalFlags signal_flags;

void on_signal(int sig) {
    const int saved = errno;
    if (sig == SIGHUP) signal_flags.hangup = 1;
    else if (sig == SIGTERM) signal_flags.terminate = 1;
    else if (sig == SIGWINCH) signal_flags.resized = 1;
    if (signal_flags.pipe_write >= 0) {
        const char wake = 1;
        [[maybe_unused]] ssize_t n = ::write(signal_flags.pipe_write, &wake, 1);
    }
    errno = saved;
}

// An exception nothing caught ends the process through std::terminate: the terminal the
// host opened is given back first, then the handler that was there before runs.
class TerminalHost;
TerminalHost* host_to_restore = nullptr;
std::terminate_handler previous_terminate = nullptr;
void restore_on_terminate();

// How long a terminal of a type terminfo does not know has to answer a cursor position
// request: one that answers performs the built-in description. Long enough for a slow link;
// only a terminal that never answers waits it out, before its one-line report.
constexpr std::chrono::milliseconds kTypeProbeWait{1000};

// How long the first screen waits at most for the answer to the repeat probe. A terminal
// answers within its round trip; one that has not answered by then is drawn without
// repeats, and a late answer still lets the later frames use them.
constexpr std::chrono::milliseconds kProbeWait{100};
// The probe is written on this row (0-based): its answer then cannot be taken for a key
// (xterm sends a modified F3 as a report of row 1).
constexpr int kProbeRow = 1;

// Any-motion tracking (falling back to button and drag tracking), reported in SGR form.
constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";

// What bytes 128-255 are in the locale's one-byte character set; Latin-1 where the locale
// has no character for a byte (the C locale has none).
std::array<char32_t, 128> locale_high_bytes() {
    std::array<char32_t, 128> table = latin1_high_bytes();
    for (size_t i = 0; i < table.size(); ++i) {
        const char byte = char(0x80 + i);
        wchar_t w = 0;
        std::mbstate_t state {};
        if (std::mbrtowc(&w, &byte, 1, &state) == 1) table[i] = char32_t(w);
    }
    return table;
}

// Whether the locale is UTF-8 can be told from its name alone, most of the time: the name the
// C library would take (the one asked for, else the first of LC_ALL, LC_CTYPE and LANG that
// is set), with UTF-8 for its character set, of a locale compiled in a directory of its own
// where the C library looks when LOCPATH does not send it elsewhere. Loading such a locale
// could only say UTF-8, and the widths of characters then come from the program's own table,
// which follows the C library's; reading it (the alias list, the character tables, the
// converters) is most of what a start would spend on the locale. Any other name is loaded.
bool utf8_by_name(const char* asked) {
    const char* name = asked && *asked ? asked : nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        if (name) break;
        const char* value = std::getenv(variable);
        if (value && *value) name = value;
    }
    if (!name) return false;
    if (const char* path = std::getenv("LOCPATH"); path && *path) return false;
    // language[_territory].codeset[@modifier]; a name with a slash is a path of its own.
    const std::string_view n = name;
    const size_t dot = n.find('.');
    if (n.size() > 255 || n.find('/') != n.npos || dot == n.npos) return false;
    const size_t at = n.find('@', dot);
    const std::string_view codeset = n.substr(dot + 1, at == n.npos ? n.npos : at - dot - 1);
    // The C library's own form of a character set's name: letters in lower case, digits.
    std::string normal;
    for (const char c : codeset) {
        if (c >= '0' && c <= '9') normal += c;
        else if (ascii_lower(c) >= 'a' && ascii_lower(c) <= 'z') normal += ascii_lower(c);
    }
    if (normal != "utf8") return false;
    const auto compiled = [](std::string_view directory) {
        const std::string file = "/usr/lib/locale/" + std::string(directory) + "/LC_CTYPE";
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    };
    // localedef names the directory with the short form (C.utf8), so it is looked for first.
    const std::string short_form = std::string(n.substr(0, dot + 1)) + normal +
                                   std::string(at == n.npos ? std::string_view() : n.substr(at));
    return compiled(short_form) || compiled(n);
}

class TerminalHost final : public Platform {
public:
    explicit TerminalHost(const TerminalOptions& o) : options(o) {}
    ~TerminalHost() override;

    void open_terminal() override;
    uint8_t columns() const override { return screen_columns; }
    uint8_t rows() const override { return screen_rows; }
    bool size_changed() override;
    bool has_colors() const override { return level != ColorLevel::mono; }
    bool utf8_locale() const override { return utf8; }
    void present(const Grid& grid, const CursorState& cursor) override;
    bool wait_input(int timeout_ms) override;
    bool key_waiting() override;
    Key read_key() override;
    void discard_keys() override;
    void discard_input() override;
    std::string typed_text(char32_t character) override { return typed_bytes(decoder, character); }
    Pointer read_pointer() override;
    std::string terminal_name() override;
    void enable_mouse() override;
    void restore_terminal() override;
    LocalTime local_time() override;
    std::optional<uint64_t> free_space(DriveNumber drive) override { return drive_free_space(drive); }
    uint8_t floppy_count() override { return count_floppies(); }
    void write_error(std::string_view text) override;
    [[noreturn]] void end_process(int code) override;
    void check_endings() override;

private:
    [[noreturn]] void fail(const std::string& line);
    [[noreturn]] void hang_up();
    void install_signal_handlers();
    void check_signals();
    void read_available();
    void flush_after_gap();
    bool arm_deadline(Clock::time_point deadline);
    bool events_waiting() const { return !decoder.keys.empty() || !decoder.pointers.empty(); }
    void take_size(int* rows_out, int* columns_out);
    void note_resize();
    bool resize_ready() const;
    void open_device();
    bool open_standard_input();
    void load_type();
    bool answers_cursor_reports();
    void restore_modes();
    void set_raw_mode();
    void start_output();
    std::string repeat_probe();
    void take_reports();
    void await_probe();
    void take_probe_answer();
    void prepare_glyphs();
    void write_raw(std::string_view bytes);

    TerminalOptions options;
    int fd = -1;           // the terminal, written by the one writer
    bool own_fd = false;
    int input_fd = -1;     // the terminal again, for reading without blocking
    bool own_input = false;
    // The terminal came from standard input, without a controlling terminal: no hang-up
    // signal will come, so the endings ask the terminal itself.
    bool without_control = false;
    int deadline_fd = -1;  // the timer that ends a bounded wait
    LoadedTerminfo* description = nullptr;
    struct termios saved_modes {};  // the line modes to give back
    bool modes_saved = false;
    bool open = false;     // set up and not yet restored
    bool gone = false;     // the terminal hung up: nothing more is written to it
    bool mouse_on = false;
    bool utf8 = false;
    uint8_t screen_columns = 80;
    uint8_t screen_rows = 25;
    int terminal_rows = 25;     // the terminal's size now, which a resize changes
    int terminal_columns = 80;
    bool resize_pending = false;  // a new size not yet given to the program
    Clock::time_point resized_at;  // when the size last changed
    ColorLevel level = ColorLevel::mono;
    KeyDecoder decoder;
    Clock::time_point last_byte;
    // The repeat probe: glyphs and repeats written at start, then a cursor position request;
    // where the cursor ended says which repeats the terminal performs.
    struct RepeatProbe {
        bool waiting = false;           // asked, not yet answered
        Clock::time_point sent;
        int single_column = 0;          // the answer's column when single bytes are repeated
        int multibyte_column = 0;       // 0: not asked; where UTF-8 glyphs are repeated too
        RepeatFunction single, any;     // the repeats to use on each answer
    } probe;
    Output output;         // what the terminal shows, and how to change it
    bool shown_valid = false;  // a frame has been shown
    Pointer pointer;       // the last report given out
    struct sigaction old_hup {}, old_term {}, old_winch {};
    bool handlers_installed = false;
};

TerminalHost::~TerminalHost() {
    restore_terminal();
    if (host_to_restore == this) host_to_restore = nullptr;
    free_terminfo(description);
    if (own_input && input_fd >= 0) ::close(input_fd);
    if (own_fd && fd >= 0) ::close(fd);
    if (deadline_fd >= 0) ::close(deadline_fd);
    if (handlers_installed) {
        ::sigaction(SIGHUP, &old_hup, nullptr);
        ::sigaction(SIGTERM, &old_term, nullptr);
        ::sigaction(SIGWINCH, &old_winch, nullptr);
    }
}

void TerminalHost::fail(const std::string& line) {
    write_error(line + "\n");
    end_process(1);
}

void TerminalHost::install_signal_handlers() {
    if (signal_flags.pipe_read < 0) {
        int p[2];
        if (::pipe2(p, O_NONBLOCK | O_CLOEXEC) == 0) {
            signal_flags.pipe_read = p[0];
            signal_flags.pipe_write = p[1];
        }
    }
    signal_flags.hangup = 0;
    signal_flags.terminate = 0;
    signal_flags.resized = 0;
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGHUP, &sa, &old_hup);
    ::sigaction(SIGTERM, &sa, &old_term);
    ::sigaction(SIGWINCH, &sa, &old_winch);
    handlers_installed = true;
}

void TerminalHost::take_size(int* rows_out, int* columns_out) {
    struct winsize ws {};
    int r = 0, c = 0;
    if (::ioctl(fd, TIOCGWINSZ, &ws) == 0) {
        r = ws.ws_row;
        c = ws.ws_col;
    }
    *rows_out = r;
    *columns_out = c;
}

void TerminalHost::open_terminal() {
    if (open) return;
    // The character set is all the program takes from the locale: it formats dates and
    // numbers itself, and reading every other category costs a dozen files at each start.
    utf8 = utf8_by_name(options.locale);
    if (!utf8) {
        std::setlocale(LC_CTYPE, options.locale);
        utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    }
    decoder = KeyDecoder{};
    decoder.utf8 = utf8;
    if (!utf8) decoder.high_bytes = locale_high_bytes();
    // Nothing typed may end or suspend the program.
    ignore_break_signals();
    install_signal_handlers();
    host_to_restore = this;
    if (std::get_terminate() != restore_on_terminate)
        previous_terminate = std::set_terminate(restore_on_terminate);
    open_device();
    // Raw before the type is looked up: a type terminfo does not know is asked of the
    // terminal, whose answer must neither wait for a line end nor be echoed.
    set_raw_mode();
    load_type();

    int r, c;
    take_size(&r, &c);
    if (r <= 0 || c <= 0) {
        r = 25;
        c = 80;
    }
    terminal_rows = r;
    terminal_columns = c;
    screen_rows = uint8_t(std::min(r, 255));
    screen_columns = uint8_t(std::min(c, 255));
    start_output();
}

void TerminalHost::open_device() {
    const std::string& path = options.tty_path;
    without_control = false;
    if (options.tty_fd >= 0) {
        fd = options.tty_fd;
    } else {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        own_fd = fd >= 0;
        if (fd >= 0 && !::isatty(fd)) {
            ::close(fd);
            fd = -1;
            own_fd = false;
        }
        if (fd < 0 && open_standard_input()) return;
    }
    if (fd < 0 || !::isatty(fd)) fail("Corvalis needs a terminal: " + path + " cannot be opened.");

    // A second opening of the terminal reads without blocking while writes still block.
    char name[256];
    const char* input_path = options.tty_fd >= 0
                                 ? (::ttyname_r(fd, name, sizeof name) == 0 ? name : nullptr)
                                 : path.c_str();
    if (input_path) {
        input_fd = ::open(input_path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        own_input = input_fd >= 0;
    }
    if (input_fd < 0) input_fd = fd;  // reads are still guarded by poll()
}

// A session without a controlling terminal (su -c and setsid start one) has none to open
// as /dev/tty, though standard input may be a terminal: that one is opened by its name, so
// that the descriptors the shell shares are left as they are (non-blocking reads, closing).
bool TerminalHost::open_standard_input() {
    const int given = options.fallback_fd;
    if (given < 0 || !::isatty(given)) return false;
    char name[256];
    if (::ttyname_r(given, name, sizeof name) == 0) {
        fd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0 && ::isatty(fd)) {
            own_fd = true;
            input_fd = ::open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            own_input = input_fd >= 0;
        } else if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    // A terminal without a name here (a device the file system does not show): its own
    // descriptor, read only after poll() says so.
    if (fd < 0) {
        fd = ::fcntl(given, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) return false;
        own_fd = true;
    }
    if (input_fd < 0) input_fd = fd;
    without_control = true;
    return true;
}

// Where in the bytes a cursor position report (ESC [ row ; column R) lies, if one does:
// its first byte and its length.
std::optional<std::pair<size_t, size_t>> find_cursor_report(std::string_view bytes) {
    for (size_t at = bytes.find("\x1b["); at != bytes.npos; at = bytes.find("\x1b[", at + 1)) {
        size_t i = at + 2;
        int numbers = 0;
        for (;;) {
            const size_t digits = i;
            while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') ++i;
            if (i == digits) break;
            ++numbers;
            if (i < bytes.size() && bytes[i] == ';' && numbers == 1) {
                ++i;
                continue;
            }
            break;
        }
        if (numbers == 2 && i < bytes.size() && bytes[i] == 'R')
            return std::make_pair(at, i + 1 - at);
    }
    return std::nullopt;
}

// Asks the terminal where its cursor is: a terminal that answers performs the control
// functions of the built-in description. The answer is looked for here, not by the key
// decoder, which takes one from the top row for a function key; keys typed meanwhile go
// to the decoder (the start throws them away).
bool TerminalHost::answers_cursor_reports() {
    write_raw("\x1b[6n");
    std::string got;
    std::optional<std::pair<size_t, size_t>> report;
    const auto until = Clock::now() + kTypeProbeWait;
    while (!gone && !report) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) break;
        struct pollfd fds[2] = {{input_fd, POLLIN, 0}, {signal_flags.pipe_read, POLLIN, 0}};
        const int n = ::poll(fds, signal_flags.pipe_read >= 0 ? 2 : 1, int(left.count()) + 1);
        if (n < 0 && errno != EINTR) break;
        check_signals();
        if (n <= 0 || !(fds[0].revents & POLLIN)) {
            if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) hang_up();
            continue;
        }
        char buffer[64];
        const ssize_t k = ::read(input_fd, buffer, sizeof buffer);
        if (k > 0) got.append(buffer, size_t(k));
        else if (k == 0 || (errno != EINTR && errno != EAGAIN)) hang_up();
        report = find_cursor_report(got);
    }
    if (report) got.erase(report->first, report->second);
    feed_decoder(decoder, got);
    return report.has_value();
}

void TerminalHost::load_type() {
    const char* type = options.term_type.empty() ? nullptr : options.term_type.c_str();
    const char* env_type = std::getenv("TERM");
    const std::string_view name_of_type = type ? type : env_type ? env_type : "";
    free_terminfo(description);
    bool missing = false;
    description = load_terminfo(type, fd, &missing);
    // A type this host's terminfo lacks (the new terminals' own: xterm-kitty, foot,
    // wezterm) is drawn with the built-in description once the terminal has shown that it
    // answers; "dumb" and no type at all are taken at their word.
    if (!description && missing && !name_of_type.empty() && name_of_type != "dumb" &&
        answers_cursor_reports())
        description = load_builtin_terminfo();
    // A terminal that cannot place the cursor cannot show the screen.
    if (!description || !has_capability("cup"))
        fail("Corvalis cannot use the terminal type \"" + std::string(name_of_type) + "\".");
    decoder.dialect = name_of_type.starts_with("rxvt") ? KeyDialect::rxvt : KeyDialect::common;
}

void TerminalHost::set_raw_mode() {
    // Raw in full: no break keys, no echo, flow control, stripping and CR translation off
    // too, so that Ctrl-C, Ctrl-S, Ctrl-Q and Enter arrive as themselves.
    struct termios tio;
    if (::tcgetattr(fd, &tio) != 0) return;
    saved_modes = tio;
    modes_saved = true;
    tio.c_iflag &= ~tcflag_t(IXON | IXOFF | ISTRIP | ICRNL | INLCR | IGNCR | BRKINT | INPCK |
                             PARMRK);
    tio.c_lflag &= ~tcflag_t(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
    tio.c_cflag = (tio.c_cflag & ~tcflag_t(CSIZE | PARENB)) | CS8;
    // A line feed only moves down, so that the output can use it as a move.
    tio.c_oflag &= ~tcflag_t(ONLCR | OCRNL | ONLRET);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &tio);
}

void TerminalHost::start_output() {
    level = color_level();
    output = Output{};
    output.level = level;
    output.strings = terminal_strings(level);
    // Erasing in the pen's colour (bce) is claimed by types that terminals in between do not
    // honour (GNU screen under TERM=xterm-256color erases in its default colours), and no
    // answer of a terminal shows it: blanks in colour are written, never erased.
    output.strings.erase_in_pen_colour = false;
    prepare_glyphs();
    prepare_output(output);

    open = true;
    gone = false;
    shown_valid = false;
    resize_pending = false;
    // The terminal in a known state: its line-drawing set ready (where it is used), the
    // alternate screen, the whole screen scrolling, the plain pen, no insert mode, wrapping
    // as its description says, the cursor hidden. The first present clears the screen.
    std::string start = (output.uses_line_drawing ? capability_bytes("enacs") : std::string()) +
                        capability_bytes("smcup") +
                        capability_bytes("csr", 0, terminal_rows - 1) + capability_bytes("sgr0") +
                        capability_bytes("rmir");
    if (has_capability("smam") && has_capability("rmam"))
        start += capability_bytes(has_flag("am") ? "smam" : "rmam");
    if (has_capability("civis")) {
        start += capability_bytes("civis");
        output.shown.cursor_visible = 0;
    }
    start += repeat_probe();
    write_raw(start);
    if (probe.waiting) probe.sent = Clock::now();
}

// Repeats only where the terminal performs them: many that claim them (mosh, GNU screen
// under TERM=xterm-256color) ignore them, and every run of a glyph would lose its rest.
// The probe writes a letter and repeats it once, then (in a UTF-8 locale) a shade and
// repeats it twice, and asks where the cursor is: column 3, 4, 5 or 6 tells which of the
// two repeats took effect. The first frame clears what the probe drew.
std::string TerminalHost::repeat_probe() {
    probe = RepeatProbe{};
    // tmux (3.3) repeats only characters of one byte, whatever the terminal type inside it
    // says; one set up with TERM=xterm-256color would lose the rest of every shaded row.
    probe.single = repeat_function(true);
    if (std::getenv("TMUX") == nullptr) probe.any = repeat_function(false);
    const std::string ask = capability_bytes("u7");
    if (!probe.single || ask.empty() || terminal_rows <= kProbeRow) return {};
    std::string bytes = capability_bytes("cup", kProbeRow, 0) + probe.single("x", 2);
    probe.single_column = 3;
    if (utf8 && probe.any) {
        const std::string shade = "\u2591";  // the backdrop's
        const std::string twice = probe.any(shade, 3);
        if (!twice.empty()) {
            bytes += twice;
            probe.single_column = 4;
            probe.multibyte_column = 6;
        }
    }
    probe.waiting = true;
    // The cursor is somewhere on the probe's row: the first frame places it afresh.
    output.shown.cursor_row = output.shown.cursor_column = -1;
    return bytes + ask;
}

void TerminalHost::take_reports() {
    while (!decoder.reports.empty()) {
        const CursorReport r = decoder.reports.front();
        decoder.reports.pop_front();
        if (!probe.waiting || r.row != kProbeRow + 1) continue;
        probe.waiting = false;
        if (probe.multibyte_column != 0 && r.column == probe.multibyte_column)
            output.strings.repeat = probe.any;
        else if (r.column == probe.single_column)
            output.strings.repeat = probe.single;
    }
}

// The first screen waits for the probe's answer, for at most kProbeWait since it was sent.
void TerminalHost::await_probe() {
    while (probe.waiting && !gone) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            probe.sent + kProbeWait - Clock::now());
        if (left.count() <= 0) return;
        struct pollfd fds[2] = {{input_fd, POLLIN, 0}, {signal_flags.pipe_read, POLLIN, 0}};
        const int n = ::poll(fds, signal_flags.pipe_read >= 0 ? 2 : 1, int(left.count()) + 1);
        if (n < 0 && errno != EINTR) hang_up();
        check_signals();
        if (n > 0 && fds[0].revents) read_available();
    }
}

void TerminalHost::prepare_glyphs() {
    output.utf8 = utf8;
    output.narrow = NarrowTerminal{};
    if (utf8) return;
    output.narrow.locale_byte = [](char32_t u) -> std::optional<char> {
        char bytes[MB_LEN_MAX];
        std::mbstate_t state {};
        if (!std::iswprint(wint_t(u))) return {};
        if (std::wcrtomb(bytes, wchar_t(u), &state) != 1) return {};
        return bytes[0];
    };
    output.narrow.line_drawing = line_drawing_character;
    output.narrow.utf8_lines = takes_utf8_lines();
}

void TerminalHost::present(const Grid& grid, const CursorState& cursor) {
    if (!open || gone) return;
    // Presents come before every ending too: a hang-up or SIGTERM that came meanwhile
    // ends here, before anything is handed off.
    check_endings();
    if (probe.waiting && !shown_valid) await_probe();
    if (signal_flags.resized) note_resize();
    // Until the program has followed a new size, the grid is shown clipped to it.
    write_raw(frame_bytes(output, grid, cursor, terminal_rows, terminal_columns));
    shown_valid = true;
}

// A size change is only noted: the program follows it once it has rested, so a window being
// dragged is drawn once, at the size it ends with.
void TerminalHost::note_resize() {
    signal_flags.resized = 0;
    if (!open || gone) return;
    int r, c;
    take_size(&r, &c);
    if (r <= 0 || c <= 0) return;
    terminal_rows = r;
    terminal_columns = c;
    resize_pending = true;
    resized_at = Clock::now();
}

bool TerminalHost::resize_ready() const {
    return resize_pending &&
           Clock::now() - resized_at >= std::chrono::milliseconds(resize_quiet_ms);
}

bool TerminalHost::size_changed() {
    if (!open || gone) return false;
    check_signals();
    if (!resize_ready()) return false;
    resize_pending = false;
    screen_rows = uint8_t(std::min(terminal_rows, 255));
    screen_columns = uint8_t(std::min(terminal_columns, 255));
    // The whole screen scrolls again (a terminal may keep the old region), and whatever the
    // terminal did to its picture, the next frame draws it whole.
    write_raw(capability_bytes("csr", 0, terminal_rows - 1));
    forget_picture(output);
    return true;
}

void TerminalHost::hang_up() {
    gone = true;
    end_process(1);
}

// A hang-up signal ends like SIGTERM: the terminal may still be there (a signal sent by
// hand, a parent going away), and one that has really gone fails the writes harmlessly.
void TerminalHost::check_endings() {
    if (signal_flags.hangup || signal_flags.terminate) {
        signal_flags.hangup = 0;
        signal_flags.terminate = 0;
        end_process(1);
    }
    // Without a controlling terminal no hang-up signal comes: the terminal is asked.
    if (without_control && !gone && input_fd >= 0) {
        struct pollfd p {input_fd, 0, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) hang_up();
    }
}

void TerminalHost::check_signals() {
    if (signal_flags.pipe_read >= 0) {
        char drain[64];
        while (::read(signal_flags.pipe_read, drain, sizeof drain) > 0) {
        }
    }
    check_endings();
    if (signal_flags.resized) note_resize();
}

void TerminalHost::read_available() {
    if (!open || gone) return;
    for (;;) {
        struct pollfd p {input_fd, POLLIN, 0};
        const int n = ::poll(&p, 1, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            hang_up();
        }
        if (n == 0) return;
        if (p.revents & POLLIN) {
            char buffer[512];
            const ssize_t k = ::read(input_fd, buffer, sizeof buffer);
            if (k > 0) {
                feed_decoder(decoder, std::string_view(buffer, size_t(k)));
                take_reports();
                last_byte = Clock::now();
                continue;
            }
            if (k < 0 && errno == EINTR) continue;
            if (k < 0 && errno == EAGAIN) return;
            hang_up();  // end of file, or EIO: the terminal is gone
        }
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) hang_up();
        return;
    }
}

void TerminalHost::flush_after_gap() {
    if (decoder_holding(decoder) &&
        Clock::now() - last_byte >= std::chrono::milliseconds(key_gap_ms))
        flush_decoder(decoder);
}

// poll() may end its own timeout as much as a thousandth of it late (60 ms of a minute's
// sleep), and every session of a host that sleeps to the same minute would draw it that
// late; a timer ends on time. Armed anew for each wait, which also takes back an expiry that
// went unseen.
bool TerminalHost::arm_deadline(Clock::time_point deadline) {
    if (deadline_fd < 0)
        deadline_fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (deadline_fd < 0) return false;
    // Relative to now, as poll's timeout was; a zero time would disarm the timer.
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::max(deadline - Clock::now(), Clock::duration(1)));
    struct itimerspec when {};
    when.it_value.tv_sec = time_t(left.count() / 1000000000);
    when.it_value.tv_nsec = long(left.count() % 1000000000);
    return ::timerfd_settime(deadline_fd, 0, &when, nullptr) == 0;
}

bool TerminalHost::wait_input(int timeout_ms) {
    if (!open) return events_waiting();
    check_signals();
    read_available();
    flush_after_gap();
    if (events_waiting() || resize_ready()) return true;
    const bool bounded = timeout_ms >= 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    const bool timed = bounded && arm_deadline(deadline);
    for (;;) {
        const auto now = Clock::now();
        // Milliseconds poll may sleep; -1 is no bound (input or the deadline's timer ends
        // the sleep).
        int64_t wait = -1;
        if (bounded && !timed)
            wait = std::max<int64_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count(), 0);
        if (decoder_holding(decoder)) {
            const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(
                last_byte + std::chrono::milliseconds(key_gap_ms) - now);
            const int64_t until_gap = std::max<int64_t>(gap.count() + 1, 0);
            wait = wait < 0 ? until_gap : std::min(wait, until_gap);
        }
        if (resize_pending) {
            const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(
                resized_at + std::chrono::milliseconds(resize_quiet_ms) - now);
            const int64_t until_quiet = std::max<int64_t>(quiet.count() + 1, 0);
            wait = wait < 0 ? until_quiet : std::min(wait, until_quiet);
        }
        // poll passes over a negative descriptor: no pipe, or no timer.
        struct pollfd fds[3] = {{input_fd, POLLIN, 0},
                                {signal_flags.pipe_read, POLLIN, 0},
                                {timed ? deadline_fd : -1, POLLIN, 0}};
        const int n = ::poll(fds, 3, int(wait));
        if (n < 0 && errno != EINTR) hang_up();
        check_signals();
        if (n > 0 && fds[0].revents) {
            read_available();
            // Readable yet nothing to read is a terminal that has gone.
            if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) hang_up();
        }
        flush_after_gap();
        if (events_waiting() || resize_ready()) return true;
        // The timer's expiry is the deadline, whatever the clock read meanwhile.
        if (n > 0 && fds[2].revents) return false;
        if (bounded && Clock::now() >= deadline) return false;
    }
}

bool TerminalHost::key_waiting() {
    if (open) {
        check_signals();
        read_available();
        flush_after_gap();
    }
    return !decoder.keys.empty();
}

Key TerminalHost::read_key() {
    if (decoder.keys.empty()) return Key{};
    const Key k = decoder.keys.front();
    decoder.keys.pop_front();
    return k;
}

void TerminalHost::discard_keys() {
    read_available();
    decoder.keys.clear();
    decoder.held.clear();
    decoder.discarding = false;
}

void TerminalHost::discard_input() {
    read_available();
    // An unfinished sequence stays: its rest would otherwise come out as ordinary keys.
    decoder.keys.clear();
    if (!decoder.pointers.empty()) {
        pointer = decoder.pointers.back();
        decoder.pointers.clear();
    }
}

std::string TerminalHost::terminal_name() {
    std::string name = standard_terminal_name();
    if (!name.empty()) return name;
    // The terminal opened as /dev/tty names no device; the descriptor it gave may.
    char device[256];
    if (fd >= 0 && ::ttyname_r(fd, device, sizeof device) == 0) return device;
    return options.tty_path;
}

Pointer TerminalHost::read_pointer() {
    read_available();
    if (!decoder.pointers.empty()) {
        pointer = decoder.pointers.front();
        decoder.pointers.pop_front();
    }
    return pointer;
}

void TerminalHost::write_raw(std::string_view bytes) {
    while (!bytes.empty() && !gone) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(size_t(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            struct pollfd p {fd, POLLOUT, 0};
            if (::poll(&p, 1, 1000) <= 0) return;
        } else {
            gone = true;  // EIO: the terminal has hung up
        }
    }
}

void TerminalHost::enable_mouse() {
    if (!open || gone) return;
    // GNU screen (4.9) holds a lone Esc until the next key arrives while mouse reporting is
    // on: inside it (STY set) the mouse stays off, so that Esc goes back at once.
    if (std::getenv("STY") != nullptr) return;
    write_raw(kMouseOn);
    mouse_on = true;
}

void TerminalHost::restore_terminal() {
    if (!open) {
        restore_modes();  // an ending before the terminal was set up
        return;
    }
    if (!gone) take_probe_answer();
    open = false;
    if (gone) return;
    // Mouse reports off, the terminal's own screen and keypad back, then on that screen the
    // plain pen (the line-drawing set left too), a clear and the cursor at the top left.
    std::string end;
    if (mouse_on) end += kMouseOff;
    mouse_on = false;
    end += capability_bytes("rmcup") + capability_bytes("rmkx") + capability_bytes("sgr0");
    if (output.uses_line_drawing) end += capability_bytes("rmacs");
    if (level != ColorLevel::mono) end += capability_bytes("op");
    end += capability_bytes("clear") + capability_bytes("cnorm");
    write_raw(end);
    restore_modes();
}

void TerminalHost::restore_modes() {
    if (modes_saved && !gone && fd >= 0) ::tcsetattr(fd, TCSADRAIN, &saved_modes);
    modes_saved = false;
}

// An ending before the probe's answer was read (a fatal error, SIGTERM while a script is
// read) would leave it to the shell that reads the terminal next. It is read here, a byte
// at a time so that keys typed after it stay for the next program.
void TerminalHost::take_probe_answer() {
    while (probe.waiting) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            probe.sent + kProbeWait - Clock::now());
        if (left.count() <= 0) return;
        struct pollfd p {input_fd, POLLIN, 0};
        const int n = ::poll(&p, 1, int(left.count()) + 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || !(p.revents & POLLIN)) return;
        char byte;
        if (::read(input_fd, &byte, 1) != 1) return;
        feed_decoder(decoder, std::string_view(&byte, 1));
        take_reports();
    }
}

LocalTime TerminalHost::local_time() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::time_t t = now.tv_sec;
    std::tm tm {};
    ::localtime_r(&t, &tm);
    LocalTime lt;
    lt.hour = uint8_t(tm.tm_hour);
    lt.minute = uint8_t(tm.tm_min);
    lt.weekday = uint8_t(tm.tm_wday);
    lt.day = uint8_t(tm.tm_mday);
    lt.month = uint8_t(tm.tm_mon + 1);
    lt.second = uint8_t(tm.tm_sec);
    lt.millisecond = uint16_t(now.tv_nsec / 1000000);
    return lt;
}

void TerminalHost::write_error(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
        if (n > 0) text.remove_prefix(size_t(n));
        else if (n < 0 && errno == EINTR) continue;
        else return;
    }
}

void TerminalHost::end_process(int code) {
    restore_terminal();
    if (options.exit_process) std::exit(code);
    throw ProcessEnded{code};
}

void restore_on_terminate() {
    static bool restoring = false;  // a restore that itself failed must not loop
    if (host_to_restore && !restoring) {
        restoring = true;
        host_to_restore->restore_terminal();
    }
    if (previous_terminate) previous_terminate();
    std::abort();
}

}  // namespace

std::unique_ptr<Platform> make_terminal_host(const TerminalOptions& options) {
    return std::make_unique<TerminalHost>(options);
}

Platform& real_host() {
    // Never destroyed: the process ends through end_process, with the terminal restored.
    static Platform* host = make_terminal_host(TerminalOptions{}).release();
    return *host;
}

}  // namespace platform
