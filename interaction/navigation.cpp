// (Being built.)
#include "interaction/navigation.h"

namespace interaction {

script::MenuItem* find_line(uint8_t) { return nullptr; }
script::MenuItem* first_option() { return nullptr; }
script::MenuItem* last_option() { return nullptr; }
script::MenuItem* previous_option() { return nullptr; }
script::MenuItem* next_option() { return nullptr; }

}  // namespace interaction
