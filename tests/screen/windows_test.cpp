// Menu windows on the headless grid: sizing limits, placement and clamping, cascade, drawing
// active and inactive, the highlight, the shadow, and closing back to the exact cells.
#include <gtest/gtest.h>

#include "interaction/boxes.h"
#include "screen/background.h"
#include "screen/text_box.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/settings.h"
#include "support/screen_fixture.h"

namespace {

using namespace screen_test;
using screen::windows;

// Menus are opened on the headless grid, drawn, lit and closed, and the cells are compared with
// what was there before. A menu is its longest line + 3 wide and its number of lines + 3 high,
// with the title in row top + 1 and the first line in row top + 3. Opening sets the place and the
// current option, drawing with null gives the active look, and drawing with an item gives the
// inactive look with that item marked. A menu on top is made inactive before another opens, so
// that closing the upper one leaves the lower one as it was covered.
class MenuWindow : public ScreenTest {
protected:
    // Opens and draws the menu active with its first option lit, as the main loop shows it.
    bool show(script::Menu* menu) {
        // Opening comes first because drawing and lighting work on the top level. Lighting comes
        // last because drawing with null marks no option. After a refusal nothing is drawn, since
        // the top level would still be the menu below.
        if (!open_menu(menu)) return false;
        screen::draw_menu_window(nullptr);
        screen::move_highlight(screen::top_level()->item);
        return true;
    }
    // The top menu drawn inactive, as before anything opens above it.
    void deactivate() { screen::draw_menu_window(screen::top_level()->item); }
    const screen::Geometry& g() const { return screen::top_level()->geometry; }
};

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST_F(MenuWindow, DrawsFrameTitleOptionsAndDividers) {
    auto* menu = add_menu("Main", {option("Word Processor"), divider(), option("Beta"),
                                   divider("Net")});
    ASSERT_TRUE(show(menu));
    // "Word Processor" has 14 characters: width 17, left (80 - 17) / 2 = 31. Four lines give
    // height 7 and top (24 - 7) / 2 = 8.
    EXPECT_EQ(g().left, 31);
    EXPECT_EQ(g().right, 48);
    EXPECT_EQ(g().top, 8);
    EXPECT_EQ(g().bottom, 15);
    EXPECT_EQ(g().width, 17);
    EXPECT_EQ(g().height, 7);
    const std::vector<std::string> rows = {
        "╔════════════════╗", "║      Main      ║", "╠════════════════╣",
        "║ Word Processor ║", "╟────────────────╢", "║ Beta           ║",
        "╟───────Net──────╢", "╚════════════════╝"};
    for (size_t k = 0; k < rows.size(); ++k)
        EXPECT_EQ(row_text(uint8_t(8 + k), 31, 49), rows[k]) << "row " << 8 + k;

    // Palette 0: frame yellow on blue, title and options white on blue, bar blue on grey.
    const std::map<uint8_t, char> legend = {{0x1E, 'f'}, {0x1F, 't'}, {0x71, 'B'}};
    EXPECT_EQ(attribute_map(8, legend, 31, 49), repeat("f", 18));
    EXPECT_EQ(attribute_map(9, legend, 31, 49), "f" + repeat("t", 16) + "f");
    // The bar fills the whole row between the frames, not just the text. Dividers, with or without
    // a title, are in the frame's colour.
    EXPECT_EQ(attribute_map(11, legend, 31, 49), "f" + repeat("B", 16) + "f");
    EXPECT_EQ(attribute_map(12, legend, 31, 49), repeat("f", 18));
    EXPECT_EQ(attribute_map(13, legend, 31, 49), "f" + repeat("t", 16) + "f");
    EXPECT_EQ(attribute_map(14, legend, 31, 49), repeat("f", 18));
    EXPECT_EQ(windows.level, 0);
    EXPECT_EQ(windows.levels[0].item, menu->first_item);
    EXPECT_TRUE(windows.levels[0].saved_cells.empty());  // the first menu never closes
}

TEST_F(MenuWindow, InactiveMarksTheCurrentOption) {
    auto* menu = add_menu("Main", {option("One"), option("Two")});
    ASSERT_TRUE(show(menu));
    // The mark is moved off the first option, so that the test shows it follows the current item
    // and not the first row.
    screen::move_highlight(menu->first_item->next);
    deactivate();
    // Inactive: frame in byte 3 (white), the marked option's text in byte 4 (yellow).
    const uint8_t top = g().top, left = g().left, right = g().right;
    EXPECT_EQ(attr_at(left, top), 0x1F);
    EXPECT_EQ(attr_at(uint8_t(left + 2), uint8_t(top + 3)), 0x1F);
    for (int c = left + 1; c < right; ++c)
        EXPECT_EQ(attr_at(uint8_t(c), uint8_t(top + 4)), 0x1E) << c;
}

TEST_F(MenuWindow, MoveHighlightChangesOnlyAttributes) {
    auto* menu = add_menu("Main", {option("One"), divider(), option("Three")});
    ASSERT_TRUE(show(menu));
    const auto before = snapshot();
    // The divider is a line of its own in row top + 4, so the third item is in row top + 5.
    script::MenuItem* three = menu->first_item->next->next;
    screen::move_highlight(three);
    EXPECT_EQ(screen::top_level()->item, three);
    EXPECT_EQ(windows.levels[0].item, three);
    const auto after = snapshot();
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i].ch, after[i].ch) << i;
    EXPECT_EQ(attr_at(uint8_t(g().left + 1), uint8_t(g().top + 3)), 0x1F);
    EXPECT_EQ(attr_at(uint8_t(g().left + 1), uint8_t(g().top + 5)), 0x71);
    EXPECT_EQ(attr_at(g().right, uint8_t(g().top + 5)), 0x1E);  // the frame keeps its colour
}

