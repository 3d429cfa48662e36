// The terminal changes size: the screen is drawn anew at the new size with the same windows
// open, each rebuilt screen cell for cell what a fresh start at that size shows after the
// inputs that lead to the same place; while the terminal is too small, a one-line notice,
// with the keys typed meanwhile kept and no option run.
#include <gtest/gtest.h>

#include <filesystem>

#include "interaction/rebuild.h"
#include "platform/keys.h"
#include "support/session_fixture.h"

namespace {

namespace scan = platform::scan;
using namespace session_support;

const Input enter = type("\r");
const Input escape = type("\x1b");

// The first menu fits 40 x 12 (it needs 18 x 11), and so does Tools (12 rows); the input box
// needs 61 columns, the password box 41.
const std::string script_text =
    "#shadow\n#timer 1\n #display\n \"Timed out\"\n"
    "#f1=Help\n #display\n \"Help text\"\n#f10=Leave\n #exit\n"
    "#display,2,19,3\n \"Welcome\"\n"
    "%Main Menu\nShow the date\n date\nTools\n %Tools\nAsk me\n #ask NAME,Your name:\n"
    " echo %NAME%\n"
    "%Tools\nAlpha\n echo alpha\nBeta\n echo beta\nPick one\n #ask COLOUR,Colour\n"
    " \"Red\"=red\n \"Blue\"=blue\n echo %COLOUR%\nSecret\n #password abc\n echo ok\n";

struct ResizeCase {
    const char* name;
    std::vector<Input> to_place;  // from the first screen to the windows the case has open
    const char* at_40_by_12;      // the notice there, or nothing: the windows fit
    const char* at_20_by_5;       // the notice there
    const char* directives = "";  // put before the script
};
void PrintTo(const ResizeCase& c, std::ostream* out) { *out << c.name; }

const ResizeCase resize_cases[] = {
    {"first_menu", {}, nullptr, "Too small: 18 x 11"},
    {"sub_menu", {press(scan::down), enter, press(scan::down)}, nullptr, "Too small: 18 x 12"},
    {"ask_prompt_with_typed_text",
     {press(scan::down), press(scan::down), enter, type("Ann")},
     "Terminal too small: 61 x 11 needed", "Too small: 61 x 11"},
    {"exit_question", {escape}, nullptr, "Too small: 18 x 11"},
    {"choice_list",
     {press(scan::down), enter, press(scan::down), press(scan::down), enter, press(scan::down)},
     nullptr, "Too small: 18 x 12"},
    {"password_box",
     {press(scan::down), enter, press(scan::up), enter, type("ab")},
     "Terminal too small: 41 x 12 needed", "Too small: 41 x 12"},
    {"text_box", {press(scan::f(1))}, nullptr, "Too small: 18 x 11"},
    // Placed by the script's default placement, the sub-menu a step down and to the right.
    {"cascaded_sub_menu", {press(scan::down), enter, press(scan::down)}, nullptr,
     "Too small: 18 x 12", "#cascade\n"},
    // The menu beneath numbered, the prompt not.
    {"quick_select_under_a_prompt",
     {press(scan::down), press(scan::down), enter, type("Ann")},
     "Terminal too small: 61 x 11 needed", "Too small: 61 x 11", "#quickselect\n"},
};

struct Resize : SessionTest, ::testing::WithParamInterface<ResizeCase> {};

TEST_P(Resize, EachSizeAsAFreshStartShowsIt) {
    const ResizeCase& c = GetParam();
    script = c.directives + script_text;
    start(80, 25, at(10, 0));
    const auto same = c.to_place;
    std::vector<Moment> steps = {
        input(same),
        check("80 x 25", same).then_resize(132, 43),
        check("132 x 43", same).then_resize(40, 12),
    };
    if (c.at_40_by_12) steps.push_back(notice(c.at_40_by_12).then_resize(80, 25));
    else steps.push_back(check("40 x 12", same).then_resize(80, 25));
    steps.push_back(check("80 x 25 again", same).then_resize(20, 5));
    steps.push_back(notice(c.at_20_by_5).then_resize(80, 25));
    steps.push_back(check("80 x 25 after the notice", same));
    play(steps);
    expect_each_as_fresh();
}

INSTANTIATE_TEST_SUITE_P(Cases, Resize, ::testing::ValuesIn(resize_cases),
                         [](const ::testing::TestParamInfo<ResizeCase>& info) {
                             return std::string(info.param.name);
                         });

// While the notice stands, keys wait and nothing runs: not the timer's option after minutes
// without a key, not Enter, not a click. When the terminal grows they act in order.
TEST_F(SessionTest, KeysTypedWhileTooSmallWaitAndNothingRuns) {
    script = script_text;
    start(80, 25, at(10, 0));
    const std::vector<Input> typed = {press(scan::down), press(scan::down), enter};
    play({resize(20, 5),
          notice("Too small: 18 x 11").then_input({mouse(3, 2, 1)}).then_clock(at(10, 5)),
          notice("Too small: 18 x 11").then_input(typed).then_clock(at(10, 9)),
          notice("Too small: 18 x 11").then_resize(80, 25),
          // Down, Down, Enter: the prompt of "Ask me"
          check("grown", typed)});
    expect_each_as_fresh();
    EXPECT_FALSE(std::filesystem::exists(dir.file("menu.BAT")));
}

// What was typed into a prompt stays through every size, the notice included, and typing
// goes on where it was: the answer is all of it.
TEST_F(SessionTest, ThePromptKeepsItsAnswerThroughEverySize) {
    script = script_text;
    start(80, 25, at(10, 0));
    const bool ended = [&] {
        play({input({press(scan::down), press(scan::down), enter, type("Ann")}),
              resize(132, 43), input({type("e")}), resize(40, 12),
              notice("Terminal too small: 61 x 11 needed").then_input({type("!")}),
              resize(80, 25), check("typed on", {press(scan::down), press(scan::down), enter,
                                                  type("Anne!")}).then_input({enter})});
        return code >= 0;
    }();
    EXPECT_TRUE(ended);
    EXPECT_EQ(code, 0);
    EXPECT_NE(handoff().find("Anne!"), std::string::npos) << handoff();
    expect_each_as_fresh();
}

// A new size while the saver runs: its black screen at that size; the key that ends it
// brings back the windows at that size.
TEST_F(SessionTest, TheSaverFollowsTheSizeAndEndsOnTheNewOne) {
    script = script_text;
    const std::string timer_option = "#timer 1\n #display\n \"Timed out\"\n";
    script.replace(script.find(timer_option), timer_option.size(), "#timer 1\n");  // the saver
    start(80, 25, at(10, 0));
    const std::vector<Input> to_tools = {press(scan::down), enter};
    play({input(to_tools), clock(at(10, 1)), clock(at(10, 2)),
          saver_then({}).then_resize(132, 43), saver_then({type("x")}),
          check("after the saver at 132 x 43", to_tools)});
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].columns, 132);
    expect_each_as_fresh();
}

