// Text boxes: single-frame boxes sized to their lines, on the window stack like a menu; the
// lines of the error box; and the script's display boxes drawn on the background.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/windows.h"

namespace screen {

// The cells the widest of the lines takes.
int longest_line(const std::vector<std::string>& lines);
// Where a box of `line_count` lines, the longest `longest` cells wide, stands when asked for
// at (column, row), 255 centred, on a screen of `columns` x (`last_row` + 1); nothing when it
// does not fit. A box may touch the last column; it never reaches the footer row.
std::optional<Geometry> text_box_geometry(int line_count, int longest, uint8_t column,
                                          uint8_t row, int columns, int last_row);
// The lines of a display box or a "#display" command: the run of quoted command lines from
// `first` on (at most 25 of them shown), each substituted and cut at its closing quote.
std::vector<std::string> display_lines(const script::CommandLine* first);

// Pushes and draws a box of the lines (column/row 255 centred) as the new top level; it is
// closed with close_windows. BOX_TOO_LARGE, and nothing changed, when it does not fit.
Refusal open_text_box(const std::vector<std::string>& lines, uint8_t column, uint8_t row,
                      uint8_t palette);
// Where the text box of a level stands on a screen of `columns` x (`last_row` + 1), asked for
// where it was when it opened; nothing when it does not fit.
std::optional<Geometry> place_text_box(const WindowLevel& box, int columns, int last_row);
// Draws the text box of a level again at its geometry (a rebuilt screen), with its shadow
// when shadows are on.
void draw_text_box(const WindowLevel& box);
// The lines of an error box: the heading, the two lines, "Press any key to continue.".
std::vector<std::string> error_lines(std::string_view first, std::string_view second);
// A display box of the script, drawn as background (none of it stays on the stack); false
// when it does not fit.
bool draw_display_box(const script::DisplayBox& box);

}  // namespace screen
