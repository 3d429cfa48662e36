// Navigation in the top window's menu from its highlighted line. Dividers are never given.
#pragma once

#include <cstdint>

#include "interaction/event.h"
#include "script/records.h"

namespace interaction {

script::MenuItem* find_line(uint8_t number);
script::MenuItem* first_option();
script::MenuItem* last_option();
script::MenuItem* previous_option();
script::MenuItem* next_option();

// Moves the highlight for UP, DOWN, FIRST, LAST and GOTO_ITEM (with its line number); false,
// and nothing moved, for every other event.
bool move_by_event(Event e);

}  // namespace interaction
