// (Being built.)
#include "platform/drives.h"

namespace platform {

std::optional<uint64_t> drive_free_space(uint8_t) { return std::nullopt; }
uint8_t count_floppies() { return 0; }

}  // namespace platform
