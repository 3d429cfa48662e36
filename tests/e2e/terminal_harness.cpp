// The end-to-end harness: pseudo-terminal, child process, and the libvterm screen the
// child's output is fed to. All waiting polls the pty with short bounded timeouts.
#include "tests/e2e/terminal_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {

namespace fs = std::filesystem;

// ------------------------------------------------------------------ colours

namespace {
// Reversing the three colour bits turns one order into the other: PC colours hold blue in bit 0
// and red in bit 2, ANSI the opposite. PC 1 becomes 4 and PC 3 becomes 6.
constexpr int pc_to_ansi_table[8] = {0, 4, 2, 6, 1, 5, 3, 7};
}

// Bit 3, the bright half, is carried over and only the low three bits are mapped: 12 gives 8 |
// table[4] = 9. Outside 0 to 15 the result is -1, the same number color_index uses for a default
// colour.
int ansi_from_pc(int pc) {
    if (pc < 0 || pc > 15) return -1;
    return (pc & 8) | pc_to_ansi_table[pc & 7];
}

// The inverse, by searching the table: 9 has low bits 1, found at index 4, and with bit 3 put back
// gives 12.
int pc_from_ansi(int ansi) {
    if (ansi < 0 || ansi > 15) return -1;
    for (int pc = 0; pc < 8; ++pc)
        if (pc_to_ansi_table[pc] == (ansi & 7)) return (ansi & 8) | pc;
    // Not reached: the table holds each value from 0 to 7 once, so the loop finds a match for
    // every masked input.
    return -1;
}

// ------------------------------------------------------------------ sandbox

