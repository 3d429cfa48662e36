// The clock on the header, the idle timer and the screen saver.
#pragma once

#include <cstdint>
#include <string>

namespace interaction {

struct ClockState {
    uint8_t last_minute = 61;  // 61 forces the next update
    uint16_t saver_ticks = 0;  // passes of the saver loop; never reset
};
extern ClockState clock;
void reset_clock();

// Once a minute: the clock text, the timer count, the clock or the saver screen drawn.
void update_clock();
// The clock text for a time, from the format of message 58.
std::string format_clock(uint8_t hour, uint8_t minute, uint8_t weekday, uint8_t day,
                         uint8_t month);
// The saver loop and the rebuild of the screen after it.
void run_saver();

}  // namespace interaction
