// "#ask" with choice lines: the list built from the quoted lines after it, pickable lines
// and shown-only ones, the value after the line's first '=', and the ways out.
#include <gtest/gtest.h>

#include "commands/prompts.h"
#include "platform/keys.h"
#include "support/prompts_fixture.h"

namespace {

namespace scan = platform::scan;

using corvalis_test::PromptsFixture;
using corvalis_test::shows;

// ask_command does not return until the list has closed, so a test queues its keys before calling
// ask() and afterwards reads the outcome from the ended state and the first answer entry.
class AskChoice : public PromptsFixture {
protected:
    void ask(const std::vector<std::string>& lines) {
        open_option(lines);
        ended = commands::ask_command(run);
    }
    const script::Answer& answer() const { return script::answers.entries[0]; }
};

struct ChoiceCase {
    const char* name;
    std::vector<std::string> lines;  // the "#ask" line, its choice lines, what follows
    std::string keys;                // typed before Enter ('d' is Down, 'u' Up)
    const char* expected;
};

class ChoicePick : public AskChoice, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ChoicePick, GivesTheValue) {
    const ChoiceCase& c = GetParam();
    host.then([keys = c.keys](corvalis_test::RecordingHost& h) {
        for (char k : keys) {
            if (k == 'd') h.press(scan::down);
            else if (k == 'u') h.press(scan::up);
            else h.key(uint8_t(k));
        }
        h.key('\r');
    });
    ask(c.lines);
    EXPECT_EQ(ended_state(), interaction::CHOOSE) << c.name;
    ASSERT_EQ(script::answers.answer_count, 1);
    EXPECT_EQ(answer().answer, c.expected) << c.name;
    // A picked value is the script's own text, so it is not marked as typed.
    EXPECT_FALSE(answer().typed);
    EXPECT_EQ(screen::windows.level, 0);
}

// The echo line is not quoted and so closes the list after two choices.
const std::vector<std::string> kDrives = {"#ask DRV,Pick a drive", "\"Drive A\"=A:",
                                          "\"Drive B\"=B:", "echo %DRV%"};

// From the first line, two Downs pass B and wrap to A, and Up wraps to B. A line without '='
// cannot be picked: Down from One goes past "-- more --" to Two, and a first line of that kind
// leaves the highlight on One. The split is at the first '=' even inside the quotes, so "x=y"=z
// gives y"=z.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChoicePick,
    ::testing::Values(
        ChoiceCase{"first", kDrives, "", "A:"},
        ChoiceCase{"second", kDrives, "d", "B:"},
        ChoiceCase{"wraps", kDrives, "dd", "A:"},
        ChoiceCase{"up wraps", kDrives, "u", "B:"},
        ChoiceCase{"shown-only line passed over",
                   {"#ask N,Number", "\"One\"=1", "\"-- more --\"", "\"Two\" = 2", "echo"},
                   "d",
                   "2"},
        ChoiceCase{"shown-only first line",
                   {"#ask N,Number", "\"Pick one:\"", "\"One\"=1", "\"Two\"=2"},
                   "",
                   "1"},
        ChoiceCase{"x=y", {"#ask V,Value", "\"x=y\"=z"}, "", "y\"=z"},
        ChoiceCase{"blanks after '=' skipped", {"#ask V,Value", "\"a\"=   spaced value"}, "",
                   "spaced value"},
        ChoiceCase{"references not replaced", {"#ask V,Value", "\"Home\"=%HOME%"}, "",
                   "%HOME%"},
        ChoiceCase{"letter navigation", {"#ask V,Value", "\"Apple\"=a", "\"Banana\"=b"}, "b",
                   "b"}));

TEST_F(AskChoice, ShowsTitleAndLines) {
    host.then_type("\r");
    ask({"#ask N,Number", "\"One\"=1", "\"-- more --\"", "\"Two\"=2"});
    const auto& f = host.frames.front();
    EXPECT_TRUE(shows(f, "Number"));
    EXPECT_TRUE(shows(f, " One "));
    EXPECT_TRUE(shows(f, "-- more --"));
    EXPECT_TRUE(shows(f, " Two "));
}

TEST_F(AskChoice, PlacedAtTheDefaultPlacement) {
    script::settings.default_column = 5;
    script::settings.default_row = 4;
    host.then_type("\r");
    ask(kDrives);
    // Frames are indexed by row, then column. 0xC9 is the double-line top left corner in code page
    // 437, and the cast keeps a signed char from comparing as a negative number.
    EXPECT_EQ(uint8_t(host.frames.front()[4][5]), 0xC9);
}

TEST_F(AskChoice, FieldsOverrideThePlacement) {
    host.then_type("\r");
    // The column comes before the row in the script, so 20,10 puts the corner at [10][20].
    ask({"#ask DRV,Pick,20,10,4", "\"Drive A\"=A:"});
    EXPECT_EQ(uint8_t(host.frames.front()[10][20]), 0xC9);
}

TEST_F(AskChoice, EscapeKeepsTheToken) {
    host.then_type("\x1b");
    ask(kDrives);
    EXPECT_EQ(ended_state(), interaction::ESCAPE);
    EXPECT_EQ(answer().answer, "%DRV%");
    EXPECT_EQ(screen::windows.level, 0);
}

TEST_F(AskChoice, NoPickableLineShowsTheErrorAndStops) {
    host.then_type("\r");
    // Neither line has an '=', so nothing can be picked. The queued Enter dismisses the error box,
    // and the option stops as after Escape, with the token kept.
    ask({"#ask N,Number", "\"One\"", "\"Two\""});
    EXPECT_TRUE(host.ever_showed("The menu has no choosable options."));
    EXPECT_EQ(ended_state(), interaction::ESCAPE);
    EXPECT_EQ(answer().answer, "%N%");
}

TEST_F(AskChoice, QuotedLinesEndAtTheFirstOtherLine) {
    // Two Downs come back to One in a list of two. Had Three been taken in from beyond the echo
    // line, they would have reached it and given 3.
    host.then([](corvalis_test::RecordingHost& h) {
        h.press(scan::down);
        h.press(scan::down);
        h.key('\r');
    });
    ask({"#ask N,Number", "\"One\"=1", "\"Two\"=2", "echo", "\"Three\"=3"});
    EXPECT_FALSE(shows(host.frames.front(), "Three"));
    EXPECT_EQ(answer().answer, "1");
}

}  // namespace
