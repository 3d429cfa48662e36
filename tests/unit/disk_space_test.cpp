// "#space D: AMOUNT": the syntax, the amount with ',' and '.', drives the test chooses, the
// error boxes, and large disks and amounts compared without wrapping round.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "commands/disk.h"
#include "platform/keys.h"
#include "support/prompts_fixture.h"

namespace {

namespace scan = platform::scan;

using corvalis_test::PromptsFixture;

struct SpaceCase {
    const char* line;
    uint8_t drive;     // the drive given free space (255: none)
    uint64_t free;
    const char* first;  // the error box's lines; nullptr: the check passes without a box
    const char* second;
};

class SpaceCommand : public PromptsFixture, public ::testing::WithParamInterface<SpaceCase> {};

TEST_P(SpaceCommand, PassesOrStopsWithItsBox) {
    const SpaceCase& c = GetParam();
    if (c.drive != 255) host.drives[c.drive] = c.free;
    open_option({c.line, "echo done"});
    host.then_type("\r");
    ended = commands::space_command(c.line);
    if (!c.first) {
        EXPECT_EQ(ended_state(), interaction::IDLE);
        EXPECT_EQ(host.idle_calls, 0);
        return;
    }
    ASSERT_EQ(host.idle_calls, 1);
    EXPECT_TRUE(corvalis_test::shows(host.last_frame(), c.first)) << c.first;
    EXPECT_TRUE(corvalis_test::shows(host.last_frame(), c.second)) << c.second;
    EXPECT_TRUE(corvalis_test::shows(host.last_frame(), "Error - Error - Error - Error"));
    EXPECT_EQ(ended_state(), interaction::ESCAPE);
    EXPECT_EQ(ended_arg(), 1);
    // The box is closed again: only the menu is open.
    EXPECT_EQ(screen::windows.level, 0);
    EXPECT_FALSE(corvalis_test::shows(corvalis_test::grid_rows(screen::video.grid), c.first));
}

constexpr uint64_t GB = 1000ull * 1000 * 1000;
const char* const kInvalid = "Invalid drive label.";
const char* const kUnable = "Unable to search drive.";

INSTANTIATE_TEST_SUITE_P(
    Cases, SpaceCommand,
    ::testing::Values(
        SpaceCase{"#space C: 500", 3, 500000, nullptr, nullptr},
        SpaceCase{"#space C: 500", 3, 499999, "This option requires 500 K bytes",
                  "of free disk space on drive C:."},
        SpaceCase{"#space c: 1,200", 3, 1200000, nullptr, nullptr},
        SpaceCase{"#space c: 1,200", 3, 1199999, "This option requires 1200 K bytes",
                  "of free disk space on drive C:."},
        SpaceCase{"#space C: 1.200", 3, 1199999, "This option requires 1200 K bytes",
                  "of free disk space on drive C:."},
        SpaceCase{"#space C: 1.2,0.0", 3, 1200000, nullptr, nullptr},
        SpaceCase{"#space a: 10", 1, 9999, "This option requires 10 K bytes",
                  "of free disk space on drive A:."},
        SpaceCase{"#space C: 500 K bytes", 3, 500000, nullptr, nullptr},
        SpaceCase{"#space C:   0500", 3, 499999, "This option requires 500 K bytes",
                  "of free disk space on drive C:."},
        // A word without digits asks for nothing.
        SpaceCase{"#space C: plenty", 3, 0, nullptr, nullptr},
        SpaceCase{"#space C: ", 3, 0, nullptr, nullptr},
        // A drive that cannot be read passes.
        SpaceCase{"#space D: 500", 255, 0, nullptr, nullptr},
        SpaceCase{"#space Q: 999999999", 3, 0, nullptr, nullptr},
        // The current drive: a character whose low five bits are 0.
        SpaceCase{"#space `: 2", 0, 1999, "This option requires 2 K bytes",
                  "of free disk space on drive @:."},
        // Syntax.
        SpaceCase{"#space C:500", 3, 10 * GB, kInvalid, kUnable},
        SpaceCase{"#space C 500", 3, 10 * GB, kInvalid, kUnable},
        SpaceCase{"#space C", 3, 10 * GB, kInvalid, kUnable},
        SpaceCase{"#space C:", 3, 10 * GB, kInvalid, kUnable},
        SpaceCase{"#space", 3, 10 * GB, kInvalid, kUnable},
        SpaceCase{"#space CC: 5", 3, 10 * GB, kInvalid, kUnable},
        // More than 4 GB against 5,000,000 K: 64 bits, no wrap-around at 2 to the 32nd.
        SpaceCase{"#space C: 5,000,000", 3, 4500 * 1000 * 1000ull,
                  "This option requires 5000000 K bytes", "of free disk space on drive C:."},
        SpaceCase{"#space C: 5,000,000", 3, 5 * GB, nullptr, nullptr},
        SpaceCase{"#space C: 5,000,000", 3, 6 * GB, nullptr, nullptr},
        SpaceCase{"#space C: 4294968", 3, 4294967295ull,
                  "This option requires 4294968 K bytes", "of free disk space on drive C:."},
        SpaceCase{"#space C: 99999999999999999999999", 3, std::numeric_limits<uint64_t>::max(),
                  "This option requires 99999999999999999999999 K bytes",
                  "of free disk space on drive C:."}));


class SpaceBox : public PromptsFixture {};

TEST_F(SpaceBox, HotKeyAtTheErrorBoxOnlyEndsTheOption) {
    define_function_key(5);
    host.drives[3] = 1;
    open_option({"#space C: 500"});
    host.then_press(scan::f(5));  // F5
    ended = commands::space_command("#space C: 500");
    EXPECT_EQ(host.idle_calls, 1);
    EXPECT_EQ(ended_state(), interaction::ESCAPE);
    EXPECT_EQ(ended_arg(), 1);
}

TEST_F(SpaceBox, ReplacedTextsAreNotFormats) {
    // Conversions beyond the first are shown as written; nothing is read from elsewhere.
    script::replace_message(script::Message::SPACE_REQUIRED, "Need 100% K: %s K (%d%%) %n %lu");
    script::replace_message(script::Message::SPACE_ON_DRIVE, "on %c: or %c:");
    host.drives[3] = 1;
    open_option({"#space C: 7"});
    host.then_type("\r");
    ended = commands::space_command("#space C: 7");
    EXPECT_TRUE(corvalis_test::shows(host.last_frame(), "Need 100% K: 7 K (%d%) %n %lu"));
    EXPECT_TRUE(corvalis_test::shows(host.last_frame(), "on C: or %c:"));
}

TEST_F(SpaceBox, FreeSpaceComesFromTheHost) {
    host.drives[3] = 7 * GB;
    EXPECT_EQ(commands::free_space(3), std::optional<uint64_t>(7 * GB));
    EXPECT_EQ(commands::free_space(4), std::nullopt);
}

}  // namespace
