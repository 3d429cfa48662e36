// The command line of corvalis --snapshot read into a request: key names into the PC keys the
// program reads, the clock's --time with its weekday, the size, the format and the output, and
// every text it cannot use refused with its reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/snapshot.h"
#include "platform/keys.h"

namespace {

using platform::Key;
namespace scan = platform::scan;

// A refusal is recorded with EXPECT_TRUE, since a fatal ASSERT cannot be used in a function that
// returns a value. The empty list handed back then lets the caller's comparison run, and the
// refused text still fails the test even where no keys were expected.
std::vector<Key> keys_of(std::string_view text) {
    std::string why;
    const auto keys = app::read_key_names(text, why);
    EXPECT_TRUE(keys) << text << ": " << why;
    return keys.value_or(std::vector<Key>{});
}

TEST(SnapshotKeys, NamesCharactersAndQuotedText) {
    struct Case {
        const char* text;
        std::vector<Key> keys;
    };
    // A key with a character code has scan 0, and a key without one has code 0 and a scan code.
    // Ctrl with a letter gives the letter's place in the alphabet, so Ctrl-A is 1 and ctrl-z is
    // 26. A lone F is the letter, while F1 is a function key. In the third field é keeps its
    // character beside code 0x82, and Ж, which has no such code, is carried by that field alone.
    // Inside quotes a backslash lets a quote or another backslash stand for itself.
    const Case cases[] = {
        {"", {}},
        {"Down down DOWN", {{0, scan::down}, {0, scan::down}, {0, scan::down}}},
        {"Enter Esc Tab Backspace Space", {{13, 0}, {27, 0}, {9, 0}, {8, 0}, {' ', 0}}},
        {"Up Left Right Home End PgUp PgDn Ins Del Shift-Tab",
         {{0, scan::up}, {0, scan::left}, {0, scan::right}, {0, scan::home}, {0, scan::end},
          {0, scan::page_up}, {0, scan::page_down}, {0, scan::insert}, {0, scan::del}, {0, scan::shift_tab}}},
        {"F1 F10 F12 Shift-F2 Ctrl-F3 Alt-F4 alt-f10",
         {{0, scan::f(1)}, {0, scan::f(10)}, {0, scan::f(12)}, {0, scan::shift_f(2)}, {0, scan::ctrl_f(3)},
          {0, scan::alt_f(4)}, {0, scan::alt_f(10)}}},
        {"Ctrl-A ctrl-z Alt-X Alt-1", {{1, 0}, {26, 0}, {0, 0x2D}, {0, 0x78}}},
        // Above ASCII, a character as the terminal gives it: its code page 437 code, if any.
        {"y 3 é F", {{'y', 0}, {'3', 0}, {0x82, 0, U'é'}, {'F', 0}}},
        {"\"Жé€\"", {{0, 0, U'Ж'}, {0x82, 0, U'é'}, {0, 0, U'€'}}},
        {"\"Bob Smith\" Enter", {{'B', 0}, {'o', 0}, {'b', 0}, {' ', 0}, {'S', 0}, {'m', 0}, {'i', 0},
                                 {'t', 0}, {'h', 0}, {13, 0}}},
        {"\"a\\\"b\\\\\"", {{'a', 0}, {'"', 0}, {'b', 0}, {'\\', 0}}},
        {"\"\"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(keys_of(c.text), c.keys) << c.text;
}

TEST(SnapshotKeys, WhatIsNoKeyIsRefusedWithItsReason) {
    struct Case {
        const char* text;
        const char* says;
    };
    // F0 and F13 lie just outside F1 to F12, and F01 is refused although its number would be 1: a
    // name has one spelling. The byte 0xff can never occur in UTF-8, while 0xc2 0x85 is
    // well-formed UTF-8 for the control character U+0085, so decoding alone does not make a
    // character a key.
    const Case cases[] = {
        {"Down Dwon", "unknown key name Dwon"},
        {"F0", "unknown key name F0"},
        {"F13", "unknown key name F13"},
        {"F01", "unknown key name F01"},
        {"Ctrl-1", "unknown key name Ctrl-1"},
        {"Enter\"", "unknown key name Enter\""},
        {"\"open", "has no closing quote"},
        {"\"a\xff\"", "\xff cannot be typed"},
        {"\xc2\x85", "cannot be typed"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(app::read_key_names(c.text, why)) << c.text;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.text << ": " << why;
        // The reason has to stay on one line even though it quotes the text that was refused.
        EXPECT_EQ(why.find('\n'), std::string::npos);
    }
}

TEST(SnapshotTime, ADateAndTimeAsTheClockShowsIt) {
    struct Case {
        const char* text;
        bool valid;
        // The weekday counts from Sunday as 0, so Thursday is 4. Rows with valid false leave these
        // fields at zero, and the loop never compares them.
        uint8_t hour, minute, weekday, day, month;
    };
    // The weekday is worked out from the date, since the text does not hold it: 2027-01-03 is a
    // Sunday, so 2026-12-31, three days earlier, is a Thursday and gives 4. February 29 passes in
    // 2024 and fails in 2023. The shape is fixed too: two digits for month, day and hour, a T in
    // the middle, and nothing after the minutes.
    const Case cases[] = {
        {"2027-01-03T09:30", true, 9, 30, 0, 3, 1},   // a Sunday
        {"2024-02-29T23:59", true, 23, 59, 4, 29, 2},  // a Thursday of a leap year
        {"2026-12-31T00:00", true, 0, 0, 4, 31, 12},
        {"2023-02-29T10:00", false, 0, 0, 0, 0, 0},
        {"2027-13-01T10:00", false, 0, 0, 0, 0, 0},
        {"2027-01-03T24:00", false, 0, 0, 0, 0, 0},
        {"2027-01-03T09:60", false, 0, 0, 0, 0, 0},
        {"2027-01-03 09:30", false, 0, 0, 0, 0, 0},
        {"2027-1-3T9:30", false, 0, 0, 0, 0, 0},
        {"2027-01-03T09:30:00", false, 0, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto t = app::read_clock_time(c.text);
        // A mismatch ends the test here, so past the next line t holds a value and may be
        // dereferenced.
        ASSERT_EQ(t.has_value(), c.valid);
        if (!t) continue;
        EXPECT_EQ(t->hour, c.hour);
        EXPECT_EQ(t->minute, c.minute);
        EXPECT_EQ(t->weekday, c.weekday);
        EXPECT_EQ(t->day, c.day);
        EXPECT_EQ(t->month, c.month);
    }
}

// Puts the program name and --snapshot in front of the words and hands them over as a main
// function would get them. The words are taken by value because argv needs writable characters,
// and the pointers are collected only after the insert, which can move the strings. The array has
// no closing null pointer, so the count alone marks its end.
std::optional<app::SnapshotRequest> read(std::vector<std::string> words, std::string& why) {
    words.insert(words.begin(), {"corvalis", "--snapshot"});
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    return app::read_snapshot_command(int(argv.size()), argv.data(), why);
}

TEST(SnapshotCommand, TheOptionsInAnyOrderThenTheScriptAndItsWord) {
    std::string why;
    // Values are given both as a following word and after an equals sign. The two --keys options
    // add up in the order given, Down and then Enter, instead of the last one winning. The bare --
    // ends the options, which is what lets a script name begin with dashes.
    const auto r = read({"--size", "132x43", "--format=html", "--keys", "Down", "--keys=Enter", "--user", "alice",
                         "--time", "2027-01-03T09:30", "--output", "menu.html", "--", "--odd.mnu", "MONO"},
                        why);
    ASSERT_TRUE(r) << why;
    EXPECT_EQ(r->columns, 132);
    EXPECT_EQ(r->rows, 43);
    EXPECT_EQ(r->format, platform::PictureFormat::html);
    EXPECT_EQ(r->keys, (std::vector<Key>{{0, scan::down}, {13, 0}}));
    EXPECT_EQ(r->user, "alice");
    ASSERT_TRUE(r->time);
    EXPECT_EQ(r->time->minute, 30);
    EXPECT_EQ(r->output, "menu.html");
    EXPECT_EQ(r->script, "--odd.mnu");
    EXPECT_EQ(r->display_word, "MONO");

    // With the script name alone the defaults show: 80 by 25, svg, no fixed time and no keys.
    const auto plain = read({"menu.mnu"}, why);
    ASSERT_TRUE(plain) << why;
    EXPECT_EQ(plain->columns, 80);
    EXPECT_EQ(plain->rows, 25);
    EXPECT_EQ(plain->format, platform::PictureFormat::svg);
    EXPECT_FALSE(plain->time);
    EXPECT_TRUE(plain->keys.empty());
}

TEST(SnapshotCommand, WhatCannotBeUsedIsOneLineOfReason) {
    struct Case {
        std::vector<std::string> words;
        const char* says;
    };
    // An option takes the next word as its value, so --size 80x25 alone still leaves no script,
    // and --size as the last word is reported for its missing value instead of the missing script.
    // Sizes of 0, 256 and -1 share one reason, which states the range 1 to 255. An empty value is
    // refused both as a separate word and after the equals sign.
    const Case cases[] = {
        {{}, "needs the name of a script"},
        {{"--size", "80x25"}, "needs the name of a script"},
        {{"--size"}, "--size needs a value"},
        {{"--size", "80", "m.mnu"}, "COLUMNSxROWS"},
        {{"--size", "0x25", "m.mnu"}, "each 1 to 255"},
        {{"--size", "256x25", "m.mnu"}, "each 1 to 255"},
        {{"--size", "80x-1", "m.mnu"}, "each 1 to 255"},
        {{"--format", "png", "m.mnu"}, "svg, html, text and ansi"},
        {{"--time", "09:30", "m.mnu"}, "2027-01-03T09:30"},
        {{"--user", "", "m.mnu"}, "--user needs a user name"},
        {{"--output=", "m.mnu"}, "--output needs a file name"},
        {{"--keys", "Dwon", "m.mnu"}, "unknown key name Dwon"},
        {{"--mono", "m.mnu"}, "unknown option --mono"},
        {{"m.mnu", "grey"}, "neither mono nor color"},
        {{"m.mnu", "mono", "extra"}, "one script and a display word"},
    };
    for (const Case& c : cases) {
        std::string why;
        std::string shown;
        // The joined words name the failing row in the messages. The row itself stays unchanged,
        // because read works on its own copy.
        for (const std::string& w : c.words) shown += w + " ";
        EXPECT_FALSE(read(c.words, why)) << shown;
        EXPECT_NE(why.find(c.says), std::string::npos) << shown << ": " << why;
        EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    }
}

}  // namespace
