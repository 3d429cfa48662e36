// Whole sessions on the headless host with a clock the test moves: a script read by the real
// reader, the first display and the real main loop, and at chosen waits the screen kept and
// later compared, cell for cell, with what a fresh start shows at that moment (the same time
// and terminal size) after the inputs that lead to the same place.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "support/interaction_fixture.h"

namespace session_support {

// Something the user does.
struct Input {
    std::string type;   // characters typed
    uint8_t press = 0;  // an extended key (scan code)
    std::optional<platform::Pointer> mouse;
};
Input type(std::string chars);
Input press(uint8_t scan);
Input mouse(uint8_t column, uint8_t row, uint8_t buttons = 0);

// What the program showed at one wait, and the moment it showed it.
struct Shot {
    std::string label;
    platform::Grid grid;
    platform::CursorState cursor;
    platform::LocalTime time;
    uint8_t columns = 80, rows = 25;
    std::vector<Input> same_as;  // a fresh start given these inputs shows the same
    std::string same_script;     // … of this script (empty: the session's own)
};

// One step, done when the program next waits with nothing queued: first the screen is kept
// (when `check` names it), then the clock moves, the terminal changes size, and the input
// is queued.
struct Moment {
    std::string check;                     // empty: nothing kept
    std::vector<Input> same_as;            // the fresh start's inputs for the check
    std::string same_script;               // and its script (empty: the session's own)
    std::optional<platform::LocalTime> time;
    std::optional<std::pair<uint8_t, uint8_t>> size;  // columns, rows
    std::vector<Input> input;
    bool saver = false;  // the screen here is the saver's: black but for one row of text
    std::string notice;  // the screen here is blank but for this text, centred

    Moment then_clock(platform::LocalTime t) const;
    Moment then_input(std::vector<Input> in) const;
    Moment then_resize(uint8_t columns, uint8_t rows) const;
};
// The screen kept here, to equal a fresh start given these inputs (of another script when
// one is named).
Moment check(std::string label, std::vector<Input> same_as = {}, std::string same_script = {});
Moment clock(platform::LocalTime t);
Moment input(std::vector<Input> in);
Moment resize(uint8_t columns, uint8_t rows);
// The saver's screen is shown here, then the input is queued.
Moment saver_then(std::vector<Input> in);
// Only this text is shown here, centred on the middle row.
Moment notice(std::string text);

platform::LocalTime at(uint8_t hour, uint8_t minute, uint8_t weekday = 2, uint8_t day = 5,
                       uint8_t month = 3);

struct SessionTest : interaction_support::ScriptFixture {
    std::string script;
    std::string script_for_start;  // another script for one start
    std::vector<Shot> shots;

    // Every record reset, the terminal at this size and the clock at this time, the script
    // read and the first screen shown (the clock on unless the script says "notime").
    void start(uint8_t columns, uint8_t rows, platform::LocalTime time);
    // Runs the main loop through the steps; the shots kept are in `shots`.
    void play(const std::vector<Moment>& steps);
    // The screen a fresh start shows at the shot's time and size after its inputs.
    Shot fresh(const Shot& like);
    // Every shot compared with its fresh start.
    void expect_each_as_fresh();
    void queue(const Input& in);
};

// Cell-for-cell equality, with the rows that differ (characters and attributes) in the
// message.
::testing::AssertionResult same_screen(const Shot& got, const Shot& want);

}  // namespace session_support
