// (Being built.)
#include "interaction/events.h"

namespace interaction {

EventState events;
void reset_events() { events = EventState{}; }
void wait_event() {}
void wait_dismiss() {}
uint8_t run_modal_menu(script::Menu*) { return 0; }
void read_key() {}
void handle_character(uint8_t) {}
void poll_mouse() {}
uint8_t window_at(uint8_t, uint8_t) { return 0; }
void highlight_label(uint8_t) {}
void clear_label_highlight() {}

}  // namespace interaction
