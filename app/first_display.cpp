// The first display: background, first menu, the resumed menus. (Being built.)
#include "app/fatal.h"
#include "app/handoff.h"

namespace app {

void start_menus() { fatal_error(5); }

}  // namespace app
