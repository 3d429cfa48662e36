// (Being built.)
#include "screen/background.h"

namespace screen {

void draw_backdrop() {}
void draw_header() {}
void draw_footer() {}

}  // namespace screen
