// (Being built.)
#include "commands/disk.h"

namespace commands {

std::optional<uint64_t> free_space(uint8_t) { return std::nullopt; }
void space_command(std::string_view) {}
void floppy_command(std::string_view) {}

}  // namespace commands
