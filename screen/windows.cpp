// (Being built.)
#include "screen/windows.h"

namespace screen {

WindowStack windows;
void reset_windows() { windows = WindowStack{}; }
int open_menu_window(script::Menu*) { return 0; }
void draw_menu_window(script::MenuItem*) {}
void move_highlight(script::MenuItem*) {}
void close_windows() {}
void pop_level() {}
std::vector<platform::Cell> save_cells() { return {}; }
void restore_cells(std::vector<platform::Cell>&) {}
void draw_shadow() {}
void remove_shadow() {}
void allocate_shadow_cells() {}

}  // namespace screen
