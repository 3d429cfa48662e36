// Text boxes: single-frame boxes sized to their lines, the error box, and the script's
// display boxes drawn on the background.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screen/windows.h"

namespace screen {

// Where a box of `line_count` lines, the longest `longest` characters, stands when asked for
// at (column, row), 255 centred, on a screen of `columns` x (`last_row` + 1); nothing when it
// does not fit. A box may touch the last column; it never reaches the footer row.
std::optional<Geometry> text_box_geometry(int line_count, int longest, uint8_t column,
                                          uint8_t row, int columns, int last_row);
// The lines of a display box or a "#display" command: the run of quoted command lines from
// `first` on (at most 25 of them shown), each substituted and cut at its closing quote.
std::vector<std::string> display_lines(const script::CommandLine* first);

// Pushes and draws a box of the lines (column/row 255 centred); false, after the error box,
// when it does not fit. The caller waits and then closes it with close_windows.
bool open_text_box(const std::vector<std::string>& lines, uint8_t column, uint8_t row,
                   uint8_t palette);
// The error box with its two lines: shown, waited on, closed. The state it was dismissed
// with stays for the caller. With `hold_ms`, the box first stays that long without its
// line "Press any key to continue.", and keys typed meanwhile are dropped.
void show_error_box(const std::string& first, const std::string& second, uint32_t hold_ms = 0);
// Every display box of the script, drawn as background; none stays on the stack.
void draw_display_boxes();

}  // namespace screen
