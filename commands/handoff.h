// The hand-off file an option ends with: its first line with the resume record (where in the
// menus the user was), for a kiosk a line that says so, then the option's command lines from
// the first ordinary command on with the answers filled in. `corva` runs it and starts the
// menu again, which reads the record back (app/handoff.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "interaction/event.h"
#include "script/records.h"

namespace commands {

constexpr std::string_view first_line = "@REM   Temporary file for Corvalis :";
// The second line of a kiosk's hand-off file (#kiosk): corva puts its kiosk in place before
// the first command. A comment, so that any other shell that runs the file passes over it.
// Only this line is looked at, and a typed answer never starts one there: its definition
// begins with its variable's name.
constexpr std::string_view kiosk_line = "# corva kiosk";
// The resume record writes each number as the character that many places after '@', and a
// choice code above this one is not the program's: the line end after the record reads so.
constexpr uint8_t record_offset = 64;
constexpr uint8_t highest_choice_code = 41;
// A byte the record may not hold: the shell would read a line end as the end of the first
// line and run the rest, and no other control byte belongs in a line of text.
constexpr bool control_byte(uint8_t b) { return b < 0x20 || b == 0x7F; }

// Writes the hand-off file of the option's lines from `from` on and ends the program (code 0
// or 2). When a typed answer stands where it cannot be written safely, it shows the error box
// "Illegal or Missing Value." instead, hands nothing off and returns how the option ends
// (ESCAPE, or the JUMP that dismissed the box).
interaction::Outcome write_handoff_file(const script::CommandLine* from);

// The bytes of the hand-off file for the current option, and the exit code it ends with
// (0, or 2 when an "#exit" line ended it). write_handoff_file writes them. `refused`: a typed
// answer stood where it cannot be written safely; there are no bytes.
struct HandoffFile {
    std::string bytes;
    int exit_code = 0;
    bool refused = false;
};
HandoffFile compose_handoff_file(const script::CommandLine* from);

}  // namespace commands
