// Shared help for screen tests: a fixture that puts every global back to its start value and
// runs on the headless host, rows of the grid read back as UTF-8 text, attribute maps, and
// script records (menus, function keys, display boxes) built by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "script/records.h"

namespace screen_test {

// Every global record back to its start value (settings, messages, script records, windows,
// events, clock, hand-off, answers).
void reset_all_globals();

// The characters of row `row`, columns [from, to), as UTF-8 (to 255: the end of the row); the
// right half of a wide character adds nothing.
std::string row_text(uint8_t row, uint8_t from = 0, uint8_t to = 255);
// The whole grid, rows joined by '\n'.
std::string screen_text();
// The attributes of a row, columns [from, to).
std::vector<uint8_t> row_attributes(uint8_t row, uint8_t from = 0, uint8_t to = 255);
// The attributes of a row as one character each from `legend`; '?' for any other attribute.
std::string attribute_map(uint8_t row, const std::map<uint8_t, char>& legend, uint8_t from = 0,
                          uint8_t to = 255);
uint8_t attr_at(uint8_t column, uint8_t row);
// The character of a cell, without its marks (0 for the right half of a wide one).
char32_t char_at(uint8_t column, uint8_t row);
// A copy of every cell, for comparing the screen before and after.
std::vector<platform::Cell> snapshot();

// Opens a menu as the program does: its window as the new top level (1), or the error box
// that says why it cannot (0).
int open_menu(script::Menu* menu);
// Opens a text box as the program does, left open for the test (true); or the box saying it
// is too large (false).
bool open_box(const std::vector<std::string>& lines, uint8_t column, uint8_t row,
              uint8_t palette);

// A new empty directory of its own under the system's temporary directory (a random name,
// so that test runs side by side never share one); the caller removes it.
std::filesystem::path make_temp_dir(const std::string& tag);

// One line of a hand-made menu: an option (with commands) or a divider (without).
struct Line {
    std::string text;
    std::vector<std::string> commands;  // empty: a divider
};
Line option(std::string text, std::vector<std::string> commands = {"echo"});
Line divider(std::string text = "");

// A menu with its lines, appended to the records (the first one becomes first_menu).
script::Menu* add_menu(const std::string& title, const std::vector<Line>& lines,
                       uint8_t column = 255, uint8_t row = 255, uint8_t palette = 0);
// A menu of `count` options named "Option 1", "Option 2", …
script::Menu* add_menu_of(int count, const std::string& title = "Menu", uint8_t column = 255,
                          uint8_t row = 255);
// Function key 1-10 with its label (no commands: a slot left empty, as loading leaves it).
script::MenuItem* add_function_key(int key, const std::string& label,
                                   std::vector<std::string> commands = {"echo"});
// A display box from its script lines (as written after the blank, e.g. "\"Welcome\"").
script::DisplayBox* add_display_box(const std::vector<std::string>& lines, uint8_t column = 255,
                                    uint8_t row = 255, uint8_t palette = 0);
script::CommandLine* command_list(const std::vector<std::string>& texts);

// The fixture: a headless 80 x 25 colour host (change `host` and call start_screen() again
// for another size), globals reset before and after, the clock off. Whenever the program waits with nothing
// queued, the screen is kept in `waits` and `dismiss_key` is typed (Enter unless changed), so
// an error box can be read as it stood and is then dismissed.
class ScreenTest : public ::testing::Test {
protected:
    platform::Headless host;
    std::vector<std::vector<platform::Cell>> waits;  // the grid at each wait
    uint8_t dismiss_key = 13;
    void SetUp() override;
    void TearDown() override;
    // init_video on the host as it is now set, with the display word.
    void start_screen(const std::string& display_word = "");
    // Row `row` of the grid as it stood at wait `index` (UTF-8, like row_text).
    std::string waited_row(size_t index, uint8_t row, uint8_t from = 0, uint8_t to = 255) const;
    uint8_t waited_attr(size_t index, uint8_t column, uint8_t row) const;
};

}  // namespace screen_test
