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

}  // namespace interaction