// A new size while a refused password's box holds: the box comes back at the new place,
// first without its last line, then with it once the hold is over.
TEST_F(SessionTest, ARefusedPasswordsBoxFollowsTheSizeWhileItHolds) {
    script = script_text;
    const std::vector<Input> refused = {press(scan::down), enter, press(scan::up), enter,
                                        type("zz"), enter};
    start(80, 25, at(10, 0));
    for (const Input& in : refused) queue(in);
    Shot held, after;
    run({[&] { host.resize(132, 43); },  // during the hold
         [&] {
             held = Shot{"held", host.presented, host.presented_cursor, host.time, 132, 43, {}, {}};
             host.clock_ms += 2000;
         },
         [&] {
             after = Shot{"after", host.presented, host.presented_cursor, host.time, 132, 43, {}, {}};
         }});

    start(132, 43, at(10, 0));
    for (const Input& in : refused) queue(in);
    Shot fresh_held;
    run({[&] {
        fresh_held =
            Shot{"fresh held", host.presented, host.presented_cursor, host.time, 132, 43, {}, {}};
        host.clock_ms += 2000;
    }});
    const Shot fresh_after{"fresh after", host.presented, host.presented_cursor, host.time, 132,
                           43, {}, {}};
    EXPECT_TRUE(same_screen(held, fresh_held));
    EXPECT_TRUE(same_screen(after, fresh_after));
}

// A terminal too small for the first menu at the start is no resize: the program ends with
// "Unable to display menu script." as ever.
TEST_F(SessionTest, AtTheStartATerminalTooSmallStillEndsTheProgram) {
    script = script_text;
    host.on_idle = [](platform::Headless& h) { h.type("\r"); };  // the menu's own box
    try {
        start(20, 5, at(10, 0));
        ADD_FAILURE() << "the program went on";
    } catch (const platform::ProcessEnded& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 1);
    EXPECT_NE(host.error_output.find("Unable to display menu script."), std::string::npos);
}

}  // namespace
