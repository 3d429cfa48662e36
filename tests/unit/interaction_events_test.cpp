// Keys, mouse reports and the event wait turned into state codes.
#include <gtest/gtest.h>

#include "interaction/events.h"
#include "platform/keys.h"
#include "screen/background.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/settings.h"
#include "support/interaction_fixture.h"

namespace {

namespace scan = platform::scan;

using namespace interaction;
using namespace interaction_support;

// Feeds keys, pointer reports and clock changes to a headless host and checks the Event that comes
// back, a state code plus an argument. The fixture shows one menu with options and dividers, and
// the derived fixtures add pointer polling and footer labels. read_key, handle_character and
// poll_mouse are tested on their own first, then wait_event and wait_dismiss, which draw on the
// same host queues. Results depend on shared state: the top window's current item, the idle timer
// settings and the last pointer report. A GOTO_ITEM result only names a line, so a test that needs
// the highlight there moves it itself.
struct Events : Fixture {
    script::Menu* menu = nullptr;
    std::vector<script::MenuItem*> line;
    void SetUp() override {
        Fixture::SetUp();
        // 1 Alpha, 2 apple, 3 divider, 4 Beta, 5 Ant, 6 divider "Zed"
        menu = make_menu("Main");
        // A null entry at index 0 lets line[n] be the menu's line n.
        line.push_back(nullptr);
        line.push_back(add_option(menu, "Alpha", {"a"}));
        line.push_back(add_option(menu, "apple", {"b"}));
        line.push_back(add_divider(menu));
        line.push_back(add_option(menu, "Beta", {"c"}));
        line.push_back(add_option(menu, "Ant", {"d"}));
        line.push_back(add_divider(menu, "Zed"));
        show_by_hand(menu, 10, 4);  // lines on rows 7 to 12, columns 11 to 17
    }
    Event last;  // what the last key, poll or wait gave
    // Queues one key and reads it at once. A key without a character has ch 0 and is told apart by
    // its scan code. MENU input lets key definitions act; TEXT input gives the plain character.
    void key(uint8_t ch, uint8_t scan = 0, Input input = Input::MENU) {
        host.keys.push_back(platform::Key{ch, scan});
        last = read_key(input);
    }
};

struct KeyCase {
    uint8_t ch;
    uint8_t scan;
    uint16_t state;
    uint8_t arg;
};

TEST_F(Events, KeysGiveTheirStates) {
    // Del shares BACK with Backspace, and an undefined F5 still reports KEY with argument 0,
    // whereas F11 gives nothing. Control codes without a meaning here give IDLE.
    const KeyCase cases[] = {
        {0, scan::home, FIRST, 0},  {0, scan::page_up, FIRST, 0},  {0, scan::up, UP, 0},
        {0, scan::down, DOWN, 0},   {0, scan::end, LAST, 0},       {0, scan::page_down, LAST, 0},
        {0, scan::left, BACK, 1},   {0, scan::del, BACK, 1},       {0, scan::right, IDLE, 0},
        {0, scan::insert, IDLE, 0}, {0, scan::f(11), IDLE, 0},     {0, scan::f(5), KEY, 0},
        {8, 0, BACK, 1},     {13, 0, CHOOSE, 0},  {27, 0, ESCAPE, 1}, {'x', 0, KEY, 'x'},
        {3, 0, IDLE, 0},     {26, 0, IDLE, 0},    {28, 0, IDLE, 0},
    };
    for (const KeyCase& c : cases) {
        key(c.ch, c.scan);
        EXPECT_EQ(last.state, c.state) << int(c.ch) << "/" << int(c.scan);
        // For IDLE the argument carries no meaning, so it is not compared.
        if (c.state != IDLE) {
            EXPECT_EQ(last.arg, c.arg) << int(c.ch) << "/" << int(c.scan);
        }
    }
}

TEST_F(Events, FunctionKeyJumpsOnlyWhenDefined) {
    // The slot number is the function key's own number, and it comes back as the argument of JUMP.
    set_function_key(5, 20, {"echo five"});
    key(0, scan::f(5));  // F5
    EXPECT_EQ(last.state, JUMP);
    EXPECT_EQ(last.arg, 5);
    key(0, scan::f(1));  // F1, undefined
    EXPECT_EQ(last.state, KEY);
    EXPECT_EQ(last.arg, 0);
}

TEST_F(Events, KeyDefinitionsComeBeforeLettersButAfterEnterEscBackspace) {
    // Key definitions are numbered from 11, after the slots of F1 to F10. This one has no
    // character, so its scan code decides the match.
    add_key_definition(0, scan::right, {"right"});  // Right arrow: slot 11
    add_key_definition('a', 0x1E, {"a"});    // slot 12
    add_key_definition(13, 0x1C, {"enter"}); // slot 13, never reached
    key(0, scan::right);
    EXPECT_EQ(last.state, JUMP);
    EXPECT_EQ(last.arg, 11);
    // Sent with scan code 0 although the definition holds 0x1E: for a key with a character, the
    // character is enough.
    key('a');
    EXPECT_EQ(last.state, JUMP);
    EXPECT_EQ(last.arg, 12);
    key(13);
    EXPECT_EQ(last.state, CHOOSE);
    // The same key that jumped a moment ago is ordinary text here, otherwise a defined letter
    // could not be typed into a prompt.
    key('a', 0, Input::TEXT);  // typed into a prompt
    EXPECT_EQ(last.state, KEY);
    EXPECT_EQ(last.arg, 'a');
}

TEST_F(Events, EmptyKeySlotsAreSkipped) {
    // Takes slot 11 but has no commands. The search passes over it and finds the second definition
    // of the same key in slot 12.
    script::MenuItem* empty = add_key_definition('q', 0x10, {});
    (void)empty;
    add_key_definition('q', 0x10, {"second"});
    key('q');
    EXPECT_EQ(last.state, JUMP);
    EXPECT_EQ(last.arg, 12);
}

TEST_F(Events, EveryKeyRestartsTheIdleTimer) {
    script::settings.timer_reload = 6;
    // One step before running out; a key that does nothing else still sets the countdown back to
    // the reload value of 6.
    script::settings.timer_countdown = 1;
    key('z');
    EXPECT_EQ(script::settings.timer_countdown, 6);
}

TEST_F(Events, BlankMovesDown) {
    last = handle_character(' ');
    EXPECT_EQ(last.state, DOWN);
}

TEST_F(Events, LetterSearchStepsThroughOptionsAndNeverFindsTheCurrentOne) {
    // From Alpha: a -> apple (2), a -> Ant (5), a -> Alpha (1)
    const int expected[] = {2, 5, 1, 2};
    // The search ignores case, starts after the current line and wraps: from 5 it passes the
    // divider at 6 and arrives at 1.
    for (int n : expected) {
        last = handle_character('A');
        ASSERT_EQ(last.state, GOTO_ITEM);
        EXPECT_EQ(last.arg, n);
        screen::top_level()->item = line[size_t(n)];
    }
    screen::top_level()->item = line[4];  // Beta is the only b
    // The search does not come back to its starting line, so the only match being the current line
    // counts as no match.
    last = handle_character('b');
    EXPECT_EQ(last.state, KEY);
    last = handle_character('z');  // only a divider begins with Z
    EXPECT_EQ(last.state, KEY);
}

TEST_F(Events, QuickSelectDigitsAndLetters) {
    screen::windows.levels[0].numbered = true;  // the menu shown with quick-select on
    struct Case { uint8_t c; uint16_t state; int chosen; };
    const Case cases[] = {
        {'2', CHOOSE, 2}, {'5', CHOOSE, 5}, {'3', KEY, 0},  // a divider
        {'7', KEY, 0},    {'0', KEY, 0},    {'a', KEY, 0},  // beyond the count
        {0x82, KEY, 0},   {'!', KEY, 0},
    };
    for (const Case& c : cases) {
        screen::top_level()->item = line[1];
        screen::windows.levels[0].item = line[1];
        last = handle_character(c.c);
        EXPECT_EQ(last.state, c.state) << c.c;
        if (c.chosen) {
            EXPECT_EQ(screen::top_level()->item, line[size_t(c.chosen)]) << c.c;
            EXPECT_EQ(screen::windows.levels[0].item, line[size_t(c.chosen)]) << c.c;
        } else {
            EXPECT_EQ(screen::top_level()->item, line[1]) << c.c;
        }
    }
}

TEST_F(Events, QuickSelectLettersReachLineTenAndBeyond) {
    // Switched on before the menu is shown, whereas the test above marks a window that is already
    // open.
    script::settings.quickselect = true;
    script::Menu* big = make_menu("Big");
    std::vector<script::MenuItem*> lines;
    for (int i = 1; i <= 12; ++i)
        lines.push_back(add_option(big, "Line " + std::to_string(i), {"x"}));
    show_by_hand(big, 2, 3);
    // Letters go on where the digits stop, in either case: a is 10, b is 11, c is 12. The next
    // one, d, would be 13 and lies past the last line.
    for (auto [c, n] : {std::pair{'a', 10}, {'C', 12}, {'c', 12}, {'b', 11}}) {
        last = handle_character(uint8_t(c));
        EXPECT_EQ(last.state, CHOOSE) << c;
        // This vector has no unused first entry, so line n is at index n - 1.
        EXPECT_EQ(screen::top_level()->item, lines[size_t(n - 1)]) << c;
    }
    last = handle_character('d');
    EXPECT_EQ(last.state, KEY);
}

// Mouse: the menu's lines are rows 7 to 12, its columns 10 (left frame) to 17 (right frame).
struct Mouse : Events {
    // Bit 1 of `b` is the left button and bit 2 the right one, so 3 means both are down. A report
    // is judged against the previous one, which is why the order of polls matters.
    void poll(uint8_t x, uint8_t y, uint8_t b = 0) {
        host.mouse(x, y, b);
        last = poll_mouse();
    }
};

TEST_F(Mouse, TopLeftCellIsIgnored) {
    poll(0, 0, 1);
    EXPECT_EQ(last.state, IDLE);
    // The report is dropped before it is remembered: the pressed button does not show up in the
    // stored pointer either.
    EXPECT_EQ(events.last_pointer, platform::Pointer{});
    poll(0, 0, 2);
    EXPECT_EQ(last.state, IDLE);
}

TEST_F(Mouse, HoverGoesToOptionsOnly) {
    poll(12, 8);  // line 2
    EXPECT_EQ(last.state, GOTO_ITEM);
    EXPECT_EQ(last.arg, 2);
    poll(12, 9);  // divider
    EXPECT_EQ(last.state, IDLE);
    poll(12, 7);  // line 1 is current
    EXPECT_EQ(last.state, IDLE);
    poll(12, 7);  // nothing changed
    EXPECT_EQ(last.state, IDLE);
    poll(10, 8);  // on the frame
    EXPECT_EQ(last.state, IDLE);
}

TEST_F(Mouse, LeavingThroughTitleOrBottomFrame) {
    screen::top_level()->item = line[4];
    // Puts the pointer among the lines first; the jump to the first option comes from leaving them
    // upward, not from being on row 6.
    poll(12, 10);  // line 4, current
    poll(12, 6);   // the separator row above the lines
    EXPECT_EQ(last.state, GOTO_ITEM);
    EXPECT_EQ(last.arg, 1);
    poll(12, 11);  // line 5
    poll(12, 13);  // bottom frame: the last line is a divider, nothing
    EXPECT_EQ(last.state, IDLE);
}

TEST_F(Mouse, LeavingThroughBottomFrameHighlightsTheLastLine) {
    // A seventh line, and an option this time. Line n is on row 6 + n, so the last line is on row
    // 13 and the bottom frame moves to row 14.
    script::MenuItem* bottom = add_option(menu, "Last", {"x"});
    show_by_hand(menu, 10, 4);
    screen::windows.level = 0;
    screen::top_level()->item = line[1];
    poll(12, 12);
    poll(12, 14);
    EXPECT_EQ(last.state, GOTO_ITEM);
    EXPECT_EQ(last.arg, bottom->number);
}

TEST_F(Mouse, LeftClickOnAnOptionChoosesThatOption) {
    // A click sets the current item itself, unlike hovering, so that CHOOSE acts on the line under
    // the pointer.
    poll(12, 10, 1);  // line 4 without hovering first
    EXPECT_EQ(last.state, CHOOSE);
    EXPECT_EQ(screen::top_level()->item, line[4]);
    poll(12, 10, 1);  // held, not new
    EXPECT_EQ(last.state, IDLE);
    // The button has to be seen released before another press counts as new.
    poll(12, 10, 0);
    poll(12, 9, 1);  // divider
    EXPECT_EQ(last.state, CLICK);
    poll(40, 20, 0);
    poll(40, 20, 1);  // backdrop
    EXPECT_EQ(last.state, CLICK);
}

TEST_F(Mouse, RightButtonIsEscape) {
    poll(12, 8, 2);
    EXPECT_EQ(last.state, ESCAPE);
    EXPECT_EQ(last.arg, 1);
    poll(12, 8, 3);  // left newly pressed while right held
    EXPECT_EQ(last.state, CHOOSE);
}

TEST_F(Mouse, ClickOnALowerWindowClosesTheOnesAbove) {
    script::Menu* sub = make_menu("Sub");
    add_option(sub, "One", {"x"});
    show_by_hand(sub, 30, 10);
    script::Menu* subsub = make_menu("Deeper");
    add_option(subsub, "Two", {"x"});
    show_by_hand(subsub, 50, 15);
    // The argument is the number of windows to close. Level 2 is on top, so a click on level 0
    // gives 2 - 0 = 2.
    poll(10, 5, 1);  // the frame of level 0
    EXPECT_EQ(last.state, ESCAPE);
    EXPECT_EQ(last.arg, 2);
    // Releases the button at the new place. The poll before closed nothing, so all three windows
    // are still open and a click on level 1 gives 2 - 1 = 1.
    poll(31, 12, 0);
    poll(31, 12, 1);  // inside level 1
    EXPECT_EQ(last.state, ESCAPE);
    EXPECT_EQ(last.arg, 1);
    EXPECT_EQ(window_at(31, 12), 1);
    EXPECT_EQ(window_at(2, 2), 0);
    poll(50, 15, 0);
    poll(50, 15, 1);  // the current window's own frame
    EXPECT_EQ(last.state, CLICK);
}

TEST_F(Mouse, PointerActionsRestartTheIdleTimer) {
    script::settings.timer_reload = 4;
    script::settings.timer_countdown = 2;
    // The pointer is outside the menu and no button is down; moving it is enough to set the
    // countdown from 2 back to 4.
    poll(30, 20);
    EXPECT_EQ(script::settings.timer_countdown, 4);
}

// Footer: F2 label columns 0-7, F3 missing, F4 8-15.
struct Footer : Mouse {
    void SetUp() override {
        Mouse::SetUp();
        // The second argument is the column just past the label. A label starts where the previous
        // defined one ends, so F4 runs from 8 to 15 and the missing F3 takes no room.
        set_function_key(2, 8, {"two"});
        set_function_key(4, 16, {"four"});
        // Gives the footer row one known attribute, so that a lit label (0x71) and a restored one
        // (0x1F) can be told apart.
        for (int x = 0; x < 80; ++x) screen::set_attribute(uint8_t(x), 24, 0x1F);
    }
    uint8_t attr(int x) { return screen::get_attribute(uint8_t(x), 24); }
};

TEST_F(Footer, LabelUnderThePointerIsLit) {
    poll(9, 24);
    EXPECT_EQ(screen::footer.hot_label, 4);
    EXPECT_EQ(attr(7), 0x1F);
    EXPECT_EQ(attr(8), 0x71);
    EXPECT_EQ(attr(15), 0x71);
    EXPECT_EQ(attr(16), 0x1F);
    // Moving from one label to the other must also put the old label's colours back, which column
    // 8 shows.
    poll(3, 24);
    EXPECT_EQ(screen::footer.hot_label, 2);
    EXPECT_EQ(attr(0), 0x71);
    EXPECT_EQ(attr(8), 0x1F);
    poll(30, 24);  // past the last label
    EXPECT_EQ(screen::footer.hot_label, 0);
    EXPECT_EQ(attr(0), 0x1F);
    poll(3, 24);
    // Leaving the row clears the label as well; the poll before had lit it again.
    poll(3, 20);  // off the footer row
    EXPECT_EQ(screen::footer.hot_label, 0);
    EXPECT_EQ(attr(3), 0x1F);
}

TEST_F(Footer, ClickOnALabelJumps) {
    poll(12, 24);
    poll(12, 24, 1);
    EXPECT_EQ(last.state, JUMP);
    EXPECT_EQ(last.arg, 4);
}

// The wait itself.
TEST_F(Events, WaitPresentsAndBlocksUntilAnEvent) {
    int idles = 0;
    // The host calls this whenever the wait finds nothing to read. The first call adds nothing, so
    // the wait has to go round again; the second queues Enter.
    host.on_idle = [&](platform::Headless& h) {
        ++idles;
        if (idles == 2) h.key(13);
    };
    last = wait_event();
    EXPECT_EQ(last.state, CHOOSE);
    EXPECT_EQ(idles, 2);
    EXPECT_GE(host.present_count, 2);
}

TEST_F(Events, WaitGoesPastKeysThatSetNothing) {
    host.press(scan::right);  // Right: IDLE
    host.key(3);       // Ctrl-C: IDLE
    host.key(27);
    last = wait_event();
    EXPECT_EQ(last.state, ESCAPE);
    // All three keys were taken: the two without effect were consumed, not left in the queue for
    // the next wait.
    EXPECT_TRUE(host.keys.empty());
}

TEST_F(Events, WaitLosesNoKeyBehindAMouseEvent) {
    host.mouse(12, 8);
    // Both are queued before the first wait. Each wait returns one event, so Enter must still be
    // there for the second call.
    host.key(13);
    last = wait_event();
    EXPECT_EQ(last.state, GOTO_ITEM);
    last = wait_event();
    EXPECT_EQ(last.state, CHOOSE);
}

TEST_F(Events, WaitWithNothingQueuedComesBackToTheTest) {
    // With no input and no idle callback the host throws, which keeps a blocking wait from hanging
    // the test.
    EXPECT_THROW(wait_event(), platform::InputExhausted);
}

TEST_F(Events, DismissPassesOverHoverAndKeepsOnlyJumpAndEscape) {
    host.mouse(12, 8);  // GOTO_ITEM, passed over
    // Any ordinary key closes the box, but its state is turned into IDLE so that it does not act
    // on the menu behind it.
    host.key('x');      // KEY dismisses, becomes IDLE
    last = wait_dismiss();
    EXPECT_EQ(last.state, IDLE);
    // The hover report was read and discarded; if it were still queued, a later wait would act on
    // it.
    EXPECT_TRUE(host.pointer_reports.empty());
    host.key(27);
    last = wait_dismiss();
    EXPECT_EQ(last.state, ESCAPE);
    set_function_key(3, 10, {"x"});
    host.press(scan::f(3));
    last = wait_dismiss();
    EXPECT_EQ(last.state, JUMP);
    // Enter closes the box too, and its CHOOSE is turned into IDLE; otherwise the highlighted
    // option would run.
    host.key(13);
    last = wait_dismiss();
    EXPECT_EQ(last.state, IDLE);
}

TEST_F(Events, BreakKeysDoNotDismissABox) {
    host.key(3);
    host.key(26);
    host.key(28);
    // The exception shows that the three keys were read without ending the wait, which then ran
    // out of input.
    EXPECT_THROW(wait_dismiss(), platform::InputExhausted);
}

}  // namespace

