// "#floppy NAME": the request box, the search over A: and B:, the answer, the error when no
// diskette is found, and Escape or a hot key at either box.
#include <gtest/gtest.h>

#include "commands/disk.h"
#include "platform/keys.h"
#include "support/prompts_fixture.h"

namespace {

namespace scan = platform::scan;

using corvalis_test::PromptsFixture;
using corvalis_test::shows;

// One row of the search table. The first three fields set up the fake host and the last two say
// what must come out. Drives are numbered from 1 for A:, so {2} puts a diskette in B: only. A null
// token selects the failure checks, and answer is then never read.
struct FloppyCase {
    const char* line;
    uint8_t floppies;
    std::vector<uint8_t> readable;  // drives with a formatted diskette (or C: and the like)
    const char* token;              // the answer's token; nullptr: none stored
    const char* answer;
};

class FloppyCommand : public PromptsFixture, public ::testing::WithParamInterface<FloppyCase> {};

// Calls the command directly, with its keys queued beforehand, then checks the one request box
// both outcomes share before splitting on whether a drive should be found.
TEST_P(FloppyCommand, FindsTheDriveOrSaysNone) {
    const FloppyCase& c = GetParam();
    host.floppies = c.floppies;
    for (uint8_t d : c.readable) host.drives[d] = 1440000;
    open_option({c.line});
    host.then_type(" ");   // ready at the request box
    // Stays unused when a drive is found. The idle_calls checks below tell the cases apart: one
    // wait means only the request box, two mean the error box came as well.
    host.then_type("\r");  // the error box, if any
    ended = commands::floppy_command(c.line);

    ASSERT_GE(host.frames.size(), 1u);
    const auto& request = host.frames.front();
    EXPECT_TRUE(shows(request, "This Application Requires a User's Diskette."));
    EXPECT_TRUE(shows(request, "** Please Insert a Formatted Diskette. **"));
    EXPECT_TRUE(shows(request, "Press Any Key When Ready,"));
    EXPECT_TRUE(shows(request, "or Escape to Exit."));
    // Holds for both outcomes: whichever boxes were opened, only the menu's window is left.
    EXPECT_EQ(screen::windows.level, 0);
    if (c.token) {
        EXPECT_EQ(host.idle_calls, 1);
        EXPECT_EQ(ended_state(), interaction::IDLE);
        ASSERT_EQ(script::answers.answer_count, 1);
        EXPECT_EQ(script::answers.entries[0].token, c.token);
        EXPECT_EQ(script::answers.entries[0].answer, c.answer);
        // The drive came from the search, so the key pressed at the request box must not mark the
        // answer as typed.
        EXPECT_FALSE(script::answers.entries[0].typed);
    } else {
        EXPECT_EQ(host.idle_calls, 2);
        EXPECT_TRUE(shows(host.last_frame(), "No Formated Floppy Diskette Was Found."));
        EXPECT_TRUE(shows(host.last_frame(), "Action Aborted."));
        EXPECT_EQ(ended_state(), interaction::ESCAPE);
        EXPECT_EQ(ended_arg(), 1);
        EXPECT_EQ(script::answers.answer_count, 0);
    }
}

// The name starts after any blanks, ends at a blank or comma and keeps its letter case: "#floppy
// disk,more" stores %disk%. With both drives readable A: wins, and a readable A: still counts for
// nothing when the host reports 0 floppy drives.
INSTANTIATE_TEST_SUITE_P(
    Cases, FloppyCommand,
    ::testing::Values(FloppyCase{"#floppy DISK", 1, {1}, "%DISK%", "A:"},
                      FloppyCase{"#floppy DISK", 2, {2}, "%DISK%", "B:"},
                      FloppyCase{"#floppy DISK", 2, {1, 2}, "%DISK%", "A:"},
                      FloppyCase{"#floppy disk,more", 2, {2}, "%disk%", "B:"},
                      FloppyCase{"#floppy   D2 rest", 1, {1}, "%D2%", "A:"},
                      FloppyCase{"#floppy ", 1, {1}, "%%", "A:"},
                      // No floppy drive at all, or none holding a diskette.
                      FloppyCase{"#floppy DISK", 0, {}, nullptr, nullptr},
                      FloppyCase{"#floppy DISK", 0, {1}, nullptr, nullptr},
                      FloppyCase{"#floppy DISK", 2, {}, nullptr, nullptr},
                      // One drive: B: is not looked at.
                      FloppyCase{"#floppy DISK", 1, {2}, nullptr, nullptr},
                      // More fd devices than A: and B: never reach C:.
                      FloppyCase{"#floppy DISK", 4, {3, 4}, nullptr, nullptr}));

class FloppyBoxes : public PromptsFixture {};

TEST_F(FloppyBoxes, LookingBoxShownWhileSearching) {
    host.floppies = 1;
    host.drives[1] = 1;
    open_option({"#floppy DISK"});
    host.then_type("x");
    ended = commands::floppy_command("#floppy DISK");
    // This box waits for no key and is gone when the command returns, so the test asks what was
    // shown at any time, then checks that the live screen no longer has it.
    EXPECT_TRUE(host.ever_showed("Looking for a Formatted Diskette."));
    EXPECT_TRUE(host.ever_showed("Please wait."));
    EXPECT_FALSE(shows(corvalis_test::grid_rows(screen::video.grid), "Please wait."));
}

// A: holds a diskette here, so a search would have succeeded; the missing answer shows that Escape
// stops the command before it looks.
TEST_F(FloppyBoxes, EscapeAtTheRequestEndsWithNoFurtherBox) {
    host.floppies = 1;
    host.drives[1] = 1;
    open_option({"#floppy DISK"});
    host.then_type("\x1b");
    ended = commands::floppy_command("#floppy DISK");
    EXPECT_EQ(ended_state(), interaction::ESCAPE);
    EXPECT_EQ(host.idle_calls, 1);
    EXPECT_FALSE(host.ever_showed("Looking for a Formatted Diskette."));
    EXPECT_EQ(script::answers.answer_count, 0);
    EXPECT_EQ(screen::windows.level, 0);
}

TEST_F(FloppyBoxes, HotKeyAtTheRequestIsFollowed) {
    define_function_key(2);
    host.floppies = 1;
    host.drives[1] = 1;
    open_option({"#floppy DISK"});
    host.then_press(scan::f(2));  // F2
    ended = commands::floppy_command("#floppy DISK");
    EXPECT_EQ(ended_state(), interaction::JUMP);
    EXPECT_EQ(ended_arg(), 2);
    EXPECT_EQ(script::answers.answer_count, 0);
}

// With no drives the error box is certain to follow the request. A hot key there gives JUMP with
// the key's number, whereas the error box of space_command turns the same kind of key into ESCAPE.
TEST_F(FloppyBoxes, HotKeyAtTheErrorBoxIsFollowed) {
    define_function_key(2);
    host.floppies = 0;
    open_option({"#floppy DISK"});
    host.then_type("\r");
    host.then_press(scan::f(2));
    ended = commands::floppy_command("#floppy DISK");
    EXPECT_EQ(ended_state(), interaction::JUMP);
    EXPECT_EQ(ended_arg(), 2);
}

TEST_F(FloppyBoxes, BoxesTakeThePaletteOfTheTopMenu) {
    host.floppies = 1;
    host.drives[1] = 1;
    open_option({"#floppy DISK"}, 5);
    uint8_t frame_attr = 0;
    // Runs while the request box waits for a key, the moment its frame can be read from the live
    // grid. Zero means no corner found yet; it also ends the outer loop, since the break leaves
    // only the inner one.
    host.then([&](corvalis_test::RecordingHost& h) {
        // Find the request box's top-left corner and read its frame attribute.
        for (uint8_t r = 0; r <= screen::video.last_row && !frame_attr; ++r)
            for (uint8_t col = 0; col < screen::video.screen_columns; ++col)
                if (screen::video.grid.at(col, r).ch == U'┌' && r > 2) {
                    frame_attr = screen::video.grid.at(col, r).attr;
                    break;
                }
        // Answers the request box, so that the command can go on and return.
        h.type(" ");
    });
    ended = commands::floppy_command("#floppy DISK");
    EXPECT_EQ(frame_attr, script::palette_attribute(5, 4));
}

}  // namespace
