// "#space" and "#floppy": free space on a drive, and a formatted diskette found.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "interaction/event.h"

namespace commands {

// Free bytes of a drive (0 current, 1 A:, 2 B:, 3 C: …), or nothing when it cannot be read.
std::optional<uint64_t> free_space(uint8_t drive);
// The drive a "#space" line names (0 current, 1 A: …), or nothing when it has no drive of
// the form "D:" followed by a blank.
std::optional<uint8_t> space_drive(std::string_view text);
// "#space": nothing when the drive has the room (or cannot be read); else, after the error
// box, ESCAPE.
interaction::Outcome space_command(std::string_view text);
// "#floppy": the drive's name kept as the answer, or the option left (ESCAPE, or a hot key's
// JUMP).
interaction::Outcome floppy_command(std::string_view text);

}  // namespace commands
