// A pseudo-terminal with a terminal emulator (libvterm) on its master side, for tests of
// the real terminal host: the host is opened on the slave, what it writes is read back as
// the emulator's cells, and the test types bytes into the master. The emulator answers
// queries (a cursor position request) as a terminal does, unless told not to; it can also
// play a terminal that ignores the repeat sequence, as mosh and GNU screen do. Every wait is
// bounded.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <vterm.h>

namespace support {

struct EmulatorCell {
    char32_t ch = 0;       // 0 for a cell never written or erased
    int fg = -1;           // palette index; -1 the default colour
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
};

struct EmulatorOptions {
    bool answers = true;           // queries are answered
    bool ignores_repeats = false;  // CSI n b is dropped before the emulator sees it
    bool latin1 = false;           // bytes are Latin-1 characters, not UTF-8
};

class PtyTerminal {
public:
    explicit PtyTerminal(int rows = 25, int columns = 80, EmulatorOptions options = {});
    ~PtyTerminal();
    PtyTerminal(const PtyTerminal&) = delete;
    PtyTerminal& operator=(const PtyTerminal&) = delete;

    const std::string& slave_path() const { return slave_name; }
    int slave_fd() const { return slave; }

    // Waits until everything written to the slave so far has arrived, feeds it to the
    // emulator and returns those bytes. False in *ok when it did not arrive in time.
    std::string settle(bool* ok = nullptr);
    // Bytes as if typed on the terminal's keyboard.
    void type(std::string_view bytes);
    // Bytes as if another program had written them to the terminal.
    void print(std::string_view bytes);
    // The terminal's new size, for the kernel and the emulator alike.
    void resize(int rows, int columns);
    // Closes the master side: the slave sees a hang-up.
    void hang_up();

    EmulatorCell cell(int row, int column) const;
    // The characters of a row, blanks for cells never written.
    std::u32string row_text(int row) const;
    int mouse_mode() const { return mouse; }         // VTERM_PROP_MOUSE_*
    bool cursor_visible() const { return cursor_shown; }
    void cursor_position(int* row, int* column) const;
    int rows() const { return screen_rows; }
    int columns() const { return screen_columns; }

private:
    void read_master();
    std::string as_emulator_reads(std::string_view bytes) const;
    static int on_termprop(VTermProp prop, VTermValue* value, void* user);

    // Drops repeats (CSI n b) from a stream; a sequence split across pieces is held.
    struct RepeatDropper {
        std::string held;
        std::string pass(std::string_view bytes);
    };

    EmulatorOptions options;
    // A second emulator, fed by the reader thread as the bytes come, answers the host's
    // queries while the host waits; the one the test reads is fed by settle().
    VTerm* live = nullptr;
    RepeatDropper live_dropper, dropper;

    int master = -1;
    int slave = -1;
    std::string slave_name;
    int screen_rows;
    int screen_columns;
    VTerm* vt = nullptr;
    VTermScreen* vscreen = nullptr;
    int mouse = 0;
    bool cursor_shown = true;
    unsigned marker_count = 0;

    int wake[2] = {-1, -1};
    std::thread reader;
    std::mutex lock;
    std::condition_variable arrived;
    std::string incoming;  // read from the master, not yet given to the emulator
    bool reader_done = false;
};

}  // namespace support