namespace {

// Inside single quotes the shell expands nothing, so only the quote itself needs care: it closes
// the string, adds an escaped quote and opens it again. The text a'b becomes 'a'\''b'.
std::string quote_for_sh(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

void write_bytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path.string());
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace

Sandbox::Sandbox() {
    std::string pattern = (fs::temp_directory_path() / "corvalis-e2e-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the pattern has to be a writable string, and it holds
    // the real directory name only after this call.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    // These must exist before add_command below, because write_bytes does not create missing
    // directories.
    for (const char* sub : {"home", "tmp", "bin", "work"}) fs::create_directory(root_ / sub);
    // Never the real service manager: the stub only says it was asked.
    add_command("systemctl",
                "#!/bin/sh\n"
                "# Stand-in for the service manager: records its arguments, does nothing.\n"
                "printf '%s\\n' \"$*\" >> " +
                    quote_for_sh((root_ / "systemctl.calls").string()) + "\nexit 0\n");
}

Sandbox::~Sandbox() {
    // With an error code, a failed removal is reported through ec instead of being thrown out of
    // the destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

// Relative names land in the work directory; absolute ones are used as they are, so a test can
// also name files elsewhere in the sandbox.
fs::path Sandbox::resolve(const fs::path& name) const {
    return name.is_absolute() ? name : work() / name;
}

// Makes missing parent directories, replaces an existing file, and returns the resolved path,
// which can be handed to a program whatever its working directory.
fs::path Sandbox::write(const fs::path& name, std::string_view bytes) const {
    const fs::path path = resolve(name);
    fs::create_directories(path.parent_path());
    write_bytes(path, bytes);
    return path;
}

// A file that cannot be opened gives nullopt, while an empty file gives an empty string, so
// callers can tell the two apart.
std::optional<std::string> Sandbox::read(const fs::path& name) const {
    std::ifstream in(resolve(name), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

bool Sandbox::exists(const fs::path& name) const {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link still counts as existing. If the
    // status cannot be read, the answer is false.
    return fs::exists(fs::symlink_status(resolve(name), ec));
}

// The bin directory comes first in the PATH from base_environment, so a command added here hides a
// system command of the same name. The execute bits are needed for that lookup to accept it.
void Sandbox::add_command(const std::string& name, std::string_view script) const {
    const fs::path path = bin() / name;
    write_bytes(path, script);
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

// One entry per call, with the arguments joined by blanks. Before the first call the file does not
// exist and the list is empty.
std::vector<std::string> Sandbox::systemctl_calls() const {
    std::vector<std::string> calls;
    std::ifstream in(root_ / "systemctl.calls");
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    return calls;
}

// Lists the top level of the directory the program gets as TMPDIR; files inside subdirectories are
// not listed separately.
std::vector<std::string> Sandbox::leftovers() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(tmp(), ec))
        names.push_back(entry.path().filename().string());
    return names;
}

// Built from nothing rather than from the test's own environment, so variables set on the
// developer's machine do not reach the program unless a Launch adds them.
std::map<std::string, std::string> base_environment(const Sandbox& box) {
    std::map<std::string, std::string> env;
    env["TERM"] = "xterm-256color";
    env["LANG"] = "C.UTF-8";
    env["HOME"] = box.home().string();
    env["TMPDIR"] = box.tmp().string();
    env["PATH"] = box.bin().string() + ":/usr/local/bin:/usr/bin:/bin";
    env["SHELL"] = "/bin/sh";
    if (const passwd* pw = ::getpwuid(::getuid())) {
        env["USER"] = pw->pw_name;
        env["LOGNAME"] = pw->pw_name;
    }
    return env;
}

// ------------------------------------------------------------------ terminal

struct TerminalCallbacks {
    // libvterm calls this while it digests output, so these fields are current as soon as
    // vterm_input_write returns.
    static int settermprop(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<Terminal*>(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE: self->cursor_visible_ = value->boolean; break;
        case VTERM_PROP_ALTSCREEN: self->alt_screen_ = value->boolean; break;
        case VTERM_PROP_MOUSE: self->mouse_mode_ = value->number; break;
        default: break;
        }
        return 1;
    }
    // Answers to the program's queries and the bytes of keys pressed go back to it.
    static void output(const char* bytes, size_t len, void* user) {
        auto* self = static_cast<Terminal*>(user);
        // The same callback carries replies to queries and encoded key presses. read_once sets
        // reading_output_ around its parsing, which marks the replies; they are dropped when
        // answers_ is off, while keys from press() still pass.
        if (self->reading_output_ && !self->answers_) return;
        self->write_master(std::string_view(bytes, len));
    }
};

namespace {

// The slots are positional and the fourth is settermprop. libvterm keeps the pointer, so the table
// must outlive every Terminal.
const VTermScreenCallbacks screen_callbacks = {
    nullptr, nullptr, nullptr, &TerminalCallbacks::settermprop, nullptr, nullptr, nullptr, nullptr,
};

// Encodes one code point in one to four bytes: the first byte holds the length mark and the top
// bits, the rest six bits each. U+2500 becomes E2 94 80. The value is not checked for being a
// valid code point.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Returns the palette index, -1 for the terminal's default or -2 for direct RGB. The default test
// comes first because libvterm keeps that mark beside the colour type, so a default colour can
// also look like an indexed or RGB one.
int color_index(const VTermColor& color, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color))
        return -1;
    if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx;
    return -2;  // a direct RGB colour: nothing the program asks for
}

// Reads the flags first so that the others survive. The read loops in read_once depend on this:
// they stop at EAGAIN, and a blocking descriptor would hang them.
void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

Terminal::Terminal(int columns, int rows) : columns_(columns), rows_(rows) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // Without this libvterm keeps no separate alternate buffer. The callbacks are set before the
    // reset so that properties set by the reset reach this object too.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_set_callbacks(screen_, &screen_callbacks, this);
    vterm_screen_reset(screen_, 1);
    vterm_output_set_callback(vt_, &TerminalCallbacks::output, this);
}

Terminal::~Terminal() {
    if (pid_ > 0) {
        // Whatever is left of the session (the program, corva, commands it started).
        ::kill(-pid_, SIGKILL);
        // The kill does not collect the child; waiting for it here keeps a zombie from staying
        // behind for the rest of the test run.
        if (!ended_) reap(true);
    }
    if (master_ >= 0) ::close(master_);
    if (error_fd_ >= 0) ::close(error_fd_);
    vterm_free(vt_);
}

Exec::Exec(const Launch& launch, const Sandbox& box)
    : args(launch.argv),
      directory((launch.directory.empty() ? box.work() : launch.directory).string()) {
    auto env = base_environment(box);
    // Removal comes before addition, so a name in both lists ends up set to the added value.
    for (const auto& name : launch.env_remove) env.erase(name);
    for (const auto& [name, value] : launch.env_add) env[name] = value;
    for (const auto& [name, value] : env) env_strings.push_back(name + "=" + value);
    // Pointers are taken only once env_strings is complete, since a later push_back could move the
    // strings and leave them dangling. For the same reason args and env_strings must not change
    // afterwards.
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
}

void Terminal::start(const Launch& launch, const Sandbox& box) {
    // One Terminal runs one program: pid_ stays set after the exit, so a second start is refused
    // even then.
    if (pid_ > 0) throw std::logic_error("Terminal::start called twice");
    if (launch.argv.empty()) throw std::invalid_argument("no program");

    // Prepared before the fork, so the child only has to make system calls on memory that is ready
    // and need not allocate.
    const Exec exec(launch, box);

    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(columns_);
    int slave = -1;
    if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0)
        throw std::runtime_error("openpty failed");
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    // Standard error gets its own pipe, which keeps it off the emulated screen. Both ends close on
    // exec, but the copy dup2 makes on descriptor 2 does not.
    int err_pipe[2];
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // The child: a session of its own with the pty as its controlling terminal.
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        ::dup2(slave, STDIN_FILENO);
        ::dup2(slave, STDOUT_FILENO);
        ::dup2(err_pipe[1], STDERR_FILENO);
        // Leaves the program holding the terminal only through its standard descriptors. The check
        // avoids closing one of those if openpty happened to return a low number.
        if (slave > STDERR_FILENO) ::close(slave);
        // A blocked signal mask and ignored signals both survive execve, so without these resets
        // the program would inherit the test runner's settings.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTSTP, SIGTERM, SIGHUP, SIGCHLD})
            ::signal(sig, SIG_DFL);
        if (::chdir(exec.directory.c_str()) != 0) {
            const char msg[] = "harness: cannot enter the working directory\n";
            (void)!::write(STDERR_FILENO, msg, sizeof msg - 1);
            ::_exit(127);
        }
        ::execve(exec.argv[0], exec.argv.data(), exec.envp.data());
        // Reached only if execve failed. _exit is used so the forked copy does not run the test
        // runner's exit handlers or flush its buffers a second time.
        const char msg[] = "harness: cannot start the program\n";
        (void)!::write(STDERR_FILENO, msg, sizeof msg - 1);
        ::_exit(127);
    }
    ::close(slave);
    ::close(err_pipe[1]);
    // The parent's copies of the slave and the write end are closed just above; while it held
    // them, the end of either stream would never be seen.
    error_fd_ = err_pipe[0];
    set_nonblocking(master_);
    set_nonblocking(error_fd_);
    last_output_ = Clock::now();
}

