// What lies behind the menus: the backdrop (with its file), the header rows and the footer
// of function-key labels.
#pragma once

namespace screen {

void draw_backdrop();
void draw_header();
void draw_footer();

}  // namespace screen
