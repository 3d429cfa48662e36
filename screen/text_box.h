// Text boxes: single-frame boxes sized to their lines, the error box, and the script's
// display boxes drawn on the background.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace screen {

// Pushes and draws a box of the lines (column/row 255 centred); false, after the error box,
// when it does not fit. The caller waits and then closes it with close_windows.
bool open_text_box(const std::vector<std::string>& lines, uint8_t column, uint8_t row,
                   uint8_t palette);
// The error box with its two lines: shown, waited on, closed. The state it was dismissed
// with stays for the caller.
void show_error_box(const std::string& first, const std::string& second);
// Every display box of the script, drawn as background; none stays on the stack.
void draw_display_boxes();

}  // namespace screen
