// The first display with the resume, and the hand-off file. (Being built.)
#include "app/handoff.h"

#include "app/fatal.h"

namespace app {

void start_menus() { fatal_error(5); }

HandoffFile compose_handoff_file() { return HandoffFile{}; }

void write_handoff_file() { end_program(0); }

}  // namespace app
