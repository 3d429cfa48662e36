// The clock on header row 1, the idle timer's count and the saver screen it draws.
#include <gtest/gtest.h>

#include <set>

#include "support/prompts_fixture.h"

namespace {

using corvalis_test::PromptsFixture;

class ClockHeader : public PromptsFixture {
protected:
    uint8_t header_text() const {
        return script::palette_attribute(script::settings.header_palette, 1);
    }
};

TEST_F(ClockHeader, RightAlignedEndingThreeFromTheRight) {
    set_time(host, 14, 7);
    interaction::update_clock();
    const std::string text = "Tuesday, March 5, 2:07 pm";  // 25 characters
    EXPECT_EQ(cells(80 - 3 - 25 + 1, 1, 25), text);
    // The 31-cell field: blanks to the left of the text, in the header attribute.
    for (uint8_t c = 80 - 33; c <= 77; ++c) EXPECT_EQ(attr(c, 1), header_text()) << int(c);
    EXPECT_EQ(cells(80 - 33, 1, 6), "      ");
    // Nothing left of the field nor right of the text is touched.
    EXPECT_EQ(screen::video.grid.at(80 - 34, 1), platform::Cell{});
    EXPECT_EQ(screen::video.grid.at(78, 1), platform::Cell{});
    EXPECT_EQ(interaction::clock.last_minute, 7);
}

// The clock in Japanese: its cells, not its characters, end three from the right.
TEST_F(ClockHeader, AClockOfWideCharactersEndsThreeFromTheRight) {
    script::replace_message(script::Message::CLOCK_FORMAT, "month_name day_number日 day_name 24_time");
    script::replace_message(script::month_name(3), "3月");
    script::replace_message(script::day_name(2), "火曜日");
    set_time(host, 14, 7);
    interaction::update_clock();
    std::string row;
    for (uint8_t c = 58; c <= 77; ++c) platform::append_cell_text(row, screen::video.grid.at(c, 1));
    EXPECT_EQ(row, "3月 5日 火曜日 14:07");  // 20 cells
    EXPECT_EQ(screen::video.grid.at(78, 1), platform::Cell{});
    EXPECT_EQ(cells(47, 1, 11), std::string(11, ' '));
    EXPECT_EQ(attr(47, 1), header_text());
}

TEST_F(ClockHeader, RedrawsOnlyWhenTheMinuteChanges) {
    set_time(host, 14, 7);
    interaction::update_clock();
    screen::fill_screen(U'#', 0x07);
    set_time(host, 15, 7);  // another hour, same minute: nothing happens
    interaction::update_clock();
    EXPECT_EQ(row_text(1), std::string(80, '#'));
    set_time(host, 15, 8);
    interaction::update_clock();
    EXPECT_EQ(cells(53, 1, 25), "Tuesday, March 5, 3:08 pm");
}

TEST_F(ClockHeader, ShorterTextWipesLongerOne) {
    set_time(host, 14, 7, 3, 25, 9);  // Wednesday, September 25, 2:07 pm: 32 characters
    interaction::update_clock();
    EXPECT_EQ(cells(77 - 31, 1, 32), "Wednesday, September 25, 2:07 pm");
    set_time(host, 9, 1, 5, 1, 5);  // Friday, May 1, 9:01 am: 22 characters
    interaction::update_clock();
    // The field covers the longest text written since the header was drawn: 32 cells.
    EXPECT_EQ(cells(46, 1, 32), std::string(10, ' ') + "Friday, May 1, 9:01 am");
    EXPECT_EQ(attr(46, 1), header_text());
    EXPECT_EQ(screen::video.grid.at(45, 1), platform::Cell{});
}

TEST_F(ClockHeader, NotimeDrawsNothing) {
    script::settings.show_clock = false;
    set_time(host, 14, 7);
    interaction::update_clock();
    EXPECT_EQ(row_text(1), std::string(80, ' '));
    EXPECT_EQ(interaction::clock.last_minute, 7);
}

TEST_F(ClockHeader, ForcedUpdateAfterSixtyOne) {
    set_time(host, 14, 7);
    interaction::update_clock();
    screen::fill_screen(U'#', 0x07);
    interaction::clock.last_minute = 61;
    interaction::update_clock();
    EXPECT_EQ(cells(53, 1, 25), "Tuesday, March 5, 2:07 pm");
}

struct CutCase {
    uint8_t columns;
    const char* format;
    const char* row;  // the whole of row 1 afterwards
};

class ClockCut : public PromptsFixture, public ::testing::WithParamInterface<CutCase> {};

TEST_P(ClockCut, NeverPastTheFrameNorOffTheRow) {
    const CutCase& c = GetParam();
    host.screen_columns = c.columns;
    screen::init_video("");
    screen::fill_screen(U'|', 0x07);
    script::replace_message(script::Message::CLOCK_FORMAT, c.format);
    set_time(host, 8, 0);
    interaction::update_clock();
    EXPECT_EQ(row_text(1), c.row);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClockCut,
    ::testing::Values(
        CutCase{40, "abcdefghij", "|||||||                     abcdefghij||"},
        CutCase{20, "abcdefghijklmnopqrstuvwxyz", "|abcdefghijklmnopq||"},
        CutCase{12, "24_time", "|     8:00||"},
        CutCase{4, "24_time", "|8||"},
        CutCase{3, "24_time", "|||"}));

TEST_F(ClockHeader, LongFormatCutAtFortyNine) {
    script::replace_message(script::Message::CLOCK_FORMAT, std::string(70, 'z'));
    set_time(host, 8, 0);
    interaction::update_clock();
    EXPECT_EQ(cells(77 - 48, 1, 49), std::string(49, 'z'));
    EXPECT_EQ(cells(0, 1, 29), std::string(29, ' '));
}

// The timer: N + 1 for N minutes, one count per minute change, JUMP to slot 0 at the end.
TEST_F(ClockHeader, TimerCountsMinuteChangesAndJumpsToSlotZero) {
    auto& s = script::settings;
    s.timer_countdown = s.timer_reload = 2;  // one minute
    set_time(host, 10, 0);
    EXPECT_EQ(interaction::update_clock().state, interaction::IDLE);  // the forced first update
    EXPECT_EQ(s.timer_countdown, 1);                                    // counts one
    interaction::update_clock();  // same minute
    EXPECT_EQ(s.timer_countdown, 1);
    set_time(host, 10, 1);
    EXPECT_EQ(interaction::update_clock(), interaction::jump(0));
    EXPECT_EQ(s.timer_countdown, 0);
    // Run out, but the saver is not running: the clock as ever, nothing blanked (the timer's
    // option runs on the normal screen).
    EXPECT_EQ(cells(52, 1, 26), "Tuesday, March 5, 10:01 am");
    EXPECT_EQ(screen::video.grid.at(79, 24), platform::Cell{});
}

TEST_F(ClockHeader, NoTimerNeverJumps) {
    for (uint8_t m = 0; m < 10; ++m) {
        set_time(host, 10, m);
        EXPECT_EQ(interaction::update_clock().state, interaction::IDLE);
    }
    EXPECT_EQ(cells(52, 1, 26), "Tuesday, March 5, 10:09 am");
}

TEST_F(ClockHeader, RunOutTimerBlanksEveryMinuteWhileTheSaverRunsEvenWithNotime) {
    auto& s = script::settings;
    s.show_clock = false;
    s.timer_reload = 2;
    s.timer_countdown = 0;
    s.saver_message = "Gone fishing";
    set_time(host, 10, 0);
    screen::fill_screen(U'#', 0x1F);
    // Outside the saver loop (a timer option waiting for a key) nothing is blanked.
    interaction::update_clock();
    EXPECT_EQ(row_text(1), std::string(80, '#'));
    EXPECT_EQ(row_text(24), std::string(80, '#'));
    interaction::clock.saver_running = true;
    set_time(host, 10, 1);
    const interaction::Event made = interaction::update_clock();
    int found = 0;
    for (uint8_t r = 0; r <= 24; ++r) {
        const std::string row = row_text(r);
        if (row.find("Gone fishing") != std::string::npos) {
            ++found;
            EXPECT_EQ(row.find_first_not_of(' '), row.find("Gone fishing"));
        } else {
            EXPECT_EQ(row, std::string(80, ' '));
        }
    }
    EXPECT_EQ(found, 1);
    // No event: the countdown was already 0.
    EXPECT_EQ(made.state, interaction::IDLE);
}

// Saver placement over many ticks: rows 0 … last_row - 1, ending before the last column.
struct SaverCase {
    uint8_t columns, rows;
    size_t message_length;  // 0: the clock text
    size_t shown_length;
};

class SaverPlace : public PromptsFixture, public ::testing::WithParamInterface<SaverCase> {};

TEST_P(SaverPlace, TextStaysInRange) {
    const SaverCase& c = GetParam();
    host.screen_columns = c.columns;
    host.screen_rows = c.rows;
    screen::init_video("");
    auto& s = script::settings;
    s.timer_reload = 2;
    s.timer_countdown = 0;
    interaction::clock.saver_running = true;
    if (c.message_length) s.saver_message = std::string(c.message_length, 'm');
    uint8_t minute = 0;
    std::set<int> columns_seen, rows_seen;
    for (uint16_t ticks : {0, 1, 7, 19, 59, 60, 61, 99, 1000, 12345, 65535}) {
        interaction::clock.saver_ticks = ticks;
        set_time(host, 10, minute = uint8_t((minute + 1) % 60));
        interaction::update_clock();
        int drawn_rows = 0;
        for (uint8_t r = 0; r <= screen::video.last_row; ++r) {
            const std::string row = row_text(r);
            const size_t first = row.find_first_not_of(' ');
            if (first == std::string::npos) continue;
            ++drawn_rows;
            const size_t last = row.find_last_not_of(' ');
            EXPECT_LT(r, screen::video.last_row);
            EXPECT_LE(last, size_t(c.columns) - 2);
            if (c.message_length) {
                EXPECT_EQ(last - first + 1, c.shown_length);
            }
            columns_seen.insert(int(first));
            rows_seen.insert(r);
        }
        EXPECT_EQ(drawn_rows, 1) << ticks;
    }
    if (c.shown_length + 2 < c.columns) {
        EXPECT_GT(columns_seen.size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SaverPlace,
                         ::testing::Values(SaverCase{80, 25, 20, 20}, SaverCase{80, 25, 0, 0},
                                           SaverCase{80, 25, 79, 79}, SaverCase{80, 25, 80, 79},
                                           SaverCase{80, 25, 200, 79}, SaverCase{40, 10, 45, 39},
                                           SaverCase{132, 50, 20, 20}));

// A saver text of wide characters moves within the screen by its cells, cut to whole
// characters before the last column.
TEST_F(ClockHeader, ASaverTextOfWideCharactersStaysOnTheScreen) {
    auto& s = script::settings;
    s.timer_reload = 2;
    s.saver_message = "日本語のメッセージ";  // 18 cells
    interaction::clock.saver_running = true;
    for (uint16_t ticks : {0, 61, 139, 1000}) {
        interaction::clock.saver_ticks = ticks;
        interaction::clock.last_minute = 61;
        set_time(host, 10, 0);
        interaction::update_clock();
        const uint8_t row = uint8_t(ticks % 24), column = uint8_t(ticks % (80 - 18));
        std::string text;
        for (uint8_t c = column; c < column + 18; ++c)
            platform::append_cell_text(text, screen::video.grid.at(c, row));
        EXPECT_EQ(text, *s.saver_message) << ticks;
    }
    s.saver_message = std::string(44, 'x') + "日本語のメッセージです。もう少し長い文章";  // 44 + 40 cells
    interaction::clock.saver_ticks = 0;
    interaction::clock.last_minute = 61;
    interaction::update_clock();
    std::string text;
    for (uint8_t c = 0; c < 80; ++c) platform::append_cell_text(text, screen::video.grid.at(c, 0));
    // Cut to 78 cells: the next wide character would reach the last column.
    EXPECT_EQ(text, std::string(44, 'x') + "日本語のメッセージです。もう少し長  ");
}

TEST_F(ClockHeader, SaverMessageOfTwentyOn80x25) {
    auto& s = script::settings;
    s.timer_reload = 2;
    s.saver_message = "twenty characters!!!";
    interaction::clock.saver_running = true;
    interaction::clock.saver_ticks = 139;  // 139 mod 60 = 19, 139 mod 24 = 19
    set_time(host, 10, 0);
    interaction::update_clock();
    EXPECT_EQ(cells(19, 19, 20), "twenty characters!!!");
    EXPECT_EQ(attr(19, 19), header_text());
    EXPECT_EQ(attr(18, 19), 0);
}

}  // namespace
