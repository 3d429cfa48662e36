// The pseudo-terminal and its emulator. A reader thread drains the master so that a large
// redraw never blocks the writer, and feeds a second emulator that answers queries at once;
// the emulator the test reads is only touched by the test's thread. `settle` writes a marker
// to the slave after the host's output: once the marker comes out of the master, everything
// before it has too.
#include "support/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace support {

namespace {
// Bounds the wait in `settle`, which otherwise ends when the marker comes or the reader thread
// stops.
constexpr auto kArrivalLimit = std::chrono::seconds(10);

// Repeats partial writes until nothing is left. An error or a zero result ends it silently, so
// callers learn nothing of lost bytes.
void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n <= 0) return;
        bytes.remove_prefix(size_t(n));
    }
}

int color_index(const VTermColor& c) {
    // Tested first, because a default colour in libvterm still carries an indexed or RGB value.
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    // The offset keeps RGB values clear of palette indexes and of -1: red 1, green 2, blue 3 gives
    // 1000 + 65536 + 512 + 3 = 67051.
    return 1000 + c.rgb.red * 65536 + c.rgb.green * 256 + c.rgb.blue;  // not expected
}
}  // namespace

PtyTerminal::PtyTerminal(int rows, int columns, EmulatorOptions o)
    : options(o), screen_rows(rows), screen_columns(columns) {
    struct winsize ws {};
    ws.ws_row = uint16_t(rows);
    ws.ws_col = uint16_t(columns);
    char name[256];
    if (::openpty(&master, &slave, name, nullptr, &ws) != 0) throw std::runtime_error("openpty");
    slave_name = name;
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    if (::pipe(wake) != 0) throw std::runtime_error("pipe");

    // The kernel is given the size as it stands, even 0, but the emulators need a positive one and
    // fall back to 25 by 80.
    vt = vterm_new(rows > 0 ? rows : 25, columns > 0 ? columns : 80);
    vterm_set_utf8(vt, 1);
    vscreen = vterm_obtain_screen(vt);
    // Static because libvterm keeps the pointer, not a copy; `this` goes along as the user data
    // that tells instances apart.
    static VTermScreenCallbacks callbacks{};
    callbacks.settermprop = &PtyTerminal::on_termprop;
    vterm_screen_set_callbacks(vscreen, &callbacks, this);
    vterm_screen_enable_altscreen(vscreen, 1);  // as real terminals have it
    vterm_screen_reset(vscreen, 1);
    live = vterm_new(rows > 0 ? rows : 25, columns > 0 ? columns : 80);
    vterm_set_utf8(live, 1);
    vterm_screen_reset(vterm_obtain_screen(live), 1);

    // Started last, since the thread uses `master`, `wake` and `live` at once.
    reader = std::thread([this] { read_master(); });
}

PtyTerminal::~PtyTerminal() {
    // The reader polls without a timeout, so a byte on the pipe is what ends it. It must be joined
    // before the descriptors are closed and `live` is freed.
    if (wake[1] >= 0) write_all(wake[1], "x");
    if (reader.joinable()) reader.join();
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
    ::close(wake[0]);
    ::close(wake[1]);
    vterm_free(vt);
    vterm_free(live);
}

// Installed on `vt` only, so after construction it runs inside `settle` on the test's thread, and
// `mouse` and `cursor_shown` need no lock.
int PtyTerminal::on_termprop(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<PtyTerminal*>(user);
    if (prop == VTERM_PROP_MOUSE) self->mouse = value->number;
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_shown = value->boolean;
    return 1;
}

void PtyTerminal::read_master() {
    for (;;) {
        struct pollfd fds[2] = {{master, POLLIN, 0}, {wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) break;
        if (fds[0].revents & POLLIN) {
            char buffer[4096];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) {
                // Guards `incoming` and `live`, which `settle` and `resize` touch from the test's
                // thread.
                std::lock_guard<std::mutex> g(lock);
                std::string kept = as_emulator_reads(std::string_view(buffer, size_t(n)));
                std::string_view bytes = kept;
                if (options.ignores_repeats) bytes = kept = live_dropper.pass(bytes);
                vterm_input_write(live, bytes.data(), bytes.size());
                char answer[256];
                // The output is drained even when answers are off; it is then thrown away.
                for (size_t k; (k = vterm_output_read(live, answer, sizeof answer)) > 0;)
                    if (options.answers) write_all(master, std::string_view(answer, k));
                // The raw bytes are queued; `settle` converts and filters them again for `vt`,
                // with a dropper of its own.
                incoming.append(buffer, size_t(n));
                arrived.notify_all();
                continue;
            }
        }
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) break;
    }
    std::lock_guard<std::mutex> g(lock);
    // Lets a waiting `settle` return at once instead of running to its limit.
    reader_done = true;
    arrived.notify_all();
}

