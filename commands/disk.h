// "#space" and "#floppy": free space on a drive, and a formatted diskette found.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace commands {

// Free bytes of a drive (0 current, 1 A:, 2 B:, 3 C: …), or nothing when it cannot be read.
std::optional<uint64_t> free_space(uint8_t drive);
// The drive a "#space" line names (0 current, 1 A: …), or nothing when it has no drive of
// the form "D:" followed by a blank.
std::optional<uint8_t> space_drive(std::string_view text);
void space_command(std::string_view text);
void floppy_command(std::string_view text);

}  // namespace commands
