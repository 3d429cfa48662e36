// What every end-to-end test of the real programs shares: the two builds as the test's
// parameter, a sandbox, a terminal of the chosen size, and starting `corvalis` directly or
// through `corva`. On a failure the screen and standard error are printed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/terminal_harness.h"

namespace e2e {

// "directory": build/corvalis; "bindery": build/bindery/corvalis (each with its corva).
std::filesystem::path build_dir(const std::string& build);
std::string build_label(const ::testing::TestParamInfo<std::string>& info);

struct Size {
    int columns = 80;
    int rows = 25;
};

class ProgramTest : public ::testing::TestWithParam<std::string> {
protected:
    void TearDown() override;

    std::filesystem::path program() const { return build_dir(GetParam()) / "corvalis"; }
    std::filesystem::path corva() const { return build_dir(GetParam()) / "corva"; }
    std::filesystem::path example_script() const;
    // The hand-off name a first start gets (what corva would set).
    std::string handoff_name() const { return (box.tmp() / "corva.tmp").string(); }

    // `corvalis ARGS` with t set for a first start (unless the launch says otherwise).
    Terminal& run_program(const std::vector<std::string>& args, Size size = {},
                          std::map<std::string, std::string> env_add = {},
                          std::vector<std::string> env_remove = {});
    // `corva ARGS` (through /bin/sh, as a user would start it).
    Terminal& run_corva(const std::vector<std::string>& args, Size size = {},
                        std::map<std::string, std::string> env_add = {});
    // `SHELL corva ARGS` as a user starts it from a login shell: under a shell with job
    // control, which then says "corva ended CODE" and waits for a line ("read: LINE"), so
    // that the terminal can be looked at afterwards.
    Launch from_job_shell(const std::string& shell, const std::vector<std::string>& args) const;
    Terminal& launch(Launch l, Size size);

    Sandbox box;
    std::unique_ptr<Terminal> term;
};

// The terminal as a user finds it after the program has ended: normal screen, blank, the
// cursor visible at the top-left, mouse reporting off.
::testing::AssertionResult clean_terminal(const Terminal& t);

// The cells from (column, row) rightwards show `text` (UTF-8, one character a cell) in the
// PC colours given (-1: any colour).
::testing::AssertionResult shows(const Terminal& t, int column, int row, std::string_view text,
                                 int fg = -1, int bg = -1);
// `count` cells from (column, row) rightwards have these PC colours.
::testing::AssertionResult coloured(const Terminal& t, int column, int row, int count, int fg,
                                    int bg);
int pc_fg(const CellView& c);
int pc_bg(const CellView& c);
// What a user sees in a cell; a blank shows its background only.
struct Seen {
    std::string text;
    int fg, bg;
    bool bold, blink, reverse;
    bool operator==(const Seen&) const = default;
};
Seen seen(const Terminal& t, int column, int row);
// Both terminals show the same picture: each cell's character, colours, bold, blink and
// reverse (a blank's background only). `got` is the one under test, `want` the reference.
::testing::AssertionResult same_picture(const Terminal& got, const Terminal& want);
// Leaves the menu as a user does: Esc, then "Exit Menu?" answered Yes.
::testing::AssertionResult leave_through_exit_question(Terminal& t);
// The row on which the text is shown, or -1.
int row_of(const Terminal& t, std::string_view text);
// Some option shows the highlight bar: the menu is up, and no longer throws away what is
// typed (a start empties the keyboard first).
bool menu_up(const Terminal& t);
// Moves to the option by its first letter and chooses it.
::testing::AssertionResult choose(Terminal& t, char letter, std::string_view option);
// The cell at the start of the text has the highlight bar of the default palette
// (blue on light grey).
bool highlighted(const Terminal& t, std::string_view text);

}  // namespace e2e

// Every program test runs for both builds.
#define E2E_FOR_BOTH_BUILDS(Suite)                                                              \
    INSTANTIATE_TEST_SUITE_P(Builds, Suite, ::testing::Values("directory", "bindery"),          \
                             ::e2e::build_label)
