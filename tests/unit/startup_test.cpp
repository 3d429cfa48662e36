// Start-up: the display word, the variable `t`, environment lookups and the fatal report.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "app/fatal.h"
#include "app/handoff.h"
#include "app/main_loop.h"
#include "platform/headless.h"
#include "screen/video.h"
#include "script/environment.h"
#include "script/messages.h"
#include "script/records.h"
#include "script/settings.h"

namespace {

// Gives each test a fresh headless host, since the test framework builds a new fixture object for
// every test. The host stands in for the terminal: tests set its size, colours and waiting keys
// beforehand, and read its error output and presented screen afterwards.
class StartupTest : public ::testing::Test {
protected:
    platform::Headless host;
    // The settings, environment, loader and messages that the tests change are globals which
    // outlive the fixture, hence the reset before each test. The host is installed first, and its
    // terminal is opened last.
    void SetUp() override {
        platform::set_host(&host);
        app::reset_state();
        host.open_terminal();
    }
    // The platform holds a pointer to a member of this fixture, so it is cleared before the
    // fixture is destroyed and the pointer would dangle.
    void TearDown() override { platform::set_host(nullptr); }

    // Runs `body`, which must end the program; gives the exit code.
    template <class F>
    int exit_code_of(F body) {
        // Under the headless host the end of the program arrives as a ProcessEnded exception, so a
        // test can go on and look at what was reported. A body that returns normally is a failure,
        // and its -1 cannot be mistaken for the expected exit code 1.
        try {
            body();
        } catch (const platform::ProcessEnded& e) {
            return e.code;
        }
        ADD_FAILURE() << "the program did not end";
        return -1;
    }

