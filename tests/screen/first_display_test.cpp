// The first screen of a run: background, header, footer, display boxes and the first menu
// active with its shadow and highlight; the fatal ending when there is no menu to show.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>

#include "app/handoff.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/environment.h"
#include "script/settings.h"
#include "support/screen_fixture.h"

namespace {

using namespace screen_test;
using screen::windows;

// Builds small scripts by hand in the settings and menu tables, calls start_menus and inspects
// what it leaves behind: the cells drawn, the window levels and the shadow state. A start with
// something to show returns with a menu open and ready for input. One that cannot show its first
// menu ends the process, which the headless host reports as an exception, and ending_code turns
// that into a number. Menus and settings have to be in place before start_menus is called.
class FirstDisplay : public ScreenTest {};

TEST_F(FirstDisplay, ShowsTheFirstScreen) {
    script::settings.header_message = "Test";
    script::settings.shadow = true;
    add_function_key(1, "Help");
    add_display_box({"\"Hi\""}, 2, 5);
    auto* menu = add_menu("Main", {divider("Go"), option("Alpha"), option("Beta")}, 30, 8);
    // Called first so that the hidden cursor checked below is the work of start_menus.
    screen::restore_cursor();
    app::start_menus();

    EXPECT_FALSE(screen::video.cursor.visible);
    EXPECT_EQ(windows.level, 0);
    EXPECT_EQ(screen::top_level()->menu, menu);
    // The first line is a divider, which cannot be highlighted, so the menu opens on the line
    // after it, Alpha.
    EXPECT_EQ(screen::top_level()->item, menu->first_item->next);
    EXPECT_EQ(row_text(1, 0, 7), "│ Test ");
    EXPECT_EQ(row_text(24, 0, 11), " F1= Help  ");
    EXPECT_EQ(row_text(6, 2, 8), "│ Hi │");
    EXPECT_EQ(row_text(0, 0, 3), "┌──");
    EXPECT_EQ(row_text(3, 0, 3), "░░░");
    // The menu: width 8, height 6 at (30, 8).
    EXPECT_EQ(row_text(8, 30, 39), "╔═══════╗");
    EXPECT_EQ(row_text(11, 30, 39), "╟───Go──╢");
    EXPECT_EQ(row_text(12, 30, 39), "║ Alpha ║");
    EXPECT_EQ(attr_at(30, 8), 0x1E);                      // active frame
    EXPECT_EQ(attr_at(31, 12), 0x71);                     // highlight bar
    EXPECT_EQ(attr_at(31, 13), 0x1F);
    // The frame covers columns 30 to 38 and rows 8 to 14, so the shadow lies in column 39 from row
    // 9 and in row 15 from column 31. The cell at (30, 15) keeps the backdrop colour.
    EXPECT_EQ(attr_at(39, 9), 0x08);                      // shadow column
    EXPECT_EQ(attr_at(31, 15), 0x08);                     // shadow row
    EXPECT_EQ(attr_at(30, 15), 0x13);
    EXPECT_TRUE(windows.shadow_active);
    EXPECT_FALSE(windows.shadow_cells.empty());
}

TEST_F(FirstDisplay, NoShadowWhenTheSettingIsOff) {
    add_menu_of(2, "M", 30, 8);
    app::start_menus();
    EXPECT_FALSE(windows.shadow_active);
    EXPECT_TRUE(windows.shadow_cells.empty());
    // The cell right of the frame, one row below its top, would be 0x08 with a shadow; here it is
    // still backdrop.
    EXPECT_EQ(attr_at(uint8_t(screen::top_level()->geometry.right + 1), 9), 0x13);
}

TEST_F(FirstDisplay, StartsFromNoWindowOpen) {
    add_menu_of(2);
    windows.level = 4;  // whatever was there before
    app::start_menus();
    EXPECT_EQ(windows.level, 0);
    EXPECT_TRUE(windows.levels[0].saved_cells.empty());
}

TEST_F(FirstDisplay, ResumesTheRecordedMenus) {
    const auto dir = make_temp_dir("first_display");
    const auto file = dir / "menu.BAT";
    // Line 3 of the first menu opened the sub-menu, then line 2 of the sub-menu ran.
    std::ofstream(file, std::ios::binary) << "@REM   Temporary file for Corvalis :CJBJ\nls\n";
    script::environment.entries = {"t=" + file.string()};
    script::environment.found = true;
    // With this flag off and t naming the file, the menus recorded in its first line are reopened.
    app::handoff.fresh_start = false;
    script::settings.shadow = true;
    auto* first = add_menu("First", {option("a"), option("b"), option("Sub", {"%Sub"})}, 10, 4);
    auto* sub = add_menu("Sub", {option("one"), option("two")}, 40, 8);
    app::start_menus();
    // Resuming consumes the record: the file is gone once the menus are open.
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_EQ(windows.level, 1);
    EXPECT_EQ(screen::top_level()->menu, sub);
    EXPECT_EQ(screen::top_level()->item, sub->first_item->next);
    EXPECT_EQ(windows.levels[0].item, first->first_item->next->next);
    // The first menu inactive with its line marked; the sub-menu active, lit, with a shadow.
    EXPECT_EQ(attr_at(10, 4), 0x1F);
    EXPECT_EQ(attr_at(12, 9), 0x1E);
    EXPECT_EQ(attr_at(40, 8), 0x1E);
    EXPECT_EQ(attr_at(41, 12), 0x71);
    const auto& g = screen::top_level()->geometry;
    EXPECT_EQ(attr_at(uint8_t(g.right + 1), uint8_t(g.top + 1)), 0x08);
    std::filesystem::remove_all(dir);
}

// Returns the exit code if start_menus ends the process, or -1 if it returns normally, which
// cannot be mistaken for the expected 1.
int ending_code(platform::Headless& host) {
    try {
        app::start_menus();
    } catch (const platform::ProcessEnded& e) {
        return e.code;
    }
    (void)host;
    return -1;
}

// With no menu there is nothing to explain in a box, so no wait takes place; the message goes to
// the error output alone.
TEST_F(FirstDisplay, NoFirstMenuIsFatal) {
    EXPECT_EQ(ending_code(host), 1);
    EXPECT_NE(host.error_output.find("Unable to display menu script."), std::string::npos);
    EXPECT_TRUE(waits.empty());
}

struct RefusedCase {
    const char* name;
    std::vector<Line> lines;
    const char* reason;
};

class FirstMenuRefused : public FirstDisplay,
                         public ::testing::WithParamInterface<RefusedCase> {};

// The box is gone by the time the process has ended, so its text is searched for in the screen as
// it stood at the first wait.
TEST_P(FirstMenuRefused, ShowsItsBoxThenEnds) {
    add_menu("Main", GetParam().lines);
    EXPECT_EQ(ending_code(host), 1);
    ASSERT_EQ(waits.size(), 1u);  // the menu's own error box came first
    bool found = false;
    for (int r = 0; r < 25; ++r)
        if (waited_row(0, uint8_t(r)).find(GetParam().reason) != std::string::npos) found = true;
    EXPECT_TRUE(found) << GetParam().reason;
    EXPECT_NE(host.error_output.find("Unable to display menu script."), std::string::npos);
}

std::vector<Line> many_options(int n) {
    std::vector<Line> lines;
    for (int i = 0; i < n; ++i) lines.push_back(option("x"));
    return lines;
}

// 18 options plus title, separator and two frame edges need 22 rows, which is refused on this
// screen. Two dividers fit but leave nothing to highlight. The name becomes part of the test's
// name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstMenuRefused,
    ::testing::Values(RefusedCase{"TooLarge", many_options(18), "The menu is too large."},
                      RefusedCase{"NoOption", {divider("a"), divider("b")},
                                  "The menu has no choosable options."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
