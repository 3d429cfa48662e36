// The hand-off file and the reading of its resume record. (Being built.)
#include "app/handoff.h"

#include "app/fatal.h"

namespace app {

void resume_from_handoff_file() {}

HandoffFile compose_handoff_file() { return HandoffFile{}; }

void write_handoff_file() { end_program(0); }

}  // namespace app