    // Replaces the whole list, so nothing from an earlier call in the same test remains. The order
    // of the entries matters to the lookups and is kept as given.
    void environment(std::vector<std::string> entries) {
        script::environment.entries = std::move(entries);
        script::environment.found = true;
    }
};

// The word and terminal_colors go in; the other three fields are the settings expected to come
// out.
struct VideoCase {
    const char* word;
    bool terminal_colors;
    bool color_mode;
    uint8_t default_palette;
    uint8_t backdrop_color;
};

// WithParamInterface adds only the parameter. The fixture's set-up comes from StartupTest, which
// already derives from ::testing::Test.
class InitVideoTest : public StartupTest, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(InitVideoTest, WordAndTerminalChooseTheDefaults) {
    const VideoCase& c = GetParam();
    // Has to be set before init_video, whose result depends on it: an empty word gives colour mode
    // on a terminal with colours and mono on one without.
    host.colors = c.terminal_colors;
    screen::init_video(c.word);
    EXPECT_EQ(script::settings.color_mode, c.color_mode);
    EXPECT_EQ(script::settings.default_palette, c.default_palette);
    EXPECT_EQ(script::settings.backdrop_color, c.backdrop_color);
    // These settings follow from the mode alone, so they are checked here and not repeated in
    // every row.
    if (c.color_mode) {
        EXPECT_EQ(script::settings.header_palette, 1);
        EXPECT_EQ(script::settings.error_palette, 2);
        EXPECT_EQ(script::settings.message_palette, 3);
        EXPECT_EQ(script::settings.footer_color, 0x1F);
        EXPECT_EQ(script::settings.footer_highlight_color, 0x71);
    } else {
        EXPECT_EQ(script::settings.header_palette, 9);
        EXPECT_EQ(script::settings.error_palette, 9);
        EXPECT_EQ(script::settings.message_palette, 9);
        EXPECT_EQ(script::settings.footer_color, 0x0F);
        EXPECT_EQ(script::settings.footer_highlight_color, 0x04);
    }
}

// The word is matched in any case. An empty word leaves the choice to the terminal, and mono wins
// over a terminal that has colours. Palette 0 and backdrop 0x13 go with colour, palette 8 and 0x07
// with mono.
INSTANTIATE_TEST_SUITE_P(
    Words, InitVideoTest,
    ::testing::Values(VideoCase{"", true, true, 0, 0x13}, VideoCase{"color", true, true, 0, 0x13},
                      VideoCase{"Color", true, true, 0, 0x13}, VideoCase{"COLOR", true, true, 0, 0x13},
                      VideoCase{"mono", true, false, 8, 0x07}, VideoCase{"MONO", true, false, 8, 0x07},
                      VideoCase{"Mono", true, false, 8, 0x07},
                      // "color" does not override a terminal without colours.
                      VideoCase{"color", false, false, 8, 0x07}, VideoCase{"", false, false, 8, 0x07}));

TEST_F(StartupTest, AnyOtherDisplayWordIsFatalError7) {
    // Near misses: a longer word, a shorter one and one with a leading space all show that the
    // whole word has to match, with no trimming.
    for (const char* word : {"colour", "monochrome", "mon", " mono", "x"}) {
        // The output builds up in the host, so without this the report for the first word would
        // satisfy the search for all later ones.
        host.error_output.clear();
        EXPECT_EQ(exit_code_of([&] { screen::init_video(word); }), 1) << word;
        EXPECT_NE(host.error_output.find("Bad command line parameter"), std::string::npos) << word;
    }
}

TEST_F(StartupTest, ScreenSizeComesFromTheTerminal) {
    host.screen_columns = 132;
    host.screen_rows = 43;
    screen::init_video("");
    EXPECT_EQ(screen::video.screen_columns, 132);
    // Rows count from 0, so 43 rows end at row 42, while the grid below holds one cell for each of
    // the 132 times 43 positions.
    EXPECT_EQ(screen::video.last_row, 42);
    EXPECT_EQ(screen::video.grid.cells.size(), 132u * 43u);

    host.screen_rows = 0;  // a terminal that cannot tell
    screen::init_video("");
    // The host still says 132 columns here. One unknown dimension makes both fall back, to 80 by
    // 25, instead of mixing 132 columns with a default height.
    EXPECT_EQ(screen::video.screen_columns, 80);
    EXPECT_EQ(screen::video.last_row, 24);
}

struct MatchCase {
    const char* name;
    const char* entry;
    bool matches;
};

TEST(MatchVariableName, WholeNameInEitherCase) {
    // The name needs its percent sign on both ends and the entry needs an equals sign, so %t and a
    // bare t both fail. The part before the equals sign has to match in full: %t% does not take
    // TEMP, nor %USER% USERNAME. By the same rule %% is an empty name and matches an entry that
    // starts with the equals sign.
    const MatchCase cases[] = {
        {"%t%", "t=/tmp/x.tmp", true},     {"%t%", "T=/tmp/x.tmp", true},
        {"%t%", "TEMP=/tmp", false},       {"%temp%", "t=x", false},
        {"%USER%", "user=anne", true},     {"%user%", "USER=anne", true},
        {"%USER%", "USERNAME=anne", false}, {"%t", "t=x", false},
        {"%t%", "t", false},               {"%%", "=x", true},
        {"%A_B%", "a_b=1", true},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(script::match_variable_name(c.name, c.entry), c.matches) << c.name << " / " << c.entry;
}

TEST_F(StartupTest, ParentVariableFirstMatchRoomAndEmptyValue) {
    // Two entries match %USER% when case is ignored. The earlier one, user=anne, is expected,
    // although USER=bob has the exact spelling.
    environment({"TEMP=/var/tmp", "user=anne", "USER=bob", "EMPTY=", "LONG=abcdefghij"});
    std::string out;
    ASSERT_TRUE(script::get_parent_variable("%USER%", out, 140));
    EXPECT_EQ(out, "anne");
    ASSERT_TRUE(script::get_parent_variable("%empty%", out, 140));
    EXPECT_EQ(out, "");
    // The last argument is the greatest length of the value. Ten characters are cut to four, and
    // the lookup still counts as a success.
    ASSERT_TRUE(script::get_parent_variable("%LONG%", out, 4));
    EXPECT_EQ(out, "abcd");
    EXPECT_FALSE(script::get_parent_variable("%NOSUCH%", out, 140));
    // A failed lookup empties the result, which still held abcd from the call before. An empty
    // variable gives the same text, so only the return value tells the two apart.
    EXPECT_EQ(out, "");
    // A value is everything after the first '='.
    environment({"X=a=b"});
    ASSERT_TRUE(script::get_parent_variable("%X%", out, 140));
    EXPECT_EQ(out, "a=b");
}

// The value is what t holds before the call, after is what it holds afterwards, and fresh is the
// expected fresh_start flag.
struct HandoffNameCase {
    const char* value;
    bool fresh;
    const char* after;
};

TEST_F(StartupTest, HandoffNameExtensionRule) {
    // The last letter of the name decides. TXT and BAT end in an upper-case T, so the name stays
    // as it is and the start is not fresh. TMP ends in P, txt in a small t and bcd in d, so the
    // extension becomes BAT and the start is fresh. The base name keeps its case, and it may be
    // empty, as in .tmp.
    const HandoffNameCase cases[] = {
        {"/tmp/MENU.TMP", true, "/tmp/MENU.BAT"},
        {"/tmp/menu.tmp", true, "/tmp/menu.BAT"},
        {"/tmp/menu.txt", true, "/tmp/menu.BAT"},  // only an upper-case T counts as done
        {"/tmp/MENU.TXT", false, "/tmp/MENU.TXT"},
        {"/tmp/MENU.BAT", false, "/tmp/MENU.BAT"},
        {"a.bcd", true, "a.BAT"},
        {".tmp", true, ".BAT"},
    };
    for (const HandoffNameCase& c : cases) {
        // Each round needs its own environment, because locating the name rewrites the entry: a
        // second call on the same list would find BAT and report no fresh start. HOME comes first
        // so that t is not simply the first entry.
        environment({"HOME=/root", std::string("t=") + c.value});
        SCOPED_TRACE(c.value);
        app::locate_handoff_name();
        EXPECT_EQ(app::handoff.fresh_start, c.fresh) << c.value;
        std::string out;
        ASSERT_TRUE(script::get_parent_variable("%t%", out, 140));
        EXPECT_EQ(out, c.after) << c.value;
    }
}

TEST_F(StartupTest, HandoffNameFoundUnderUpperCaseT) {
    // With no entry named exactly t, the upper-case one is accepted and rewritten in its place.
    environment({"T=/tmp/x.tmp"});
    app::locate_handoff_name();
    EXPECT_TRUE(app::handoff.fresh_start);
    std::string out;
    script::get_parent_variable("%t%", out, 140);
    EXPECT_EQ(out, "/tmp/x.BAT");
}

TEST_F(StartupTest, TheVariableNamedExactlyTComesBeforeT) {
    // bash keeps a T of the user's own in the environment beside corva's t, in any order.
    for (const auto& env : std::vector<std::vector<std::string>>{
             {"T=/home/anne/notes.txt", "t=/tmp/c/corva.tmp"},
             {"t=/tmp/c/corva.tmp", "T=/home/anne/notes.txt"}}) {
        environment(env);
        app::locate_handoff_name();
        EXPECT_TRUE(app::handoff.fresh_start);
        std::string out;
        ASSERT_TRUE(script::get_handoff_name(out));
        EXPECT_EQ(out, "/tmp/c/corva.BAT");
        ASSERT_TRUE(script::get_parent_variable("%t%", out, 140));  // %t% in a command too
        EXPECT_EQ(out, "/tmp/c/corva.BAT");
        // Even asked for in upper case, the lookup gives the handoff name and not the user's own
        // T. This is an exception to the first-match rule that other names follow.
        ASSERT_TRUE(script::get_parent_variable("%T%", out, 140));
        EXPECT_EQ(out, "/tmp/c/corva.BAT");
        // The user's entry has to survive unchanged, since only the exact t may be rewritten.
        EXPECT_TRUE(std::find(script::environment.entries.begin(),
                              script::environment.entries.end(),
                              "T=/home/anne/notes.txt") != script::environment.entries.end());
    }
}

TEST_F(StartupTest, TheWholeHandoffNameIsUsed) {
    // A TMPDIR of 300 characters: the name is not cut at 140.
    const std::string dir = "/" + std::string(150, 'a') + "/" + std::string(150, 'b');
    environment({"t=" + dir + "/corva.tmp"});
    app::locate_handoff_name();
    std::string out;
    // This lookup takes no length, unlike get_parent_variable with its 140. The directory is split
    // into two parts of 150 characters because a single part longer than NAME_MAX would be
    // refused.
    ASSERT_TRUE(script::get_handoff_name(out));
    EXPECT_EQ(out, dir + "/corva.BAT");
}

TEST_F(StartupTest, BadHandoffNameIsFatalError6) {
    // The dot has to be exactly the fourth character from the end: x.tm has it third and me.nu.x
    // has it second. The two long rows end in a proper .tmp, so only their length can be the
    // reason for refusing them.
    const std::vector<std::vector<std::string>> cases = {
        {"TEMP=/tmp/x.tmp"},  // TEMP is not t
        {},
        {"t=abc"},            // too short
        {"t=/tmp/menu"},      // no dot
        {"t=/tmp/me.nu.x"},   // the dot is not fourth from the end
        {"t=/tmp/x.tm"},
        {"t=/" + std::string(PATH_MAX, 'a') + "/x.tmp"},  // no usable path: too long
        {"t=/tmp/" + std::string(NAME_MAX + 1, 'a') + "/x.tmp"},  // a part too long
    };
    for (const auto& env : cases) {
        environment(env);
        host.error_output.clear();
        EXPECT_EQ(exit_code_of([] { app::locate_handoff_name(); }), 1);
        // The whole report is compared, so the output has to be cleared before each round.
        EXPECT_EQ(host.error_output, "Corvalis v1.78\n\nImproper 't' enviroment variable\n\n");
    }
}

TEST_F(StartupTest, FatalReportNamesFileAndLineOnlyWhileReading) {
    screen::init_video("");
    EXPECT_EQ(exit_code_of([] { app::fatal_error(script::Message::SYNTAX_ERROR); }), 1);
    EXPECT_EQ(host.error_output, "Corvalis v1.78\n\nSyntax Error.\n\n");

    host.error_output.clear();
    // The flag brings in the file line, and a line number other than 0 brings in the line below
    // it. With neither set, as in the first report above, only the banner and the message appear.
    script::loader.script_name_set = true;
    script::loader.script_name = "MENU.MNU";
    script::loader.line_number = 12;
    EXPECT_EQ(exit_code_of([] { app::fatal_error(script::Message::SYNTAX_ERROR); }), 1);
    EXPECT_EQ(host.error_output,
              "Corvalis v1.78\n\nSyntax Error.\n  file - MENU.MNU\n  line - 12\n\n");

    host.error_output.clear();
    script::loader.line_number = 0;  // an included file not yet read
    EXPECT_EQ(exit_code_of([] { app::fatal_error(script::Message::CANNOT_OPEN_FILE); }), 1);
    EXPECT_EQ(host.error_output, "Corvalis v1.78\n\nUnable to open file.\n  file - MENU.MNU\n\n");

    // The banner is fetched when the report is made: a replaced entry 10 shows.
    host.error_output.clear();
    // The script name itself still holds MENU.MNU, so the missing file line in the next report
    // shows that the flag decides, not the text.
    script::loader.script_name_set = false;
    script::replace_message(script::Message::BANNER, "Site Menu 2.0");
    EXPECT_EQ(exit_code_of([] { app::fatal_error(script::Message::MEMORY_ERROR); }), 1);
    EXPECT_EQ(host.error_output, "Site Menu 2.0\n\nMemory allocation error.\n\n");
}

TEST_F(StartupTest, FatalReportLeavesTheScreenReset) {
    // The screen is filled, the cursor moved away from the corner and then hidden, so that none of
    // the checks below can pass merely because nothing was changed.
    screen::init_video("");
    screen::fill_screen(U'X', 0x1F);
    screen::move_cursor(10, 10);
    screen::hide_cursor();
    exit_code_of([] { app::fatal_error(script::Message::CANNOT_DISPLAY_SCRIPT); });
    EXPECT_FALSE(host.terminal_open);
    EXPECT_TRUE(host.presented_cursor.visible);
    EXPECT_EQ(host.presented_cursor.column, 0);
    EXPECT_EQ(host.presented_cursor.row, 0);
    // ASSERT stops at the first wrong cell; with EXPECT a screen left unreset would report a
    // failure for every cell.
    for (const platform::Cell& cell : host.presented.cells) {
        ASSERT_EQ(cell.ch, ' ');
        ASSERT_EQ(cell.attr, 0x07);
    }
}

TEST_F(StartupTest, MessageTableReplacesOnly10To59) {
    // The entries are numbered 0 to 59, which makes the 60 used below the first number past the
    // end. Replacing it has to do nothing, just as replacing LINE_LABEL leaves its text at line.
    ASSERT_EQ(script::message_count, 60);
    script::replace_message(script::Message::LINE_LABEL, "x");
    script::replace_message(script::Message::BANNER, "banner");
    script::replace_message(script::Message::CLOCK_FORMAT, "24_time");
    script::replace_message(script::Message(60), "y");
    EXPECT_EQ(script::message(script::Message::LINE_LABEL), "line");
    EXPECT_EQ(script::message(script::Message::BANNER), "banner");
    EXPECT_EQ(script::message(script::Message::CLOCK_FORMAT), "24_time");
    // Brings back the built-in texts, so the banner set above is gone again. The names of months
    // and days are entries of this same table.
    script::reset_messages();
    EXPECT_EQ(script::message(script::Message::BANNER), "Corvalis v1.78");
    EXPECT_EQ(script::message(script::Message::IMPROPER_T), "Improper 't' enviroment variable");
    EXPECT_EQ(script::message(script::Message::CALL_FROM_CORVA),
              "Corvalis.exe should be called from inside CORVA.BAT");
    EXPECT_EQ(script::message(script::Message::JANUARY), "January");
    EXPECT_EQ(script::message(script::Message::DECEMBER), "December");
    EXPECT_EQ(script::message(script::Message::SUNDAY), "Sunday");
    EXPECT_EQ(script::message(script::Message::SATURDAY), "Saturday");
}

// Start-up order: video and mouse before the argument check, `t` before the script.
TEST_F(StartupTest, NoArgumentIsMessage38AfterVideoSetUp) {
    char prog[] = "corvalis";
    char* argv[] = {prog, nullptr};
    // A key waiting before the start, so that the last check has something to see discarded.
    host.keys.push_back(platform::Key{'x', 0});
    EXPECT_EQ(exit_code_of([&] { app::start_up(1, argv); }), 1);
    EXPECT_EQ(host.error_output,
              "Corvalis v1.78\n\nCorvalis.exe should be called from inside CORVA.BAT\n\n");
    EXPECT_TRUE(host.keys.empty()) << "waiting keys are discarded at start";
}

TEST_F(StartupTest, BadDisplayWordComesBeforeTheArgumentCheck) {
    char prog[] = "corvalis", script_name[] = "menu", word[] = "blue";
    // The word is the second argument after the program name. A script is named as well, so the
    // report can only be about the word.
    char* argv[] = {prog, script_name, word, nullptr};
    EXPECT_EQ(exit_code_of([&] { app::start_up(3, argv); }), 1);
    EXPECT_EQ(host.error_output, "Corvalis v1.78\n\nBad command line parameter\n\n");
}

TEST_F(StartupTest, ThirdArgumentMakesTheDisplayWordIgnored) {
    char prog[] = "corvalis", script_name[] = "menu", word[] = "blue", extra[] = "x";
    char* argv[] = {prog, script_name, word, extra, nullptr};
    // With no t in the environment start_up has a known place to end, before it gets to the script
    // named menu. Only the extra argument sets the command line apart from the test above, where
    // the same word was fatal.
    environment({});
    EXPECT_EQ(exit_code_of([&] { app::start_up(4, argv); }), 1);
    // Not message 7: the word was ignored, and the missing `t` is reported instead.
    EXPECT_EQ(host.error_output, "Corvalis v1.78\n\nImproper 't' enviroment variable\n\n");
}

}  // namespace