void Terminal::write_master(std::string_view bytes) {
    if (master_ < 0) return;
    while (!bytes.empty()) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // The program is not reading; keep its output flowing while we wait to write.
            pollfd p{master_, POLLOUT, 0};
            // If there is still no room after 50 ms, read: a program blocked on its own full
            // output cannot read its input, and both sides would wait for ever. Should that read
            // close the master, the next write fails and the loop ends.
            if (::poll(&p, 1, 50) <= 0) read_once(0);
            continue;
        }
        return;  // the other side has gone
    }
}

// Sends bytes to the emulator and transcript without a program. The byte count and the time of
// last output are left alone.
void Terminal::feed(std::string_view bytes) {
    transcript_.append(bytes);
    vterm_input_write(vt_, bytes.data(), bytes.size());
}

// Takes everything now available from both streams and returns whether any bytes came. False can
// mean a timeout or just the end of a stream, so callers check the descriptors to learn which.
bool Terminal::read_once(int wait_ms) {
    // poll ignores negative descriptors, so a closed stream needs no special case; with both
    // closed this simply sleeps for wait_ms.
    pollfd fds[2] = {{master_, POLLIN, 0}, {error_fd_, POLLIN, 0}};
    const int n = ::poll(fds, 2, wait_ms);
    if (n <= 0) return false;
    bool got = false;
    char buffer[8192];
    // A hang-up is read as well, because bytes may still be queued ahead of the end, and only
    // read() reports that end.
    if (master_ >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        for (;;) {
            const ssize_t r = ::read(master_, buffer, sizeof buffer);
            if (r > 0) {
                got = true;
                bytes_in_ += uint64_t(r);
                last_output_ = Clock::now();
                transcript_.append(buffer, size_t(r));
                reading_output_ = true;
                vterm_input_write(vt_, buffer, size_t(r));
                reading_output_ = false;
                continue;
            }
            if (r < 0 && errno == EINTR) continue;
            if (r < 0 && errno == EAGAIN) break;
            // EIO or end: every holder of the terminal has gone.
            ::close(master_);
            master_ = -1;
            break;
        }
    }
    if (error_fd_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
        for (;;) {
            const ssize_t r = ::read(error_fd_, buffer, sizeof buffer);
            if (r > 0) {
                got = true;
                error_.append(buffer, size_t(r));
                continue;
            }
            if (r < 0 && errno == EINTR) continue;
            if (r < 0 && errno == EAGAIN) break;
            ::close(error_fd_);
            error_fd_ = -1;
            break;
        }
    }
    return got;
}

