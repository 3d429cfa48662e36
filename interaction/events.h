// The event wait and what it turns keys and mouse actions into: a state code in
// events.state with one byte of detail in events.state_arg. Also the modal menus, the
// hit tests against windows and footer labels.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "script/records.h"

namespace interaction {

enum StateCode : uint16_t {
    IDLE = 0,
    UP = 1,
    DOWN = 2,
    FIRST = 3,
    LAST = 4,
    GOTO_ITEM = 5,
    BACK = 6,
    ESCAPE = 7,
    KEY = 8,
    CLICK = 9,
    CHOOSE = 10,
    JUMP = 11,
};

struct EventState {
    uint16_t state = IDLE;
    uint8_t state_arg = 0;
    uint8_t hot_label = 0;          // function key whose footer label is lit; 0 none
    platform::Pointer last_pointer; // as seen by the last poll that found a change
    bool text_entry_active = false; // a prompt reads typed text
};
extern EventState events;
void reset_events();

void wait_event();
void wait_dismiss();
// Shows what was drawn and lets `ms` milliseconds pass, dropping every key and mouse report
// that comes meanwhile; nothing else is looked at (no clock, no timer).
void hold_input(uint32_t ms);
// Shows the menu, lets the user pick, closes it; the number of the line current at the end.
uint8_t run_modal_menu(script::Menu* menu);
void read_key();
void handle_character(uint8_t c);
void poll_mouse();
uint8_t window_at(uint8_t column, uint8_t row);
void highlight_label(uint8_t column);
void clear_label_highlight();

}  // namespace interaction
