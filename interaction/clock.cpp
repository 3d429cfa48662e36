// (Being built.)
#include "interaction/clock.h"

namespace interaction {

ClockState clock;
void reset_clock() { clock = ClockState{}; }
void update_clock() {}
std::string format_clock(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) { return {}; }
void run_saver() {}

}  // namespace interaction