// Collects what is already waiting, even with a limit of zero, then keeps reading for the whole
// period. It does not return early when the program ends.
void Terminal::pump(Millis at_most) {
    const auto deadline = Clock::now() + at_most;
    while (read_once(0)) {
    }
    while (Clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
        // Each wait is between 1 and 20 ms: 300 left waits 20, and a remainder under a
        // millisecond, cut to 0 by the cast, waits 1 instead of spinning.
        read_once(int(std::max<long long>(1, std::min<long long>(left, 20))));
    }
}

void Terminal::reap(bool block) {
    // An exit status can be collected only once, so later calls must leave the saved result alone.
    if (pid_ <= 0 || ended_) return;
    int st = 0;
    rusage usage{};
    pid_t r;
    do {
        r = ::wait4(pid_, &st, block ? 0 : WNOHANG, &usage);
    } while (r < 0 && errno == EINTR);
    // With WNOHANG a child that is still running gives 0, which leaves everything unchanged.
    if (r != pid_) return;
    ended_ = true;
    max_rss_kib_ = usage.ru_maxrss;
    // Seconds and microseconds of user and system time become milliseconds: 1 s and 250000 us give
    // 1250.
    cpu_ms_ = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    minor_faults_ = usage.ru_minflt;
    if (WIFEXITED(st)) {
        status_.exited = true;
        status_.code = WEXITSTATUS(st);
    } else if (WIFSIGNALED(st)) {
        status_.signal = WTERMSIG(st);
    }
}

// Asking also collects the exit status, so the status and usage fields are filled as a side
// effect. Before start() the answer is false.
bool Terminal::running() {
    reap(false);
    return pid_ > 0 && !ended_;
}

void Terminal::signal(int sig) {
    // The negative number addresses the process group the child leads after setsid. The guard
    // matters because a target of 0 would mean the test runner's own group.
    if (pid_ > 0) ::kill(-pid_, sig);
}

void Terminal::resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    // The emulator and the pty must agree on the size, or the program would draw for a different
    // screen from the one cell() reads.
    vterm_set_size(vt_, rows, columns);
    if (master_ >= 0) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        ::ioctl(master_, TIOCSWINSZ, &size);
    }
}

void Terminal::hang_up() {
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
}

// Output is read before each test of the condition, and the condition is tested before the
// deadline, so even a zero timeout gets one look at fresh output.
bool Terminal::wait_until(const std::function<bool()>& condition, Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        while (read_once(0)) {
        }
        if (condition()) return true;
        if (!running()) {
            // Nothing more can come once the program has ended and its output is read.
            drain();
            // One last test, since the drained output may have made the condition true. That drain
            // has its own limit and can run past the timeout.
            return condition();
        }
        if (Clock::now() >= deadline) return false;
        read_once(20);
    }
}

bool Terminal::wait_for_text(std::string_view text, Millis timeout) {
    // Looks at the screen as it is now; text drawn and erased between two looks is missed.
    // wait_for_output searches the whole transcript instead.
    return wait_until([&] { return contains(text); }, timeout);
}

