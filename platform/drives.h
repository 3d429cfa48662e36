// Drives as the disk checks see them: 0 the current directory's file system, 3 (C:) the root
// file system, 1 and 2 (A:, B:) the floppy drives /dev/fd0 and /dev/fd1 while mounted; every
// other letter cannot be read. Free space is counted in 64 bits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

std::optional<uint64_t> drive_free_space(uint8_t drive);
// Where `device` is mounted according to a /proc/mounts text (the last mount wins).
std::optional<std::string> mount_point_of(std::string_view device, std::string_view mounts);
// The number of fd block devices present.
uint8_t count_floppies();

}  // namespace platform
