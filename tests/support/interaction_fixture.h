// Test helpers for the interaction, the runner and the hand-off: every global record reset,
// the headless host installed, and menus built by hand (without the script reader) and put
// on the window stack as if they were shown.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "script/records.h"

namespace interaction_support {

// Every record the program keeps back to its start values; the headless host in use and the
// video set up on it (80 x 25 colour unless the host says otherwise).
void reset_everything(platform::Headless& host);

// A menu with a title; lines are added with add_option and add_divider.
script::Menu* make_menu(const std::string& title);
// An option line with these command lines (at least one).
script::MenuItem* add_option(script::Menu* menu, const std::string& text,
                             std::initializer_list<std::string> commands);
// A line without commands.
script::MenuItem* add_divider(script::Menu* menu, const std::string& text = "");
// Appends command lines to a record's list.
void add_commands(script::MenuItem* item, std::initializer_list<std::string> commands);

// A function-key slot (1-10) with one command and its footer label ending at label_end.
script::MenuItem* set_function_key(int key, uint8_t label_end,
                                   std::initializer_list<std::string> commands);
// A '#key' definition: character (0 for none) and scan code, in the next free slot.
script::MenuItem* add_key_definition(uint8_t ch, uint8_t scan,
                                     std::initializer_list<std::string> commands);

// Puts the menu on the window stack by hand as the new top level, at this place, with its
// first option current (no drawing; for tests that do not need the window code).
void show_by_hand(script::Menu* menu, uint8_t left, uint8_t top);

// The text of one screen row of the grid, a byte a cell (code page 437).
std::string row_text(int row);

// A temporary directory removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::string path_;
};

// Puts an answer into the option's answer table as a prompt would.
void put_answer(const std::string& token, const std::string& answer, bool typed = false);

// Sets `t` in the environment the program sees (not the process's own).
void set_t(const std::string& value);

// Runs a shell command line; its exit status (-1 when it could not run).
int run_shell(const std::string& command);

struct Fixture : ::testing::Test {
    platform::Headless host;
    int code = -1;  // the exit code when run() saw the program end
    void SetUp() override { reset_everything(host); }
    void TearDown() override;

    // Runs the real main loop until the queued input is used up (false) or the program ends
    // (true, with its code in `code`). Each step runs when the program waits with nothing
    // queued (inside a box or a question too), looks at the screen and queues more input;
    // after the last step the loop comes back to the test.
    using Step = std::function<void()>;
    bool run(std::vector<Step> steps = {});
    // True when some row of the grid shows the text.
    bool screen_has(const std::string& text);
};

// A whole script read by the real reader into a temporary directory, `t` naming menu.BAT there.
struct ScriptFixture : Fixture {
    TempDir dir;
    void SetUp() override;
    // Loads the script and shows the first screen.
    void load(const std::string& text);
    std::string handoff() { return dir.read("menu.BAT"); }
};

}  // namespace interaction_support
