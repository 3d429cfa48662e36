// What the event wait gives and how a step of an option ends: a state code with one byte of
// detail, as a value that travels from the wait to whoever acts on it.
#pragma once

#include <cstdint>
#include <optional>

namespace interaction {

enum StateCode : uint16_t {
    IDLE = 0,
    UP = 1,
    DOWN = 2,
    FIRST = 3,
    LAST = 4,
    GOTO_ITEM = 5,  // arg: the line number
    BACK = 6,       // arg: 1
    ESCAPE = 7,     // arg: the windows to close
    KEY = 8,        // arg: the character (0 for a function key without an option, or a
                    // character code page 437 does not have); text: the character typed
    CLICK = 9,
    CHOOSE = 10,
    JUMP = 11,  // arg: the key slot to run
};

struct Event {
    uint16_t state = IDLE;
    uint8_t arg = 0;
    char32_t text = 0;  // KEY in a prompt: the character typed, whatever it is
    bool operator==(const Event&) const = default;
};

constexpr Event escape(uint8_t levels = 1) { return Event{ESCAPE, levels}; }
constexpr Event jump(uint8_t slot) { return Event{JUMP, slot}; }

// How a command of an option, or a box that waited, ended: nothing when it waited for nothing
// (the option goes on as before), or the event it ended with. IDLE goes on; CHOOSE (a prompt
// confirmed) goes on, and runs the option again when nothing after it says otherwise; ESCAPE
// and JUMP end the option, leaving `arg` windows or running key slot `arg` next.
using Outcome = std::optional<Event>;

}  // namespace interaction