// A Latin-1 terminal: each byte from 128 up is the character of that number (the
// emulator itself reads UTF-8).
std::string PtyTerminal::as_emulator_reads(std::string_view bytes) const {
    if (!options.latin1) return std::string(bytes);
    std::string out;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            // Two UTF-8 bytes: 0xE9 becomes 0xC3 0xA9.
            out += char(0xC0 | (b >> 6));
            out += char(0x80 | (b & 0x3F));
        }
    }
    return out;
}

// With "ab ESC [ 1 2" in one piece and "b c" in the next, the first call returns "ab" and holds
// the rest; the second drops the whole repeat and returns "c".
std::string PtyTerminal::RepeatDropper::pass(std::string_view bytes) {
    // ESC [ digits b is dropped whole; a sequence cut off at the end waits for the rest.
    std::string in = held + std::string(bytes), out;
    held.clear();
    size_t i = 0;
    while (i < in.size()) {
        if (in[i] != '\x1b') {
            out += in[i++];
            continue;
        }
        size_t j = i + 1;
        if (j < in.size() && in[j] == '[') {
            ++j;
            while (j < in.size() && in[j] >= '0' && in[j] <= '9') ++j;
        }
        // Also true for a lone ESC at the end, which may yet begin a repeat.
        if (j == in.size()) break;
        if (in[j] == 'b' && j > i + 1 && in[i + 1] == '[') {
            i = j + 1;
            continue;
        }
        // The byte at `j` is left for the next round, as it may itself be an ESC.
        out.append(in, i, j - i);
        i = j;
    }
    held = in.substr(i);
    return out;
}

std::string PtyTerminal::settle(bool* ok) {
    // The count makes each marker unique, and the closing BEL keeps number 1 from matching inside
    // number 10.
    const std::string marker = "\x1b]5379;settle-" + std::to_string(++marker_count) + "\x07";
    write_all(slave, marker);
    std::unique_lock<std::mutex> g(lock);
    const bool came = arrived.wait_for(g, kArrivalLimit, [&] {
        return reader_done || incoming.find(marker) != std::string::npos;
    });
    // Searched again because the wait may have ended by time or by the reader stopping; without a
    // marker, everything queued is taken and `*ok` is false.
    const size_t at = incoming.find(marker);
    if (ok) *ok = came && at != std::string::npos;
    std::string bytes = incoming.substr(0, at);
    incoming.erase(0, at == std::string::npos ? incoming.size() : at + marker.size());
    g.unlock();
    std::string fed = as_emulator_reads(bytes);
    if (options.ignores_repeats) fed = dropper.pass(fed);
    vterm_input_write(vt, fed.data(), fed.size());
    vterm_screen_flush_damage(vscreen);
    // The reader thread has already answered these queries through `live`; sending these too would
    // answer twice.
    char discard[256];
    while (vterm_output_read(vt, discard, sizeof discard) > 0) {
    }
    return bytes;
}

void PtyTerminal::type(std::string_view bytes) { write_all(master, bytes); }

void PtyTerminal::print(std::string_view bytes) { write_all(slave, bytes); }

void PtyTerminal::resize(int rows, int columns) {
    struct winsize ws {};
    ws.ws_row = uint16_t(rows);
    ws.ws_col = uint16_t(columns);
    ::ioctl(master, TIOCSWINSZ, &ws);
    screen_rows = rows;
    screen_columns = columns;
    vterm_set_size(vt, rows, columns);
    std::lock_guard<std::mutex> g(lock);  // the reader thread feeds the live one
    vterm_set_size(live, rows, columns);
}

// The reader is joined before the close so that it never polls a closed descriptor, and -1 keeps
// the destructor from closing it twice.
void PtyTerminal::hang_up() {
    write_all(wake[1], "x");
    if (reader.joinable()) reader.join();
    ::close(master);
    master = -1;
}

// A position outside the screen gives a default cell. Only the first code point is kept, without
// combining marks.
EmulatorCell PtyTerminal::cell(int row, int column) const {
    VTermScreenCell c{};
    EmulatorCell out;
    if (vterm_screen_get_cell(vscreen, VTermPos{row, column}, &c) == 0) return out;
    out.ch = c.chars[0];
    out.fg = color_index(c.fg);
    out.bg = color_index(c.bg);
    out.bold = c.attrs.bold;
    out.blink = c.attrs.blink;
    out.reverse = c.attrs.reverse;
    return out;
}

std::u32string PtyTerminal::row_text(int row) const {
    std::u32string text;
    for (int col = 0; col < screen_columns; ++col) {
        const char32_t ch = cell(row, col).ch;
        text.push_back(ch ? ch : U' ');
    }
    return text;
}

// The position as of the last `settle`, since only that feeds `vt`.
void PtyTerminal::cursor_position(int* row, int* column) const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    *row = pos.row;
    *column = pos.col;
}

}  // namespace support
