// Navigation in script::loader.current_menu from current_item. Dividers are never given.
#pragma once

#include <cstdint>

#include "script/records.h"

namespace interaction {

script::MenuItem* find_line(uint8_t number);
script::MenuItem* first_option();
script::MenuItem* last_option();
script::MenuItem* previous_option();
script::MenuItem* next_option();

// Moves the highlight for UP, DOWN, FIRST, LAST and GOTO_ITEM (with its line number); false,
// and nothing moved, for every other state.
bool move_by_state(uint16_t state, uint8_t state_arg);

}  // namespace interaction