// Searches the raw bytes, escape sequences included. Passing the transcript's size from before an
// action as `from` keeps earlier output from matching.
bool Terminal::wait_for_output(std::string_view bytes, size_t from, Millis timeout) {
    return wait_until(
        [&] { return transcript_.size() >= from && transcript_.find(bytes, from) != std::string::npos; },
        timeout);
}

bool Terminal::wait_exit(Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    while (running()) {
        if (Clock::now() >= deadline) return false;
        // Reading goes on during the wait, since a program stuck writing to a full terminal would
        // never exit.
        read_once(20);
    }
    drain();
    return true;
}

void Terminal::drain() {
    // Everything the session wrote, up to the end of both streams. The end can lag behind
    // the exit on a busy machine; a process of the session still holding the terminal
    // keeps it open, hence the bound.
    const auto until = Clock::now() + Millis{3000};
    while ((master_ >= 0 || error_fd_ >= 0) && Clock::now() < until) read_once(20);
}

bool Terminal::wait_quiet(Millis quiet, Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    // Starts at the moment of the call, so a long silence beforehand does not end the wait at
    // once. Terminal output read in the loop moves it forward.
    auto since = std::max(last_output_, Clock::now());
    for (;;) {
        const auto now = Clock::now();
        if (now - since >= quiet) return true;
        if (now >= deadline) return false;
        if (read_once(10)) since = last_output_;
    }
}

// ------------------------------------------------------------------ reading

CellView Terminal::cell(int column, int row) const {
    CellView view;
    // A position off the screen gives a default CellView rather than an error.
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return view;
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
    // libvterm marks the second column of a wide character this way. Its empty text lets row_text
    // hold the character once.
    if (c.chars[0] == uint32_t(-1)) {
        view.text.clear();  // the right half of a wide character
        view.ch = 0;
    } else if (c.chars[0] == 0) {
        // A cell never written reads as a space, so text searches and blank() treat it like one
        // that was cleared.
        view.text = " ";
        view.ch = ' ';
    } else {
        view.ch = c.chars[0];
        view.text.clear();
        // A cell may hold a base character with combining marks: text gets them all, ch only the
        // first.
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i)
            append_utf8(view.text, c.chars[i]);
    }
    view.fg = color_index(c.fg, true);
    view.bg = color_index(c.bg, false);
    view.bold = c.attrs.bold;
    view.blink = c.attrs.blink;
    view.reverse = c.attrs.reverse;
    view.underline = c.attrs.underline != 0;
    return view;
}

std::string Terminal::row_text(int row) const {
    std::string text;
    for (int column = 0; column < columns_; ++column) text += cell(column, row).text;
    return text;
}

std::string Terminal::screen_text() const {
    std::string text;
    for (int row = 0; row < rows_; ++row) text += row_text(row) + "\n";
    return text;
}

bool Terminal::contains(std::string_view text) const { return find(text).has_value(); }

// Searches row by row, so text that wraps onto the next row is not found. The result is the column
// and row of the first match from the top.
std::optional<std::pair<int, int>> Terminal::find(std::string_view text) const {
    for (int row = 0; row < rows_; ++row) {
        // Map byte offsets of the row's text back to columns.
        std::string line;
        std::vector<int> column_at;
        for (int column = 0; column < columns_; ++column) {
            const std::string t = cell(column, row).text;
            // One entry per byte, not per character: for a row starting "éa" the entries begin 0,
            // 0, 1, so a match on "a" at byte 2 is reported at column 1.
            for (size_t i = 0; i < t.size(); ++i) column_at.push_back(column);
            line += t;
        }
        const size_t at = line.find(text);
        if (at != std::string::npos) return std::make_pair(column_at[at], row);
    }
    return std::nullopt;
}

int Terminal::cursor_column() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col;
}

int Terminal::cursor_row() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row;
}

bool Terminal::blank() const {
    for (int row = 0; row < rows_; ++row)
        for (int column = 0; column < columns_; ++column) {
            const CellView c = cell(column, row);
            // Spaces alone are not enough: a space on a coloured or reversed background is still
            // visible and makes the screen not blank.
            if (c.ch != ' ' || c.fg != -1 || c.bg != -1 || c.reverse) return false;
        }
    return true;
}

