// The clock on the header, the idle timer and the screen saver.
#pragma once

#include <cstdint>
#include <string>

#include "interaction/event.h"

namespace interaction {

struct ClockState {
    uint8_t last_minute = 61;  // 61 forces the next update
    // Passes of the saver loop, counted as one a second of the time it has run; never reset.
    uint16_t saver_ticks = 0;
    // The saver screen is drawn only while the saver loop runs: a timer option runs on the
    // normal screen.
    bool saver_running = false;
    // The widest clock text written since the header was drawn, so that the cleared field
    // wipes out all of it.
    uint8_t clock_width = 0;
};
extern ClockState clock;
void reset_clock();

// Once a minute: the clock text, the timer count, the clock or the saver screen drawn. JUMP to
// the timer's slot 0 when the timer runs out now, IDLE otherwise.
Event update_clock();
// The clock text for a time, from the format of message 58.
std::string format_clock(uint8_t hour, uint8_t minute, uint8_t weekday, uint8_t day,
                         uint8_t month);
// What lies behind the menus: the backdrop, the header with the clock written into it (the
// clock's first look after a start or the saver), the footer and the script's display boxes.
void draw_background();
// The background drawn again over the whole screen (a rebuild): as draw_background, but the
// clock shows the time now without counting the timer, and a display box that does not fit
// is passed over.
void redraw_background();
// The saver's screen again (a new size while the saver runs).
void redraw_saver();
// The saver loop and the rebuild of the screen after it.
void run_saver();

// How long the event wait may sleep before the screen can change: until just past the next
// minute boundary of the wall clock while the clock is shown or a timer is set (so a clock
// step or a suspend is caught up with within a minute), and -1, input alone, otherwise.
int clock_wait_ms();
// Past the boundary by this much, so that a wall clock slewed faster than the wait's own
// clock is still on the new minute when the wait ends.
constexpr int minute_margin_ms = 50;
// The saver's text is placed by its passes counted one a second (as a loop polling once a
// second would count them) from the time it has run; it sleeps to the minute in between.
constexpr int saver_step_ms = 1000;

}  // namespace interaction
