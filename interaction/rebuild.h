// The screen drawn again whole from the window stack (after the saver, and when the terminal
// changes size): the background, then every open window at its place on the screen as it is
// now, lower menus inactive with their lines marked, the top one as the user works in it.
// While the terminal is too small for the windows that are open, a one-line notice of the
// size they need stands instead, and what is typed meanwhile waits for the menus to return.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace interaction {

struct ScreenSize {
    int columns = 0;
    int rows = 0;
};
// The smallest terminal on which every open window fits (the first menu at least).
ScreenSize size_needed();
// The notice for a screen of `columns` cells: "Terminal too small: 48 x 14 needed", shorter
// where that does not fit.
std::string small_terminal_notice(ScreenSize needed, int columns);

// Takes a size change the terminal reports, if there is one: the grid made anew at the new
// size and the screen rebuilt on it, or the notice (while the saver runs, its own screen).
// True when there was one. While the notice stands, it keeps the keys that come.
bool follow_terminal_size();
// The screen rebuilt, or the notice when the terminal is too small: true for the rebuilt one.
bool rebuild_or_notice();
// While the notice stands: no menu, no clock, no timer, and keys are kept.
bool terminal_too_small();
// Shows the notice (the grid without a cursor).
void present_notice();
// Keys typed while the notice stood come first, in order.
bool key_waiting();
platform::Key next_key();

// Nothing held, no notice.
void reset_rebuild();

// Draws everything again at the grid's size: the background, the clock as it is now (the
// timer is not counted), and every open level re-placed and drawn over it.
void rebuild_screen();

}  // namespace interaction
