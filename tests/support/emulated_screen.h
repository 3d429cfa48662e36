// The grid as a terminal emulator that knows the widths of characters (libvterm) shows it,
// drawn by the presenter as the real host draws it: in UTF-8, or for a terminal of another
// character set (no character of the locale's own, lines in the terminal's line-drawing
// set). For screen tests that check where a terminal puts what the program drew.
#pragma once

#include <string>

#include <vterm.h>

#include "platform/platform.h"
#include "platform/presenter.h"

namespace support {

// The strings of xterm, written out so that the bytes do not hang on the machine's terminfo:
// the moves, erases, sixteen colours, the pen, the line-drawing set, the wrap and the cursor.
platform::TerminalStrings xterm_strings();

class EmulatedScreen {
public:
    explicit EmulatedScreen(int rows = 25, int columns = 80, bool utf8 = true);
    ~EmulatedScreen();
    EmulatedScreen(const EmulatedScreen&) = delete;
    EmulatedScreen& operator=(const EmulatedScreen&) = delete;

    // Brings the emulator to the grid (only what changed since the last show).
    void show(const platform::Grid& grid);
    // The character the emulator shows in a cell: ' ' for an empty one, 0 for the right half
    // of a wide character.
    char32_t at(int column, int row) const;
    // The cells [from, to) of a row as UTF-8, with the combining marks the emulator keeps;
    // the right half of a wide character adds nothing.
    std::string text(int row, int from = 0, int to = -1) const;
    int rows() const { return rows_; }
    int columns() const { return columns_; }

private:
    VTerm* vt;
    VTermScreen* screen;
    platform::Output output;
    int rows_, columns_;
};

}  // namespace support
