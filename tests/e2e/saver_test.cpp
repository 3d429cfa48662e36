// The clock, the idle timer and the screen saver in a real terminal, with the program's clock
// set by libfaketime (for the saver run fast: a minute passes in two seconds): the faked time
// in the header, the clock turning at the minute, the saver after the timer, and the menu
// back on a key that does nothing else.
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "tests/e2e/program_fixture.h"

namespace e2e {
namespace {

// Where the build found it; empty when it did not.
const char* const faketime_library = CORVALIS_FAKETIME_LIBRARY;

class SaverTest : public ProgramTest {
protected:
    void SetUp() override {
        if (!*faketime_library || !std::filesystem::exists(faketime_library))
            GTEST_SKIP() << "libfaketime is not installed";
    }
    std::map<std::string, std::string> fast_clock() const {
        // Thursday, 1 January 2026, 10:00, thirty times as fast as real time.
        return {{"LD_PRELOAD", faketime_library}, {"FAKETIME", "@2026-01-01 10:00:00 x30"}};
    }
};

TEST_P(SaverTest, TheSaverComesAfterTheTimerAndTheMenuComesBackOnAKey) {
    const std::string script = box.write("menu.mnu",
                                         "#timer 1\n"
                                         "#saver message=Resting now\n"
                                         "%Main,2,4\n"
                                         "First\n"
                                         " echo chosen > chosen.txt\n"
                                         "Second\n"
                                         " echo chosen > chosen.txt\n")
                                   .string();
    Terminal& t = run_program({script}, {}, fast_clock());
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "First"); }));
    t.settle();
    // The header's clock shows the faked date (the minute may already have moved on).
    EXPECT_TRUE(t.contains("Thursday, January 1, 10:0")) << t.row_text(1);

    // One minute of the timer is one or two minute changes: a few seconds here.
    ASSERT_TRUE(t.wait_for_text("Resting now", Millis{30000}));
    t.settle();
    EXPECT_FALSE(t.contains("First"));
    EXPECT_FALSE(t.contains("░"));
    const auto at = *t.find("Resting now");
    for (int row = 0; row < t.rows(); ++row)
        for (int column = 0; column < t.columns(); ++column) {
            if (row == at.second && column >= at.first && column < at.first + 11) continue;
            const CellView c = t.cell(column, row);
            ASSERT_TRUE(c.ch == ' ' && pc_bg(c) == 0) << "cell " << column << "," << row;
        }
    // The message in the header's text colours: blue on cyan.
    EXPECT_TRUE(shows(t, at.first, at.second, "Resting now", 1, 3));

    // Enter ends the saver and does nothing else: the same menu, still waiting.
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "First") && t.contains("░"); }));
    EXPECT_FALSE(t.contains("Resting now"));
    t.press(Key::Down);
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Second"); }));
    EXPECT_TRUE(t.running());
    EXPECT_FALSE(box.exists("chosen.txt"));
}

// Without a message the saver shows the clock: it comes at a minute and moves at each minute
// after, to another place, showing the new minute; a key brings the menu back.
TEST_P(SaverTest, TheSaversClockMovesAtEachMinute) {
    const std::string script =
        box.write("menu.mnu", "#timer 1\n%Main,2,4\nFirst\n echo chosen > chosen.txt\n").string();
    Terminal& t = run_program({script}, {}, fast_clock());
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "First"); }));
    const std::string day = "Thursday, January 1, 10:";
    // The saver's clock: the only text on a black screen.
    auto saver_minute = [&]() -> std::optional<std::pair<int, std::pair<int, int>>> {
        if (t.contains("First")) return std::nullopt;
        const auto at = t.find(day);
        if (!at) return std::nullopt;
        const std::string row = t.row_text(at->second);
        const int minute = std::atoi(row.c_str() + at->first + int(day.size()));
        return std::make_pair(minute, *at);
    };
    ASSERT_TRUE(t.wait_until([&] { return saver_minute().has_value(); }, Millis{30000}))
        << t.screen_text();
    t.settle();
    const auto first = *saver_minute();
    ASSERT_TRUE(t.wait_until([&] {
        const auto now = saver_minute();
        return now && now->first != first.first;
    }, Millis{30000})) << t.screen_text();
    t.settle();
    const auto next = *saver_minute();
    EXPECT_EQ(next.first, (first.first + 1) % 60);
    EXPECT_NE(next.second, first.second);
    for (int row = 0; row < t.rows(); ++row) {
        if (row == next.second.second) continue;
        EXPECT_EQ(t.row_text(row), std::string(size_t(t.columns()), ' ')) << row;
    }

    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "First"); }));
    EXPECT_TRUE(t.running());
    EXPECT_FALSE(box.exists("chosen.txt"));
}

// The wait sleeps until the minute's end, computed from the wall clock: two seconds before
// it, the next minute is on the screen two seconds later, not a minute.
TEST_P(SaverTest, TheClockTurnsAtTheMinute) {
    const std::string script = box.write("menu.mnu", "%Main,2,4\nFirst\n echo first\n").string();
    Terminal& t = run_program(
        {script}, {}, {{"LD_PRELOAD", faketime_library}, {"FAKETIME", "@2026-01-01 10:00:58"}});
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "First"); }));
    ASSERT_TRUE(t.contains("Thursday, January 1, 10:0")) << t.row_text(1);
    EXPECT_TRUE(t.wait_for_text("Thursday, January 1, 10:01 am", Millis{8000})) << t.row_text(1);
}

E2E_FOR_BOTH_BUILDS(SaverTest);

}  // namespace
}  // namespace e2e