bool Terminal::cooked() const {
    // The master side reports the modes of the terminal's own side.
    termios tio{};
    // Once read_once or hang_up has closed the master, the modes can no longer be read and the
    // answer is false, whatever they were.
    if (master_ < 0 || ::tcgetattr(master_, &tio) != 0) return false;
    return (tio.c_lflag & ICANON) && (tio.c_lflag & ECHO) && (tio.c_lflag & ISIG);
}

// The child called setsid, so its pid is also the session id. This finds its descendants even in
// other process groups, but not those that began a session of their own.
std::vector<pid_t> Terminal::session_processes(std::string_view name) const {
    std::vector<pid_t> found;
    if (pid_ <= 0) return found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string pid_text = entry.path().filename().string();
        if (pid_text.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // pid (comm) state ppid pgrp session ...; comm may hold blanks and parentheses.
        const size_t open = stat.find('('), close = stat.rfind(')');
        // A process can end during the scan; its stat then reads as empty and is skipped here.
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        long ppid = 0, pgrp = 0, session = 0;
        rest >> state >> ppid >> pgrp >> session;
        // Linux cuts the name in stat to 15 characters, so a longer program name has to be passed
        // in its cut form.
        if (session == pid_ && stat.substr(open + 1, close - open - 1) == name)
            found.push_back(pid_t(std::stol(pid_text)));
    }
    return found;
}

// ------------------------------------------------------------------ input

void Terminal::type(std::string_view bytes) { write_master(bytes); }

// libvterm does the encoding, so the bytes follow the modes the program has set, such as
// application cursor keys. They leave through the output callback and write_master.
void Terminal::press(Key key) {
    VTermKey k = VTERM_KEY_NONE;
    switch (key) {
    case Key::Enter: k = VTERM_KEY_ENTER; break;
    case Key::Tab: k = VTERM_KEY_TAB; break;
    case Key::Backspace: k = VTERM_KEY_BACKSPACE; break;
    case Key::Escape: k = VTERM_KEY_ESCAPE; break;
    case Key::Up: k = VTERM_KEY_UP; break;
    case Key::Down: k = VTERM_KEY_DOWN; break;
    case Key::Left: k = VTERM_KEY_LEFT; break;
    case Key::Right: k = VTERM_KEY_RIGHT; break;
    case Key::Insert: k = VTERM_KEY_INS; break;
    case Key::Delete: k = VTERM_KEY_DEL; break;
    case Key::Home: k = VTERM_KEY_HOME; break;
    case Key::End: k = VTERM_KEY_END; break;
    case Key::PageUp: k = VTERM_KEY_PAGEUP; break;
    case Key::PageDown: k = VTERM_KEY_PAGEDOWN; break;
    // The remaining keys are taken as function keys counted from F1, so F3 gives 1 + 2 = 3. This
    // needs the F keys to be consecutive in Key.
    default: k = VTermKey(VTERM_KEY_FUNCTION(1 + int(key) - int(Key::F1))); break;
    }
    vterm_keyboard_key(vt_, k, VTERM_MOD_NONE);
}

namespace {
// The report counts from 1 and the harness from 0: button 0 at column 4, row 2 gives ESC [<0;5;3
// and then M for a press or m for a release.
std::string sgr_mouse(int button, int column, int row, bool press) {
    return "\x1b[<" + std::to_string(button) + ";" + std::to_string(column + 1) + ";" +
           std::to_string(row + 1) + (press ? "M" : "m");
}
}  // namespace

void Terminal::mouse_press(int column, int row, int button) {
    // Written straight to the program, past the emulator, so it is sent even if the program has
    // not turned mouse reports on. mouse_mode_ tells a test whether it has.
    write_master(sgr_mouse(button, column, row, true));
}

void Terminal::mouse_release(int column, int row, int button) {
    write_master(sgr_mouse(button, column, row, false));
}

void Terminal::click(int column, int row, int button) {
    mouse_press(column, row, button);
    mouse_release(column, row, button);
}

void Terminal::mouse_move(int column, int row) { write_master(sgr_mouse(35, column, row, true)); }

}  // namespace e2e
