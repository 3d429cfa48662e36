// The drives of the real host: mounts read from a /proc/mounts text, the current directory
// and the root file system readable, letters without a counterpart unreadable.
#include <gtest/gtest.h>

#include "platform/drives.h"

namespace {

struct MountCase {
    const char* device;
    const char* mounts;
    const char* expected;  // nullptr: not mounted
};

class MountPoint : public ::testing::TestWithParam<MountCase> {};

TEST_P(MountPoint, FoundFromMountsText) {
    const MountCase& c = GetParam();
    const auto point = platform::mount_point_of(c.device, c.mounts);
    if (c.expected) {
        ASSERT_TRUE(point.has_value());
        EXPECT_EQ(*point, c.expected);
    } else {
        EXPECT_FALSE(point.has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MountPoint,
    ::testing::Values(
        MountCase{"/dev/fd0", "/dev/sda1 / ext4 rw 0 0\n/dev/fd0 /media/floppy vfat rw 0 0\n",
                  "/media/floppy"},
        MountCase{"/dev/fd1", "/dev/fd0 /media/floppy vfat rw 0 0\n", nullptr},
        MountCase{"/dev/fd0", "", nullptr},
        // A device name that only begins like it is another device.
        MountCase{"/dev/fd0", "/dev/fd01 /mnt vfat rw 0 0\n", nullptr},
        // Blanks in the mount point are written as \040.
        MountCase{"/dev/fd0", "/dev/fd0 /media/my\\040disk vfat rw 0 0", "/media/my disk"},
        // Mounted twice: the later mount hides the earlier one.
        MountCase{"/dev/fd1", "/dev/fd1 /a vfat rw 0 0\n/dev/fd1 /b vfat rw 0 0\n", "/b"},
        MountCase{"/dev/fd0", "garbage\n\n/dev/fd0\n/dev/fd0 /ok x y 0 0\n", "/ok"}));

TEST(Drives, CurrentDirectoryAndRootAreReadable) {
    EXPECT_TRUE(platform::drive_free_space(0).has_value());
    EXPECT_TRUE(platform::drive_free_space(3).has_value());
}

TEST(Drives, OtherLettersCannotBeRead) {
    for (uint8_t drive : {4, 5, 12, 26, 27, 31})
        EXPECT_FALSE(platform::drive_free_space(drive).has_value()) << int(drive);
}

}  // namespace
