// The error box: two lines between "Error - Error - Error - Error" and "Press any key to
// continue.", shown, waited on and closed. The one thing below interaction/ that waits for the
// user: the menu lookup of script/ shows it for a label that names no menu.
#pragma once

#include <cstdint>
#include <string_view>

#include "interaction/event.h"

namespace interaction {

// The event that dismissed the box (IDLE, ESCAPE or JUMP). When it does not fit, the box
// saying so is shown instead; nothing when not even that one fits. With `hold_ms`, the box
// first stays that long without its last line, and keys typed meanwhile are dropped.
Outcome show_error_box(std::string_view first, std::string_view second, uint32_t hold_ms = 0);

}  // namespace interaction
