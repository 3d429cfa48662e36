// Windows that wait for the user: a script's menu opened or the reason it cannot be shown,
// the boxes of one question (shown until a key, or the modal menus of the prompts and "Exit
// Menu?"), the error boxes of windows that could not open, and the display boxes of the
// background with their report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interaction/error_box.h"
#include "interaction/event.h"
#include "screen/windows.h"
#include "script/records.h"

namespace interaction {

// What opening a window came to: opened, or not, with the event that dismissed the error box
// saying why (nothing when no box was shown: there was no menu, or not even the box fitted).
struct Opening {
    bool opened = false;
    Outcome dismissed;
};

// Closes the window of a question (and what it covers, as the event says): one window, or for
// an ESCAPE from a click on a window below, every window above that one.
void close_windows_for(Event ended);

// The error box of a refusal: "Unable to display menu." and why, or the text box's report.
Outcome report_refusal(screen::Refusal why);

// Opens a menu of the script as the new top level (the caller draws it), or shows why not.
Opening open_menu(script::Menu* menu, bool numbered);
// The same for a window of one question: its menu, or a text box of lines.
Opening open_menu(screen::TransientWindow& window, bool numbered);
Opening open_box(screen::TransientWindow& window, const std::vector<std::string>& lines,
                 uint8_t column, uint8_t row, uint8_t palette);

// A box of the lines shown until it is dismissed, then closed: the event that dismissed it,
// or the one that dismissed the report that it does not fit.
Outcome show_box(const std::vector<std::string>& lines, uint8_t column, uint8_t row,
                 uint8_t palette);

// How a modal menu ended: ESCAPE, CHOOSE or JUMP, and the number of the line highlighted then
// (0 when the menu could not open; the event is then ESCAPE).
struct Choice {
    uint8_t number = 0;
    Event event;
};
// Shows the window's menu, lets the user pick, closes it.
Choice run_modal_menu(screen::TransientWindow& window, bool numbered);

// Every display box of the script, drawn as background; one too large for the screen is
// reported with its error box.
void draw_display_boxes();

}  // namespace interaction
