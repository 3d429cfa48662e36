// What lies behind the menus: the backdrop (with its file), the header rows and the footer
// of function-key labels, with the label under the pointer lit.
#pragma once

#include <cstdint>

namespace screen {

struct Footer {
    uint8_t hot_label = 0;  // the function key whose label is lit; 0 none
};
extern Footer footer;
void reset_footer();

void draw_backdrop();
void draw_header();
void draw_footer();

// The function key (1-10) whose footer label takes in the column; 0 past the last label.
uint8_t label_at(uint8_t column);
// Lights that key's label, putting out the one lit before; 0 puts it out.
void light_label(uint8_t key);
void clear_label_highlight();

}  // namespace screen