TEST_F(MenuWindow, QuickSelectNumbersOptions) {
    script::settings.quickselect = true;
    auto* menu = add_menu_of(12);
    ASSERT_TRUE(show(menu));
    // The digits run out at nine and letters follow, so option 10 is A and option 12 is C. Each
    // number takes one column, and the widest text and the numbering together need 12 between the
    // blanks.
    EXPECT_EQ(g().width, 9 + 6);  // "Option 12" plus number, ')' and blanks
    EXPECT_EQ(row_text(uint8_t(g().top + 3), g().left, uint8_t(g().right + 1)),
              "║ 1) Option 1  ║");
    EXPECT_EQ(row_text(uint8_t(g().top + 12), g().left, uint8_t(g().right + 1)),
              "║ A) Option 10 ║");
    EXPECT_EQ(row_text(uint8_t(g().top + 14), g().left, uint8_t(g().right + 1)),
              "║ C) Option 12 ║");
}

// The size limits of an 80 x 25 screen: height = lines + 3 at most 20, width at most 78.
struct SizeCase {
    const char* name;
    int lines;
    int text_length;
    bool quickselect;
    bool opens;
};

class MenuSize : public MenuWindow, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(MenuSize, LimitsOf80By25) {
    const SizeCase& c = GetParam();
    script::settings.quickselect = c.quickselect;
    std::vector<Line> lines;
    for (int i = 0; i < c.lines; ++i)
        lines.push_back(option(i == 0 ? std::string(size_t(c.text_length), 'x') : "y"));
    auto* first = add_menu("First", {option("Only")});
    auto* menu = add_menu("T", lines);
    // A menu is already open below, so that a refusal can be seen to leave its menu, its item and
    // its cells alone.
    ASSERT_TRUE(show(first));
    deactivate();
    const auto before = snapshot();
    EXPECT_EQ(open_menu(menu), c.opens ? 1 : 0);
    if (c.opens) {
        EXPECT_EQ(windows.level, 1);
        EXPECT_EQ(screen::top_level()->menu, menu);
    } else {
        EXPECT_EQ(windows.level, 0);
        EXPECT_EQ(screen::top_level()->menu, first);
        EXPECT_EQ(screen::top_level()->item, first->first_item);
        // Equal snapshots also mean that the error box for the refusal has closed and put back
        // what it covered.
        EXPECT_EQ(snapshot(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuSize,
    ::testing::Values(SizeCase{"SeventeenLines", 17, 5, false, true},
                      SizeCase{"EighteenLines", 18, 5, false, false},
                      SizeCase{"Text75", 1, 75, false, true},
                      SizeCase{"Text76", 1, 76, false, false},
                      SizeCase{"Text72Numbered", 1, 72, true, true},
                      SizeCase{"Text73Numbered", 1, 73, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuWindow, TitleCountsTowardsWidth) {
    auto* wide = add_menu(std::string(75, 't'), {option("a")});
    auto* wider = add_menu(std::string(76, 't'), {option("a")});
    // The wider one goes first, while no window is open: a refusal must not leave a level behind.
    EXPECT_EQ(open_menu(wider), 0);
    EXPECT_EQ(windows.level, screen::no_window);
    EXPECT_EQ(open_menu(wide), 1);
    EXPECT_EQ(g().width, 78);
    // Centred it would start at (80 - 78) / 2 = 1 and end at 79. A menu may end at column 78 at
    // most, which leaves column 79 for its shadow, so it moves to 0.
    EXPECT_EQ(g().left, 0);
    EXPECT_EQ(g().right, 78);
}

// The asked column and row, 255 meaning centred, and the edges that must result. Menus keep to
// rows 3 to 23 and columns 0 to 78, a tighter area than that of text boxes, which may start in row
// 0 and end in column 79.
struct PlaceCase {
    const char* name;
    uint8_t column, row;
    int lines;
    uint8_t left, top, right, bottom;
};

class MenuPlace : public MenuWindow, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(MenuPlace, PlacesAndClamps) {
    const PlaceCase& c = GetParam();
    // Width: "Option n" + 3 = 11.
    ASSERT_EQ(open_menu(add_menu_of(c.lines, "Menu", c.column, c.row)), 1);
    EXPECT_EQ(int(g().left), c.left);
    EXPECT_EQ(int(g().top), c.top);
    EXPECT_EQ(int(g().right), c.right);
    EXPECT_EQ(int(g().bottom), c.bottom);
}

// Three lines give height 6: row 20 would end at 26, so the top moves to 17. The 17 lines are
// centred at row 2 and then pushed down to 3; their longest text is "Option 17", which makes them
// one column wider. The last two cases would wrap in a byte: 250 + 11 gives 5 and 250 + 6 gives 0,
// and both would pass as fitting.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuPlace,
    ::testing::Values(PlaceCase{"Centred", 255, 255, 3, 34, 9, 45, 15},
                      PlaceCase{"AsGiven", 10, 4, 3, 10, 4, 21, 10},
                      PlaceCase{"Column75MovesLeft", 75, 4, 3, 67, 4, 78, 10},
                      PlaceCase{"Row1MovesDown", 10, 1, 3, 10, 3, 21, 9},
                      PlaceCase{"Row0MovesDown", 10, 0, 3, 10, 3, 21, 9},
                      PlaceCase{"ReachingRow24MovesUp", 10, 20, 3, 10, 17, 21, 23},
                      PlaceCase{"SeventeenLinesCentred", 255, 255, 17, 34, 3, 46, 23},
                      PlaceCase{"FarRightDoesNotWrap", 250, 4, 3, 67, 4, 78, 10},
                      PlaceCase{"FarDownDoesNotWrap", 10, 250, 3, 10, 17, 21, 23}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuWindow, CascadeStepsFromTheFirstMenu) {
    script::settings.cascade = true;
    std::vector<script::Menu*> menus;
    for (int i = 0; i < 4; ++i) menus.push_back(add_menu_of(3, "Menu", 10, 4));
    ASSERT_TRUE(show(menus[0]));
    // All four ask for the same place, and each level adds the default step of 4 columns and 1
    // row.
    const std::vector<std::pair<int, int>> expected = {{10, 4}, {14, 5}, {18, 6}, {22, 7}};
    EXPECT_EQ(g().left, 10);
    for (size_t i = 1; i < menus.size(); ++i) {
        deactivate();
        ASSERT_TRUE(show(menus[i]));
        EXPECT_EQ(g().left, expected[i].first) << i;
        EXPECT_EQ(g().top, expected[i].second) << i;
    }
}

TEST_F(MenuWindow, CascadeOnlyForTheFirstMenusPlacement) {
    script::settings.cascade = true;
    auto* first = add_menu_of(3, "Menu", 10, 4);
    auto* elsewhere = add_menu_of(3, "Menu", 40, 6);
    auto* centred = add_menu_of(3, "Menu", 10, 255);
    ASSERT_TRUE(show(first));
    deactivate();
    // This one names a place other than the first menu's and is taken at its word, although it is
    // the second window.
    ASSERT_TRUE(show(elsewhere));
    EXPECT_EQ(g().left, 40);
    EXPECT_EQ(g().top, 6);
    deactivate();
    ASSERT_TRUE(show(centred));  // a centred row never cascades
    // The column is the one given, without a step, and the row is centred: (24 - 6) / 2 = 9.
    EXPECT_EQ(g().left, 10);
    EXPECT_EQ(g().top, 9);
}

TEST_F(MenuWindow, CascadeIsClamped) {
    script::settings.cascade = true;
    script::settings.cascade_dx = 30;
    script::settings.cascade_dy = 10;
    std::vector<script::Menu*> menus;
    for (int i = 0; i < 3; ++i) menus.push_back(add_menu_of(3, "Menu", 10, 4));
    ASSERT_TRUE(show(menus[0]));
    deactivate();
    ASSERT_TRUE(show(menus[1]));
    // One step from (10, 4) still fits, with the right edge at 51 and the bottom at 20.
    EXPECT_EQ(g().left, 40);
    EXPECT_EQ(g().top, 14);
    deactivate();
    ASSERT_TRUE(show(menus[2]));
    // Two steps would be (70, 24). The usual limits apply after the step and bring the corner back
    // to (67, 17).
    EXPECT_EQ(g().right, 78);
    EXPECT_EQ(g().bottom, 23);
}

TEST_F(MenuWindow, AllDividersCannotOpen) {
    auto* first = add_menu_of(2);
    // A menu needs an option to be current, and dividers cannot be; the refusal has to come before
    // the level changes.
    auto* dividers = add_menu("D", {divider("a"), divider()});
    ASSERT_TRUE(show(first));
    deactivate();
    const auto before = snapshot();
    EXPECT_EQ(open_menu(dividers), 0);
    EXPECT_EQ(windows.level, 0);
    EXPECT_EQ(screen::top_level()->menu, first);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(MenuWindow, FirstOptionIsCurrentAfterOpening) {
    auto* menu = add_menu("M", {divider("x"), option("a"), option("b")});
    ASSERT_EQ(open_menu(menu), 1);
    // The leading divider is passed over, so the highlight starts on a line that can be chosen.
    EXPECT_EQ(screen::top_level()->item, menu->first_item->next);
}

TEST_F(MenuWindow, NoMenuKeepsTheTopItem) {
    auto* menu = add_menu_of(3);
    ASSERT_TRUE(show(menu));
    // The second option is made current, because a call that reset the item to the first one would
    // otherwise go unnoticed.
    screen::move_highlight(menu->first_item->next);
    EXPECT_EQ(screen::open_menu_window(nullptr, false), screen::Refusal::NO_MENU);
    EXPECT_EQ(screen::top_level()->item, menu->first_item->next);
    EXPECT_EQ(windows.level, 0);
}

TEST_F(MenuWindow, EleventhMenuRefusedWithTenIntact) {
    std::vector<script::Menu*> menus;
    // Each menu has its own title and place, so mixed-up levels would show in the geometry and in
    // the cells.
    for (int i = 0; i < 11; ++i) menus.push_back(add_menu_of(2, "M" + std::to_string(i),
                                                             uint8_t(2 + 4 * i), uint8_t(3 + i)));
    for (int i = 0; i < 10; ++i) {
        if (i) deactivate();
        ASSERT_TRUE(show(menus[size_t(i)])) << i;
    }
    // The top menu's item is not the one it got on opening, so the checks below would catch a
    // refusal that set it anew.
    screen::move_highlight(menus[9]->first_item->next);
    deactivate();
    const auto before = snapshot();
    EXPECT_EQ(open_menu(menus[10]), 0);
    EXPECT_EQ(windows.level, 9);
    EXPECT_EQ(screen::top_level()->menu, menus[9]);
    EXPECT_EQ(screen::top_level()->item, menus[9]->first_item->next);
    EXPECT_EQ(g().left, 2 + 4 * 9);
    EXPECT_EQ(snapshot(), before);
    // The refused menu must not have been written over any of the ten levels.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(windows.levels[size_t(i)].menu, menus[size_t(i)]);
    // All ten still close back one by one to the first menu.
    for (int i = 9; i > 0; --i) screen::close_windows();
    EXPECT_EQ(windows.level, 0);
}

TEST_F(MenuWindow, ClosingRestoresEveryCellIncludingFooterUnderTheShadow) {
    add_function_key(1, "Help");
    add_function_key(3, "Exit");
    screen::draw_backdrop();
    screen::draw_header();
    screen::draw_footer();
    windows.shadow_active = true;
    screen::allocate_shadow_cells();
    auto* first = add_menu_of(3, "First", 10, 4);
    auto* low = add_menu_of(3, "Low", 2, 20);  // bottom frame on row 23, shadow on the footer
    ASSERT_TRUE(show(first));
    deactivate();
    // The first menu has lost its own shadow by now, so the snapshot holds just its inactive look.
    const auto before = snapshot();
    ASSERT_TRUE(show(low));
    EXPECT_EQ(g().bottom, 23);
    // The shadow: row 24 from left + 1 to right + 1, column right + 1 from top + 1 to bottom.
    for (int c = g().left + 1; c <= g().right + 1; ++c) EXPECT_EQ(attr_at(uint8_t(c), 24), 0x08);
    EXPECT_EQ(attr_at(g().left, 24), 0x1F);
    EXPECT_EQ(attr_at(uint8_t(g().right + 2), 24), 0x1F);
    for (int r = g().top + 1; r <= g().bottom; ++r)
        EXPECT_EQ(attr_at(uint8_t(g().right + 1), uint8_t(r)), 0x08);
    // The shadow column starts one row below the top, which gives the offset look.
    EXPECT_NE(attr_at(uint8_t(g().right + 1), g().top), 0x08);
    EXPECT_EQ(row_text(24, 0, 20), " F1= Help  F3= Exit ");  // characters stay readable
    screen::close_windows();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(windows.level, 0);
    EXPECT_EQ(screen::top_level()->menu, first);
    EXPECT_EQ(g().left, 10);
}

// The terminal's cursor rests on the highlighted option; when a window above closes, it goes
// back to the menu's option, not to where the closed window had its highlight.
TEST_F(MenuWindow, TheCursorRestsOnTheHighlightOfTheMenuBack) {
    auto* first = add_menu_of(3, "First", 10, 4);
    ASSERT_TRUE(show(first));
    screen::move_highlight(first->first_item->next);  // Option 2, row 4 + 2 + 2
    deactivate();
    // The cursor's column is left + 2, the first character of the text, and it is set by inactive
    // drawing as well.
    EXPECT_EQ(screen::video.rest_column, 12);
    EXPECT_EQ(screen::video.rest_row, 8);
    {
        // The window lives as long as this block: leaving it closes the window and sends the
        // cursor back, with no call to close_windows.
        screen::TransientWindow question;
        question.set_title("Question");
        question.place(40, 12, 0);
        question.add_line("Yes", true);
        question.add_line("No", true);
        ASSERT_EQ(question.open_menu(false), screen::Refusal::OPENED);
        screen::draw_menu_window(nullptr);
        screen::move_highlight(screen::top_level()->item);
        EXPECT_EQ(screen::video.rest_column, 42);
        // The first line of a window placed at row 12 is in row 12 + 3 = 15.
        EXPECT_EQ(screen::video.rest_row, 15);
    }
    EXPECT_EQ(screen::video.rest_column, 12);
    EXPECT_EQ(screen::video.rest_row, 8);
    // The same again with a window closed by an explicit call.
    ASSERT_TRUE(show(add_menu_of(2, "Second", 30, 10)));
    screen::close_windows();
    EXPECT_EQ(screen::video.rest_column, 12);
    EXPECT_EQ(screen::video.rest_row, 8);
}

TEST_F(MenuWindow, ShadowPutsOutALitFooterLabel) {
    add_function_key(1, "Help");
    screen::draw_footer();
    windows.shadow_active = true;
    // The label's columns overlap columns 3 to 14, where the shadow of the menu opened below will
    // fall.
    screen::light_label(screen::label_at(3));
    ASSERT_EQ(attr_at(3, 24), 0x71);
    ASSERT_TRUE(show(add_menu_of(3, "Low", 2, 20)));
    // The light has to go out before the footer's cells are saved for the shadow, and the footer
    // must also forget which label was lit.
    EXPECT_EQ(screen::footer.hot_label, 0);
    screen::close_windows();
    // Had the lit label gone under the shadow, closing would have brought the light back.
    for (int c = 0; c < 80; ++c) EXPECT_EQ(attr_at(uint8_t(c), 24), 0x1F) << c;
}

TEST_F(MenuWindow, DrawingInactiveRemovesTheShadow) {
    screen::draw_backdrop();
    windows.shadow_active = true;
    screen::allocate_shadow_cells();
    auto* menu = add_menu_of(3);
    ASSERT_TRUE(open_menu(menu));
    screen::draw_menu_window(nullptr);
    EXPECT_EQ(attr_at(uint8_t(g().right + 1), uint8_t(g().top + 1)), 0x08);
    // The inactive look has no shadow: the cells under it are put back. The second call finds no
    // shadow and must not put back anything old.
    deactivate();
    deactivate();  // twice: still exactly the cells that were there
    EXPECT_EQ(attr_at(uint8_t(g().right + 1), uint8_t(g().top + 1)), 0x13);
    for (int c = 0; c < 80; ++c) EXPECT_EQ(attr_at(uint8_t(c), uint8_t(g().bottom + 1)), 0x13);
}

TEST_F(MenuWindow, ShadowColourFromTheSetting) {
    script::settings.shadow_color = 0x70;
    windows.shadow_active = true;
    ASSERT_TRUE(show(add_menu_of(2)));
    // The whole attribute byte comes from the setting, here black on grey.
    EXPECT_EQ(attr_at(uint8_t(g().right + 1), uint8_t(g().top + 1)), 0x70);
}

TEST_F(MenuWindow, ClosesTheWindowsCountedButNeverTheFirst) {
    std::vector<script::Menu*> menus;
    for (int i = 0; i < 5; ++i) menus.push_back(add_menu_of(2, "M", uint8_t(5 * i), 4));
    std::vector<std::vector<platform::Cell>> under;
    for (int i = 0; i < 5; ++i) {
        if (i) deactivate();
        // Each snapshot shows the screen just before menu i covers it, with the menus below drawn
        // inactive.
        under.push_back(snapshot());
        ASSERT_TRUE(show(menus[size_t(i)]));
    }
    screen::close_windows(2);
    EXPECT_EQ(windows.level, 2);
    // Levels 4 and 3 are gone. Menu 2 is still inactive, as closing puts cells back and does not
    // draw the menu active; that is left to the caller.
    EXPECT_EQ(snapshot(), under[3]);
    EXPECT_EQ(screen::top_level()->menu, menus[2]);
    // A count above the number of open windows stops at the first menu, and a further call changes
    // nothing.
    screen::close_windows(9);
    EXPECT_EQ(windows.level, 0);
    EXPECT_EQ(snapshot(), under[1]);
    screen::close_windows(1);
    EXPECT_EQ(windows.level, 0);
}

TEST_F(MenuWindow, PaletteOfTheMenu) {
    auto* menu = add_menu("P", {option("a")}, 255, 255, 5);  // {0,12,13,1,9,7,15}
    ASSERT_TRUE(show(menu));
    // Counted from zero, the palette's byte 0 is the background and byte 4 the active frame, here
    // 9. The title takes byte 2, and the bar has byte 5 as its background and byte 6 as its text:
    // 7 and 15 make 0x7F.
    EXPECT_EQ(attr_at(g().left, g().top), 0x09);
    EXPECT_EQ(attr_at(uint8_t(g().left + 2), uint8_t(g().top + 1)), 0x0D);
    EXPECT_EQ(attr_at(uint8_t(g().left + 1), uint8_t(g().top + 3)), 0x7F);
    deactivate();
    // Inactive, the frame falls back to byte 3, and byte 4 goes to the marked option instead.
    EXPECT_EQ(attr_at(g().left, g().top), 0x01);
    EXPECT_EQ(attr_at(uint8_t(g().left + 1), uint8_t(g().top + 3)), 0x09);
}

TEST_F(MenuWindow, MonochromeMenu) {
    start_screen("mono");
    auto* menu = add_menu("M", {option("a"), option("b")}, 255, 255,
                          script::settings.default_palette);  // row 8: {0,7,15,7,15,7,0}
    ASSERT_TRUE(show(menu));
    // Without colours, brightness tells the states apart: the active frame is bright, and after
    // deactivating it is normal while the marked option is bright.
    EXPECT_EQ(attr_at(g().left, g().top), 0x0F);
    EXPECT_EQ(attr_at(uint8_t(g().left + 2), uint8_t(g().top + 1)), 0x0F);
    EXPECT_EQ(attr_at(uint8_t(g().left + 1), uint8_t(g().top + 3)), 0x70);  // reverse bar
    EXPECT_EQ(attr_at(uint8_t(g().left + 1), uint8_t(g().top + 4)), 0x07);
    deactivate();
    EXPECT_EQ(attr_at(g().left, g().top), 0x07);
    EXPECT_EQ(attr_at(uint8_t(g().left + 1), uint8_t(g().top + 3)), 0x0F);
}

TEST_F(MenuWindow, HighlightIgnoresLinesOfOtherMenus) {
    auto* menu = add_menu("M", {option("a"), divider(), option("b"), divider()});
    auto* key = add_function_key(1, "Help");
    key->number = 3;  // a label_end that would point at a divider's row
    ASSERT_TRUE(show(menu));
    const auto before = snapshot();
    // The current item is swapped for one that is not among this menu's lines. Moving the
    // highlight normally takes the bar off the old item's row first; here there is no such row,
    // and no other row may be recoloured in its place.
    screen::top_level()->item = key;
    screen::move_highlight(menu->first_item);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(screen::top_level()->item, menu->first_item);
}

TEST_F(MenuWindow, NoMenuAboveATextBoxOverTenMenus) {
    for (int i = 0; i < 10; ++i) ASSERT_EQ(open_menu(add_menu_of(2)), 1);
    // The box takes the one level above the ten menus. A menu is then refused like any eleventh
    // one, and the box stays on top.
    ASSERT_TRUE(open_box({"prompt"}, 255, 255, 0));
    EXPECT_EQ(open_menu(add_menu_of(2)), 0);
    EXPECT_EQ(windows.level, 10);
}

TEST_F(MenuWindow, TallerScreenTakesTallerMenus) {
    host.screen_rows = 43;
    start_screen();
    EXPECT_EQ(open_menu(add_menu_of(35)), 1);  // height 38 = last_row - 4
    // close_windows would keep the first menu, so the stack is emptied this way before the second
    // try.
    screen::reset_windows();
    // 36 lines make height 39, one more than the rows from 3 to 41 allow.
    EXPECT_EQ(open_menu(add_menu_of(36)), 0);
}

}  // namespace
