// Working the menu in a real terminal: the mouse as the terminal reports it (hover, clicks,
// the right button, a footer label), the control keys that must do nothing, the display
// words, and the program ending at once when the terminal goes away or is told to stop.
#include <signal.h>

#include "tests/e2e/program_fixture.h"

namespace e2e {
namespace {

class InteractionTest : public ProgramTest {
protected:
    // Main at column 2, row 4: lines on rows 7, 8, 9, columns 3 to 10 inside the frame.
    std::string script() {
        return box.write("menu.mnu",
                         "#notime\n"
                         "#f2=Two\n"
                         " echo two > f2.txt\n"
                         "%Main,2,4\n"
                         "First\n"
                         " echo first > first.txt\n"
                         "Second\n"
                         " echo second > second.txt\n"
                         "Third\n"
                         " echo third > third.txt\n")
            .string();
    }
};

TEST_P(InteractionTest, TheMouseHoversAndClicks) {
    Terminal& t = run_corva({script()});
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "First"); }));
    ASSERT_NE(t.mouse_mode(), 0) << "the program asks for mouse reports";

    // Hovering over a line moves the highlight there.
    t.mouse_move(5, 9);
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Third"); }));
    // Moving to a line and clicking it runs it.
    t.mouse_move(5, 8);
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Second"); }));
    t.click(5, 8);
    ASSERT_TRUE(t.wait_until([&] { return box.read("second.txt") == "second\n"; }));
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Second"); }));
    EXPECT_FALSE(box.exists("third.txt"));
}

TEST_P(InteractionTest, TheRightButtonIsEscapeAndAFooterLabelIsItsKey) {
    Terminal& t = run_corva({script()});
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "First"); }));
    t.mouse_move(40, 15);
    t.click(40, 15, 2);
    ASSERT_TRUE(t.wait_for_text("Exit Menu?"));
    t.click(40, 15, 2);  // Esc at the question: back to the menu
    ASSERT_TRUE(t.wait_until([&] { return !t.contains("Exit Menu?"); }));

    // The pointer over F2's label highlights it (blue on light grey); a click runs F2.
    ASSERT_TRUE(shows(t, 0, 24, " F2= Two ", 15, 1));
    t.mouse_move(3, 24);
    ASSERT_TRUE(t.wait_until([&] { return coloured(t, 0, 24, 9, 1, 7); }));
    t.click(3, 24);
    ASSERT_TRUE(t.wait_until([&] { return box.read("f2.txt") == "two\n"; }));
    EXPECT_TRUE(t.wait_until([&] { return highlighted(t, "First"); }));
}

TEST_P(InteractionTest, ControlKeysAtTheMenuDoNothing) {
    Terminal& t = run_program({script()});
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "First"); }));
    t.type("\x03\x1a\x1c");  // Ctrl-C, Ctrl-Z, Ctrl-backslash
    t.press(Key::Down);      // still working afterwards, and the keys did not choose
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Second"); }));
    EXPECT_TRUE(t.running());
    EXPECT_FALSE(box.exists("first.txt"));
}

TEST_P(InteractionTest, TheProgramEndsWhenToldToOrWhenTheTerminalGoes) {
    for (const bool hang_up : {false, true}) {
        SCOPED_TRACE(hang_up ? "hang-up" : "SIGTERM");
        Terminal& t = run_program({script()});
        ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "First"); }));
        if (hang_up) t.hang_up();
        else ::kill(t.pid(), SIGTERM);
        ASSERT_TRUE(t.wait_exit());
        EXPECT_TRUE(t.status().exited);
        EXPECT_EQ(t.exit_code(), 1);
        // No hand-off file under either name.
        EXPECT_TRUE(box.leftovers().empty()) << box.leftovers().front();
    }
}

TEST_P(InteractionTest, TheDisplayWordChoosesColourOrMonochrome) {
    struct Case {
        const char* word;
        int backdrop_fg, backdrop_bg;  // PC colours
        int bar_fg, bar_bg;
    };
    const Case cases[] = {
        {"mono", 7, 0, 0, 7},
        {"MONO", 7, 0, 0, 7},
        {"color", 3, 1, 1, 7},
        {"Color", 3, 1, 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        Terminal& t = run_program({script(), c.word});
        ASSERT_TRUE(t.wait_until([&] {
            const auto at = t.find("First");
            return at && pc_bg(t.cell(at->first, at->second)) == c.bar_bg;
        }));
        t.settle();
        const auto at = *t.find("First");
        EXPECT_TRUE(shows(t, at.first, at.second, "First", c.bar_fg, c.bar_bg));
        EXPECT_TRUE(shows(t, 40, 15, "░", c.backdrop_fg, c.backdrop_bg));
    }
}

// The picture follows the terminal: each new size is drawn whole at that size (the header's
// border in the last column, the footer on the last row, the menu at its place), and the menu
// still works.
TEST_P(InteractionTest, AResizedTerminalIsDrawnAnewAtItsSize) {
    Terminal& t = run_program({script()});
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "First"); }));

    struct Step {
        int columns, rows;
        Key key;
        const char* highlighted;
    };
    for (const Step& s : {Step{100, 30, Key::Down, "Second"}, Step{60, 20, Key::Up, "First"},
                          Step{80, 25, Key::Down, "Second"}}) {
        SCOPED_TRACE(testing::Message() << s.columns << " x " << s.rows);
        t.resize(s.columns, s.rows);
        ASSERT_TRUE(t.wait_until([&] { return t.cell(s.columns - 1, 0).text == "┐"; }));
        t.press(s.key);
        ASSERT_TRUE(t.wait_until([&] { return highlighted(t, s.highlighted); }));
        t.settle();
        EXPECT_TRUE(shows(t, 0, s.rows - 1, " F2= Two ", 15, 1));
        EXPECT_TRUE(shows(t, s.columns - 1, 1, "│", 1, 3));
        EXPECT_TRUE(shows(t, s.columns - 10, s.rows - 3, "░░░░░░░░░░", 3, 1));
        EXPECT_TRUE(shows(t, 2, 4, "╔"));
        EXPECT_TRUE(t.running());
    }
}

E2E_FOR_BOTH_BUILDS(InteractionTest);

}  // namespace
}  // namespace e2e
