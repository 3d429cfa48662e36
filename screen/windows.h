// The window stack: menu windows opened on top of each other, each saving the cells under
// it; drawing a menu active or inactive, the highlight bar, the one-cell shadow, closing.
// Text boxes use the same stack (text_box.h).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "script/records.h"

namespace screen {

// How the option at a level was chosen, as the hand-off record keeps it: in the menu, or run
// through key slot s (slot 0 the timer, 1-10 the function keys, from 11 the key definitions).
constexpr uint16_t chosen_in_menu = 10;
constexpr uint16_t chosen_by_slot(uint8_t slot) { return uint16_t(11 + slot); }

struct WindowLevel {
    script::Menu* menu = nullptr;       // not set for a text box
    script::MenuItem* item = nullptr;   // the line current at this level
    std::vector<platform::Cell> saved_cells;  // cells under the window; none for level 0
    uint8_t left = 0, right = 0, width = 0;
    uint8_t top = 0, bottom = 0, height = 0;
    uint16_t choice_code = chosen_in_menu;
};

// The geometry of the top window (with script::loader's current_menu and current_item, the
// working copy that drawing, highlighting and the mouse tests use).
struct Geometry {
    uint8_t left = 0, right = 0, width = 0;
    uint8_t top = 0, bottom = 0, height = 0;
};

constexpr int window_levels = 11;
constexpr uint8_t no_window = 255;

struct WindowStack {
    std::array<WindowLevel, window_levels> levels;
    uint8_t level = no_window;
    Geometry current_window;
    bool shadow_active = false;
    // Attributes the shadow covered: k (1 … width + 1) the row below, screen_columns + k
    // (1 … height) the column to the right.
    std::vector<uint8_t> shadow_cells;
    // Whether a shadow is on the screen now, and the window it was drawn for, so that it is
    // removed exactly once and from the cells it covered.
    bool shadow_drawn = false;
    Geometry shadow_window;
    // Where the display boxes stand: part of the background, above the header, and on no
    // level of the stack.
    std::vector<Geometry> background_boxes;
};
extern WindowStack windows;
void reset_windows();

// The size of a menu's window: its lines + 3 rows, its widest text + 3 columns (+ 6 for a
// numbered option with quick-select on).
struct MenuSize {
    int width = 0;
    int height = 0;
};
MenuSize menu_size(const script::Menu& menu, bool quickselect);
// Whether a window of that size fits on a screen of `columns` x (`last_row` + 1) between the
// header and the footer.
bool menu_fits(MenuSize size, int columns, int last_row);
// The menu's first line that can be chosen, or nullptr.
script::MenuItem* first_option_of(const script::Menu& menu);

// Sizes, places and saves a menu window as the new top level; 1 opened, 0 not (after its
// error box). The caller then draws it.
int open_menu_window(script::Menu* menu);
// Draws the top window: active with nullptr, inactive with that line marked.
void draw_menu_window(script::MenuItem* line);
void move_highlight(script::MenuItem* line);
// Closes one window, or state_arg windows when the state is ESCAPE.
void close_windows();
void pop_level();
std::vector<platform::Cell> save_cells();
void restore_cells(std::vector<platform::Cell>& buffer);
// The shadow of current_window (attributes only); removing puts back what it covered.
void draw_shadow();
void remove_shadow();
// Writes a cell of the background behind the windows (the header's clock): on the screen
// where nothing covers it; where a window or box does, into the saved cells of the lowest
// one, so that it shows when that one closes; under a display box not at all. Under the
// shadow only the character changes now, the attribute when the shadow goes.
void put_background_cell(uint8_t column, uint8_t row, uint8_t ch, uint8_t attr);
// Allocates shadow_cells for the screen size.
void allocate_shadow_cells();

}  // namespace screen
