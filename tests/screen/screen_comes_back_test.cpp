// The screen after the timer's option, after the saver, across a change of the clock's length,
// with a box over the header at a minute change, and the footer label under the pointer after
// the saver: at each moment the same, cell for cell, as a fresh start at that moment shows
// after the inputs that lead to the same place.
#include <gtest/gtest.h>

#include "platform/keys.h"
#include "support/session_fixture.h"

namespace {

namespace scan = platform::scan;
using namespace session_support;

const Input enter = type("\r");

struct BackCase {
    const char* name;
    std::string script;
    platform::LocalTime start;
    std::vector<Moment> steps;
};

std::string lines_of(int count, int width) {
    std::string out;
    for (int i = 0; i < count; ++i) out += " \"" + std::string(size_t(width), char('a' + i)) + "\"\n";
    return out;
}

const std::string tools = "%Tools\nAlpha\n echo alpha\nBeta\n echo beta\n";
const std::vector<Input> to_beta = {press(scan::down), enter, type("Ann"), enter,
                                    press(scan::down)};

std::vector<BackCase> cases(const std::string& backdrop) {
    return {
        {"timer_option_box",
         "#timer 1\n #display\n \"Timed out\"\n#shadow\n#f1=Help\n #display\n \"Help\"\n"
         "#display,2,19,3\n \"Welcome\"\n%Main\nShow\n #display\n \"Timed out\"\nOther\n echo\n",
         at(10, 0),
         {clock(at(10, 1)),
          // The timer's box stands on the screen as the same box chosen by hand would.
          check("timer box", {enter}).then_clock(at(10, 2)),
          check("box a minute later", {enter}).then_input({enter}),
          check("box closed")}},
        {"timer_zero_first_screen",
         "#timer 0\n#f1=Help\n #display\n \"Help\"\n%Main\nShow\n echo\n",
         at(10, 0),
         {check("first screen", {}, "#f1=Help\n #display\n \"Help\"\n%Main\nShow\n echo\n")}},
        {"saver_twice_after_a_prompt",
         "#timer 1\n#backdrop file=" + backdrop + "\n#shadow\n#f1=Help\n #display\n \"Help\"\n"
         "#display,2,19,3\n \"Welcome\"\n%Main\nFirst\n echo first\nTools\n #ask NAME,Your name\n"
         " %Tools\n" + tools,
         at(10, 0),
         {input({press(scan::down), enter}),
          input({type("Ann"), enter}),
          input({press(scan::down)}),
          clock(at(10, 1)),
          clock(at(10, 2)),  // the timer runs out
          saver_then({type("x")}),
          check("after the saver", to_beta).then_clock(at(10, 3)),
          saver_then({type("x")}),
          check("after the second saver", to_beta)}},
        {"clock_from_33_to_29_characters",
         "%Main\nFirst\n echo first\n",
         at(23, 59, 3, 30, 9),  // Wednesday, September 30, 11:59 pm
         {clock(at(0, 0, 4, 1, 10)),  // Thursday, October 1, 12:00 am
          check("shorter clock")}},
        {"box_over_the_header_at_a_minute",
         "#shadow\n%Main\nShow\n #display\n" + lines_of(22, 40) + "Other\n echo\n",
         at(10, 0),
         {input({enter}),
          check("box open", {enter}).then_clock(at(10, 1)),
          check("box at the next minute", {enter}).then_input({enter}),
          check("box closed")}},
        {"display_box_over_the_clock",
         "#display,50,0\n \"A box of the background over the clock\"\n%Main\nFirst\n echo first\n",
         at(10, 0),
         {clock(at(10, 1)), check("clock under the display box")}},
        {"lit_label_after_the_saver",
         "#timer 1\n#f1=Help\n #display\n \"Help\"\n#f2=More\n #display\n \"More\"\n"
         "%Main\nFirst\n echo first\n",
         at(10, 0),
         {clock(at(10, 1)),
          saver_then({mouse(3, 24)}),  // the pointer onto F1's label ends the saver
          input({mouse(5, 24)}),  // and moves within it
          check("label lit", {mouse(5, 24)})}},
    };
}

struct ScreenComesBack : SessionTest, ::testing::WithParamInterface<size_t> {};

TEST_P(ScreenComesBack, AsAFreshStartShowsIt) {
    // Rows 0-2 lie under the header; rows 3 and 4 show.
    dir.write("backdrop.txt", "1\n2\n3\nBackdrop row three\nand row four\n");
    const BackCase c = cases(dir.file("backdrop.txt"))[GetParam()];
    script = c.script;
    start(80, 25, c.start);
    play(c.steps);
    ASSERT_FALSE(shots.empty());
    expect_each_as_fresh();
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenComesBack, ::testing::Range(size_t(0), cases("").size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(cases("")[info.param].name);
                         });

}  // namespace
