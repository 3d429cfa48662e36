// interaction/ is the user at the menus: the event wait and its events, navigation, the
// windows that wait (interaction/boxes.h), the clock, timer and saver, and the screen rebuilt
// from the window stack. It uses screen/, script/ and platform/.
//
// The event wait and what it turns keys and mouse actions into: an Event, a state code with
// one byte of detail, given back to the caller. Also the hit tests against windows and footer
// labels, and the waits that dismiss a box or let input pass unseen.
#pragma once

#include <cstdint>

#include "interaction/event.h"
#include "platform/platform.h"
#include "script/records.h"

namespace interaction {

// What the wait keeps between events.
struct EventState {
    platform::Pointer last_pointer;  // as seen by the last poll that found a change
    uint32_t drawn_seen = 0;         // the windows drawn active when the pointer was last seen
};
extern EventState events;
void reset_events();

// Who reads the keys: the menus, or a prompt's typing (where letters are text, and no key
// definition takes them).
enum class Input : uint8_t { MENU, TEXT };

// Polls the mouse, the clock and the keyboard, showing what was drawn and sleeping while
// nothing comes, until an event: the event.
Event wait_event(Input input = Input::MENU);
// Waits until a box is dismissed: ESCAPE and JUMP as they came, every other key or click IDLE.
Event wait_dismiss();
// Shows what was drawn and lets `ms` milliseconds pass, dropping every key and mouse report
// that comes meanwhile; nothing else is looked at (no clock, no timer).
void hold_input(uint32_t ms);

// One key read and turned into its event (IDLE when it means nothing here).
Event read_key(Input input = Input::MENU);
// A typed character in the top menu: DOWN for a blank, GOTO_ITEM to the next option it
// begins, CHOOSE (the option highlighted) for a quick-select character; KEY as it came when
// it claims nothing.
Event handle_character(uint8_t c);
// One look at the pointer: the event it makes (IDLE when nothing changed).
Event poll_mouse();
// The window under a cell, counted down from the top (1 the one below it); 0 none.
uint8_t window_at(uint8_t column, uint8_t row);

}  // namespace interaction
