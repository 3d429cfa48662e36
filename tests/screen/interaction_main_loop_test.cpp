// The real main loop driven by keys and mouse reports on the headless host: navigation,
// letters, quick-select, hover, clicks, footer labels, the exit question, boxes and endings.
#include <gtest/gtest.h>

#include <functional>

#include "app/handoff.h"
#include "app/main_loop.h"
#include "interaction/events.h"
#include "platform/keys.h"
#include "screen/background.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/settings.h"
#include "support/interaction_fixture.h"

namespace {

namespace scan = platform::scan;

using namespace interaction_support;
using interaction::events;

// Queues keys and mouse reports on the headless host, lets run() feed them to the main loop, and
// checks the screen, the exit code and the handoff file. run() gives true when the program ended,
// with the exit code in code, and false when the input was used up with the menu still open, so a
// test can queue more and run again. Functions passed to run() take their turn when the loop waits
// with nothing queued; they look at the screen in mid-run and queue the next input. The handoff
// file starts with this text, then letters recording the place in the menus, then the commands.
const std::string head = "@REM   Temporary file for Corvalis :";

struct MainLoop : Fixture {
    TempDir dir;
    script::Menu* menu = nullptr;
    void SetUp() override {
        Fixture::SetUp();
        set_t(dir.file("menu.BAT"));
        menu = make_menu("Main");
        add_option(menu, "Alpha", {"echo alpha"});
        add_divider(menu, "tools");
        add_option(menu, "Beta", {"echo beta"});
        add_option(menu, "Gamma", {"echo gamma"});
        add_option(menu, "Bravo", {"echo bravo"});
        add_divider(menu);
    }
    void start() { app::start_menus(); }
    // The text of the highlighted line of the top menu, read from the screen.
    std::string highlighted() {
        // Works on whichever window is on top, so it reads Yes or No while the exit question is
        // open.
        const auto& w = screen::top_level()->geometry;
        const auto& p = script::settings.palette_table[screen::top_level()->menu->palette];
        // Entries 5 and 6 of the palette are the bar's background and foreground; 7 and 1, for
        // example, give 0x71.
        const uint8_t bar = uint8_t(p[5] << 4 | p[6]);
        std::string found;
        // Title and separator fill the two rows under the top edge, so the lines begin at top + 3
        // and stop before the bottom edge.
        for (int row = w.top + 3; row < w.bottom; ++row)
            if (screen::get_attribute(uint8_t(w.left + 1), uint8_t(row)) == bar) {
                // Drops the frame and one blank on each side: a width of 17 is 18 cells, of which
                // 14 are text.
                std::string text = row_text(row).substr(w.left + 2, w.width - 3);
                // Appending means that two lit rows would give a joined text and fail the
                // comparison. For a blank row the search gives npos, and adding 1 wraps it to 0,
                // an empty text.
                found += text.substr(0, text.find_last_not_of(' ') + 1);
            }
        return found;
    }
    uint8_t line_row(int number) { return uint8_t(screen::top_level()->geometry.top + number + 2); }
    uint8_t line_column() { return uint8_t(screen::top_level()->geometry.left + 3); }
};

// Each step goes on from where the last one left the highlight. Down from Bravo passes the divider
// at the end and wraps to Alpha. The bar on the screen, the item of the top window and the item
// stored for level 0 must agree after each key.
TEST_F(MainLoop, ArrowsWrapAroundOverDividers) {
    start();
    EXPECT_EQ(highlighted(), "Alpha");
    struct Step { uint8_t scan; const char* expected; };
    const Step steps[] = {
        {scan::down, "Beta"},    {scan::down, "Gamma"},     {scan::down, "Bravo"},
        {scan::down, "Alpha"},   {scan::up, "Bravo"},       {scan::up, "Gamma"},
        {scan::home, "Alpha"},   {scan::end, "Bravo"},      {scan::page_up, "Alpha"},
        {scan::page_down, "Bravo"},
    };
    for (const Step& s : steps) {
        host.press(s.scan);
        EXPECT_FALSE(run());
        EXPECT_EQ(highlighted(), s.expected) << int(s.scan);
        EXPECT_EQ(screen::top_level()->item->text, s.expected);
        EXPECT_EQ(screen::windows.levels[0].item->text, s.expected);
    }
    // From Bravo a space goes to Alpha, as Down does.
    host.type(" ");
    run();
    EXPECT_EQ(highlighted(), "Alpha");
}

// The search starts after the current line and wraps, so b gives Beta, Bravo and Beta again,
// whatever the case of the letter. A letter moves the highlight without running the option, hence
// no file.
TEST_F(MainLoop, LettersStepThroughOptionsThatBeginWithThem) {
    start();
    for (const char* expected : {"Beta", "Bravo", "Beta"}) {
        host.type("b");
        run();
        EXPECT_EQ(highlighted(), expected);
    }
    host.type("G");
    run();
    EXPECT_EQ(highlighted(), "Gamma");
    host.type("g");  // only the current line begins with g
    run();
    EXPECT_EQ(highlighted(), "Gamma");
    EXPECT_FALSE(dir.exists("menu.BAT"));
}

// The digit is the line number with dividers counted, so 4 is Gamma. The record is D for the
// fourth line, then J, which follows wherever a menu line itself was run.
TEST_F(MainLoop, QuickSelectDigitRunsItsLineAtOnce) {
    script::settings.quickselect = true;
    start();
    host.type("2");  // a divider: nothing
    EXPECT_FALSE(run());
    host.type("4");
    ASSERT_TRUE(run());
    EXPECT_EQ(code, 0);
    EXPECT_EQ(dir.read("menu.BAT"), head + "DJ\necho gamma\n");
}

TEST_F(MainLoop, EnterRunsTheHighlightedOption) {
    start();
    host.press(scan::down);
    host.key(13);
    ASSERT_TRUE(run());
    EXPECT_EQ(code, 0);
    EXPECT_EQ(dir.read("menu.BAT"), head + "CJ\necho beta\n");
}

// A pointer on the separator selects the first option, while one on a divider between options
// leaves the highlight where it was.
TEST_F(MainLoop, HoverMovesTheHighlightAndLeavesThroughTitleAndBottom) {
    start();
    host.mouse(line_column(), line_row(4));
    run();
    EXPECT_EQ(highlighted(), "Gamma");
    host.mouse(line_column(), line_row(0));  // the separator under the title
    run();
    EXPECT_EQ(highlighted(), "Alpha");
    host.mouse(line_column(), line_row(3));
    run();
    EXPECT_EQ(highlighted(), "Beta");
    host.mouse(line_column(), line_row(2));  // a divider
    run();
    EXPECT_EQ(highlighted(), "Beta");
}

TEST_F(MainLoop, ClickRunsTheLineClicked) {
    start();
    host.mouse(line_column(), line_row(5), 1);
    ASSERT_TRUE(run());
    EXPECT_EQ(dir.read("menu.BAT"), head + "EJ\necho bravo\n");
}

// Reports from cell (0, 0) are ignored for both buttons, so neither may open the question.
TEST_F(MainLoop, PointerAtTheTopLeftCellDoesNothing) {
    start();
    host.mouse(0, 0, 1);
    host.mouse(0, 0, 2);
    EXPECT_FALSE(run());
    EXPECT_FALSE(screen_has("Exit Menu?"));
}

TEST_F(MainLoop, ClickOnTheBackdropChangesNothing) {
    start();
    // A copy of the whole grid, so a change in a single character or colour would show.
    const auto before = screen::video.grid.cells;
    host.mouse(1, 20, 1);
    EXPECT_FALSE(run());
    EXPECT_EQ(screen::video.grid.cells, before);
}

// The function runs once Escape has been used and the question is waiting. Yes ends with code 1,
// which leaves no commands behind, and the terminal is closed by then.
TEST_F(MainLoop, EscapeAsksWithYesHighlightedAndEnterLeaves) {
    start();
    host.key(27);
    ASSERT_TRUE(run({[&] {
        EXPECT_TRUE(screen_has("Exit Menu?"));
        EXPECT_EQ(highlighted(), "Yes");
        host.key(13);
    }}));
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(dir.exists("menu.BAT"));
    EXPECT_FALSE(host.terminal_open);
}


TEST_F(MainLoop, NoAtTheQuestionGoesBackWithTheHighlightWhereItWas) {
    start();
    host.press(scan::down);
    run();
    // Taken with the bar on Beta, so the comparison at the end also proves that the cells under
    // the question were put back.
    const auto before = screen::video.grid.cells;
    host.press(scan::left);  // Left: BACK asks too
    EXPECT_FALSE(run({[&] {
        EXPECT_TRUE(screen_has("Exit Menu?"));
        host.press(scan::down);
    }, [&] {
        EXPECT_EQ(highlighted(), "No");
        host.key(13);
    }}));
    EXPECT_FALSE(screen_has("Exit Menu?"));
    EXPECT_EQ(highlighted(), "Beta");
    EXPECT_EQ(screen::video.grid.cells, before);
}


// Both keys are used up at the question before the second function looks, so finding it still open
// shows they were ignored.
TEST_F(MainLoop, BackspaceDoesNothingAtTheQuestionAndEscapeCloses) {
    start();
    host.key(27);
    EXPECT_FALSE(run({[&] { host.key(8); host.press(scan::del); },
                      [&] {
                          EXPECT_TRUE(screen_has("Exit Menu?"));
                          host.key(27);
                      }}));
    EXPECT_FALSE(screen_has("Exit Menu?"));
    EXPECT_EQ(screen::windows.level, 0);
    EXPECT_EQ(highlighted(), "Alpha");
}

TEST_F(MainLoop, RightClickAndClickOnTheMenuBelowCloseTheQuestion) {
    start();
    host.key(27);
    EXPECT_FALSE(run({[&] { host.mouse(40, 20, 2); }}));
    EXPECT_FALSE(screen_has("Exit Menu?"));
    host.key(27);
    // Taken from level 0 and not from the top window, because the question will be on top when the
    // click is made.
    const uint8_t left = screen::windows.levels[0].geometry.left;
    const uint8_t top = screen::windows.levels[0].geometry.top;
    EXPECT_FALSE(run({[&] { host.mouse(left, top, 1); }}));
    EXPECT_FALSE(screen_has("Exit Menu?"));
    EXPECT_EQ(screen::windows.level, 0);
}


// The question is a menu of two lines, 1 for Yes and 2 for No, and takes its digit from the same
// queue as the Escape that opened it.
TEST_F(MainLoop, QuickSelectAnswersTheQuestion) {
    script::settings.quickselect = true;
    start();
    host.key(27);
    host.type("2");
    EXPECT_FALSE(run());
    EXPECT_FALSE(screen_has("Exit Menu?"));
    host.key(27);
    host.type("1");
    ASSERT_TRUE(run());
    EXPECT_EQ(code, 1);
}

// With leaving switched off, the keys that would ask the question must not even redraw a cell.
TEST_F(MainLoop, NoExitMeansEscapeAndBackDoNothing) {
    script::settings.exit_allowed = false;
    start();
    const auto before = screen::video.grid.cells;
    host.key(27);
    host.key(8);
    host.press(scan::del);
    EXPECT_FALSE(run());
    EXPECT_EQ(screen::video.grid.cells, before);
}

// The record is A for Alpha, the line highlighted in the main menu, and M for F2. The question
// itself leaves no letters in it.
TEST_F(MainLoop, FunctionKeyAtTheQuestionRunsItsOption) {
    set_function_key(2, 8, {"echo two"});
    start();
    host.key(27);
    host.press(scan::f(2));  // F2
    ASSERT_TRUE(run());
    EXPECT_EQ(code, 0);
    EXPECT_EQ(dir.read("menu.BAT"), head + "AM\necho two\n");
}

TEST_F(MainLoop, FooterLabelLightsAndAClickRunsIt) {
    set_function_key(1, 6, {"echo one"});
    set_function_key(3, 14, {"echo three"});
    start();
    const uint8_t last = screen::video.last_row;
    // A move without a button lights the label under the pointer and runs nothing.
    host.mouse(9, last);
    run();
    EXPECT_EQ(screen::footer.hot_label, 3);
    // Labels " F1= F1 " and " F3= F3 " side by side: F3's is columns 8 to 15.
    EXPECT_EQ(row_text(last).substr(0, 16), " F1= F1  F3= F3 ");
    // Columns 8 and 15 are the label's ends and 7 and 16 its neighbours, so a highlight one cell
    // too wide or too narrow fails.
    EXPECT_EQ(screen::get_attribute(8, last), script::settings.footer_highlight_color);
    EXPECT_EQ(screen::get_attribute(15, last), script::settings.footer_highlight_color);
    EXPECT_EQ(screen::get_attribute(7, last), script::settings.footer_color);
    EXPECT_EQ(screen::get_attribute(16, last), script::settings.footer_color);
    host.mouse(9, last, 1);
    ASSERT_TRUE(run());
    EXPECT_EQ(dir.read("menu.BAT"), head + "AN\necho three\n");
}

TEST_F(MainLoop, UndefinedFunctionKeyDoesNothing) {
    start();
    const auto before = screen::video.grid.cells;
    host.press(scan::f(5));
    EXPECT_FALSE(run());
    EXPECT_EQ(screen::video.grid.cells, before);
}

// The definition goes before the search by letter: b would otherwise move to Beta.
TEST_F(MainLoop, KeyDefinitionRunsItsOption) {
    add_key_definition('b', 0x30, {"echo key"});
    start();
    host.type("b");
    ASSERT_TRUE(run());
    EXPECT_EQ(dir.read("menu.BAT"), head + "AV\necho key\n");
}

TEST_F(MainLoop, BreakKeysDoNothingAtTheMenuInABoxAndAtTheQuestion) {
    add_option(menu, "Show", {"#display", "\"Hello there\""});
    start();
    const auto before = screen::video.grid.cells;
    host.key(3);
    host.key(26);
    host.key(28);
    EXPECT_FALSE(run());
    EXPECT_EQ(screen::video.grid.cells, before);

    host.press(scan::up);  // Up wraps to Show
    host.key(13);
    EXPECT_FALSE(run({[&] {
        ASSERT_TRUE(screen_has("Hello there"));
        host.key(3);
        host.key(26);
        host.key(28);
    }, [&] {
        EXPECT_TRUE(screen_has("Hello there"));
        host.key('x');
    }}));
    EXPECT_FALSE(screen_has("Hello there"));
    EXPECT_EQ(highlighted(), "Show");

    host.key(27);
    EXPECT_FALSE(run({[&] {
        host.key(3);
        host.key(26);
        host.key(28);
    }, [&] {
        EXPECT_TRUE(screen_has("Exit Menu?"));
        EXPECT_EQ(highlighted(), "Yes");
        host.press(scan::down);
        host.key(13);
    }}));
    EXPECT_FALSE(screen_has("Exit Menu?"));
}


// #exit ends the run at once, so the command after it is not handed over, and the code is the same
// 1 as for Yes at the question.
TEST_F(MainLoop, ExitBeforeAnyCommandEndsWithOneAndNoFile) {
    add_option(menu, "Leave", {"#exit", "echo never"});
    start();
    host.press(scan::end);
    host.key(13);
    ASSERT_TRUE(run());
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(dir.exists("menu.BAT"));
}

// Code 3 tells a reboot apart from a plain exit, 1, and from commands to run, 0.
TEST_F(MainLoop, RebootEndsWithThreeAndNoFile) {
    add_option(menu, "Restart", {"#reboot", "echo never"});
    start();
    host.press(scan::end);
    host.key(13);
    ASSERT_TRUE(run());
    EXPECT_EQ(code, 3);
    EXPECT_FALSE(dir.exists("menu.BAT"));
    EXPECT_FALSE(host.terminal_open);
}

// Unlike #exit, #logout does not stop the option here: the line after it is written to the file
// and the code is 0.
TEST_F(MainLoop, LogoutThenACommandHandsTheCommandOver) {
    add_option(menu, "Out", {"#logout", "login"});
    start();
    host.press(scan::end);
    host.key(13);
    ASSERT_TRUE(run());
    EXPECT_EQ(code, 0);
    EXPECT_EQ(dir.read("menu.BAT"), head + "GJ\nlogin\n");
}

// The file holds F4's command and not echo after. G is the line whose box was open and O stands
// for F4, as N does for F3.
TEST_F(MainLoop, FunctionKeyInADisplayBoxAbandonsTheOptionAndRunsTheKey) {
    set_function_key(4, 8, {"echo four"});
    add_option(menu, "Show", {"#display", "\"Hi\"", "echo after"});
    start();
    host.press(scan::end);
    host.key(13);
    host.press(scan::f(4));  // F4
    ASSERT_TRUE(run());
    EXPECT_EQ(dir.read("menu.BAT"), head + "GO\necho four\n");
}

// Text after the closing quote is not shown. The first box outlasts a mouse move and goes on a
// key; the second goes on a click. With no command left, the menu returns with its highlight
// unchanged.
TEST_F(MainLoop, OptionOfBoxesOnlyComesBackToTheMenu) {
    add_option(menu, "Show", {"#display 10,5", "\"One\"", "\"Two\" dropped", "#display", "\"Three\""});
    start();
    host.press(scan::end);
    host.key(13);
    EXPECT_FALSE(run({[&] {
        EXPECT_TRUE(screen_has("One"));
        EXPECT_TRUE(screen_has("Two"));
        EXPECT_FALSE(screen_has("dropped"));
        host.mouse(30, 12);  // moving over the box does not dismiss it
    }, [&] {
        EXPECT_TRUE(screen_has("One"));
        host.key('x');
    }, [&] {
        EXPECT_TRUE(screen_has("Three"));
        EXPECT_FALSE(screen_has("One"));
        host.mouse(30, 12, 1);
    }}));
    EXPECT_FALSE(screen_has("Three"));
    EXPECT_EQ(highlighted(), "Show");
    EXPECT_FALSE(dir.exists("menu.BAT"));
}


// Escape drops the rest of the option, whereas another key goes on with it, as the next test
// shows.
TEST_F(MainLoop, EscapeInABoxEndsTheOption) {
    add_option(menu, "Show", {"#display", "\"Hi\"", "echo after"});
    start();
    host.press(scan::end);
    host.key(13);
    host.key(27);
    EXPECT_FALSE(run());
    EXPECT_FALSE(screen_has("Hi"));
    EXPECT_FALSE(dir.exists("menu.BAT"));
    host.press(scan::end);  // the menu is back and answers keys
    run();
    EXPECT_EQ(highlighted(), "Show");
}

TEST_F(MainLoop, KeyInABoxGoesOnWithTheOption) {
    add_option(menu, "Show", {"#display", "\"Hi\"", "echo after"});
    start();
    host.press(scan::end);
    host.key(13);
    host.key('x');
    ASSERT_TRUE(run());
    EXPECT_EQ(dir.read("menu.BAT"), head + "GJ\necho after\n");
}

// Quoted lines are box text when they follow #display. Here there is none, so they are written out
// as commands, quotes included.
TEST_F(MainLoop, QuotedFirstLineIsAnOrdinaryCommand) {
    add_option(menu, "Quote", {"\"hello\"", "\"more\""});
    start();
    host.press(scan::end);
    host.key(13);
    ASSERT_TRUE(run());
    EXPECT_EQ(dir.read("menu.BAT"), head + "GJ\n\"hello\"\n\"more\"\n");
}

}  // namespace
