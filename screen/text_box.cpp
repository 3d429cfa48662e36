// (Being built.)
#include "screen/text_box.h"

namespace screen {

bool open_text_box(const std::vector<std::string>&, uint8_t, uint8_t, uint8_t) { return false; }
void show_error_box(const std::string&, const std::string&) {}
void draw_display_boxes() {}

}  // namespace screen
