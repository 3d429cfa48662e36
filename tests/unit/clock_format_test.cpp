// The clock text built from the format: tokens, 12- and 24-hour time, names, the cut.
#include <gtest/gtest.h>

#include "app/main_loop.h"
#include "interaction/clock.h"
#include "script/messages.h"

namespace {

// One row of the table, with the values in the order format_clock takes them. Weekdays count from
// 0 for Sunday, months from 1 for January, so 2 with 3 is a Tuesday in March.
struct FormatCase {
    const char* format;  // nullptr: the built-in format
    uint8_t hour, minute, weekday, day, month;
    const char* expected;
};

class ClockFormat : public ::testing::TestWithParam<FormatCase> {
protected:
    void TearDown() override { app::reset_state(); }
};

TEST_P(ClockFormat, BuildsText) {
    const FormatCase& c = GetParam();
    // Messages outlive a case, so they are reset first: a row with nullptr must meet the built-in
    // format.
    script::reset_messages();
    // An empty string is not nullptr: the row with "" does replace the format and expects an empty
    // text.
    if (c.format) script::replace_message(script::Message::CLOCK_FORMAT, c.format);
    EXPECT_EQ(interaction::format_clock(c.hour, c.minute, c.weekday, c.day, c.month), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClockFormat,
    ::testing::Values(
        FormatCase{nullptr, 14, 7, 2, 5, 3, "Tuesday, March 5, 2:07 pm"},
        FormatCase{nullptr, 0, 0, 0, 1, 1, "Sunday, January 1, 12:00 am"},
        FormatCase{nullptr, 12, 30, 6, 31, 12, "Saturday, December 31, 12:30 pm"},
        FormatCase{nullptr, 23, 59, 1, 9, 7, "Monday, July 9, 11:59 pm"},
        FormatCase{nullptr, 11, 5, 4, 20, 6, "Thursday, June 20, 11:05 am"},
        FormatCase{"24_time", 9, 5, 0, 1, 1, "9:05"},
        FormatCase{"24_time", 0, 0, 0, 1, 1, "0:00"},
        FormatCase{"24_time", 23, 9, 0, 1, 1, "23:09"},
        FormatCase{"DAY_NAME Day_Number/MONTH_number", 8, 0, 3, 14, 2, "Wednesday 14/2"},
        FormatCase{"month_name MONTH_NAME", 8, 0, 3, 14, 11, "November November"},
        FormatCase{"AM_PM", 13, 1, 0, 1, 1, "1:01 pm"},
        // A misspelt token shows as text; other characters are copied unchanged.
        FormatCase{"day-name [24_tim]", 8, 0, 5, 1, 1, "day-name [24_tim]"},
        FormatCase{"", 8, 0, 5, 1, 1, ""},
        // Tokens are matched in order: "day_name" before "day_number".
        FormatCase{"day_namber day_numbers", 8, 0, 5, 7, 1, "day_namber 7s"},
        // The text has room for 49 characters.
        FormatCase{"0123456789012345678901234567890123456789012345678901234567", 8, 0, 5, 1, 1,
                   "0123456789012345678901234567890123456789012345678"},
        FormatCase{"day_name day_name day_name day_name day_name day_name", 8, 0, 3, 1, 1,
                   "Wednesday Wednesday Wednesday Wednesday Wednesday"}));

// The built-in format stays in place, so the result differs from the table's "Tuesday, March 5,
// 2:07 pm" only in the two names.
TEST(ClockFormatNames, UsesReplacedNames) {
    script::reset_messages();
    script::replace_message(script::month_name(3), "Mars");
    script::replace_message(script::day_name(2), "Mardi");
    EXPECT_EQ(interaction::format_clock(14, 7, 2, 5, 3), "Mardi, Mars 5, 2:07 pm");
    // A plain TEST has no TearDown of the ClockFormat class, so the names are put back by hand.
    script::reset_messages();
}

TEST(ClockFormatNames, CutCountsUtf8CharactersOnce) {
    script::reset_messages();
    std::string format;
    // This makes 60 characters in 120 bytes. A cut at 49 bytes would keep 24 characters and half
    // of the next one.
    for (int i = 0; i < 60; ++i) format += "\xC3\xA9";  // é
    script::replace_message(script::Message::CLOCK_FORMAT, format);
    const std::string text = interaction::format_clock(8, 0, 0, 1, 1);
    EXPECT_EQ(text.size(), 98u);  // 49 characters of two bytes
    script::reset_messages();
}

}  // namespace