namespace {

using namespace interaction;
using namespace interaction_support;

struct Waiting : Fixture {};

TEST_F(Waiting, EveryEmptyPassSleepsInTheHostAfterPresenting) {
    int idles = 0;
    host.on_idle = [&](platform::Headless&) {
        // Breaks off in the fifth sleep. Equal counts of 5 show one screen update before each
        // sleep, the last one included.
        if (++idles == 5) throw platform::InputExhausted{};
    };
    EXPECT_THROW(wait_event(), platform::InputExhausted);
    EXPECT_EQ(host.wait_count, 5);
    EXPECT_EQ(host.present_count, 5);
}

TEST_F(Waiting, ClockIsLookedAtOnEveryWakeAndTheTimerEndsTheWait) {
    script::settings.timer_reload = 3;  // a timer of two minutes
    script::settings.timer_countdown = 3;
    // The clock moves only here, one minute per sleep and wrapping at 60, so the wait has to read
    // it after each wake to notice.
    host.on_idle = [&](platform::Headless& h) { h.time.minute = uint8_t((h.time.minute + 1) % 60); };
    const Event last = wait_event();
    EXPECT_EQ(last.state, JUMP);
    // The timer reports itself as JUMP with argument 0, a number that no function key or key
    // definition uses in these tests.
    EXPECT_EQ(last.arg, 0);
    EXPECT_LE(host.wait_count, 4);
}

}  // namespace
