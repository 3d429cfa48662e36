// Text boxes on the headless grid: sizing and centring, the limits of the screen, the error
// box and its replacement when it does not fit, and display boxes drawn as background.
#include <gtest/gtest.h>

#include "interaction/boxes.h"
#include "screen/background.h"
#include "screen/text_box.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/environment.h"
#include "script/messages.h"
#include "script/settings.h"
#include "support/screen_fixture.h"

namespace {

using namespace screen_test;
using screen::windows;

// Boxes are opened on the headless grid and read back as text and attributes, while the fixture
// records the screen each time a box waits for a key. Right is left + width and bottom is top +
// height, so a box covers width + 1 columns; its width is the longest line + 3 and its height the
// number of lines + 1. Tests that compare snapshots take the first one once the screen below has
// its final look, because closing has to give back exactly those cells.
class TextBox : public ScreenTest {
protected:
    const screen::Geometry& g() const { return screen::top_level()->geometry; }
    // Stacks menus one column and one row apart; ten of them from column 0 have their corners at
    // (0, 3) to (9, 12). It leaves the last menu active and lit, so a test that opens something
    // above draws it inactive first. A failed assertion returns from this helper alone and the
    // calling test goes on.
    void show_menus(int count, uint8_t first_column = 0) {
        for (int i = 0; i < count; ++i) {
            auto* menu = add_menu_of(2, "M", uint8_t(first_column + i), uint8_t(3 + i));
            // On the first pass there is no menu below to draw inactive.
            if (i) screen::draw_menu_window(screen::top_level()->item);
            ASSERT_EQ(open_menu(menu), 1) << i;
            screen::draw_menu_window(nullptr);
            screen::move_highlight(screen::top_level()->item);
        }
    }
};

TEST_F(TextBox, SizedToItsLinesAndCentred) {
    // 255 as column or row asks for centring in that direction.
    ASSERT_TRUE(open_box({"0123456789", "abcd"}, 255, 255, 0));
    EXPECT_EQ(g().width, 13);
    EXPECT_EQ(g().height, 3);
    EXPECT_EQ(g().left, 33);  // (80 - 13) / 2
    EXPECT_EQ(g().top, 10);   // (24 - 3) / 2
    EXPECT_EQ(row_text(10, 33, 47), "┌────────────┐");
    EXPECT_EQ(row_text(11, 33, 47), "│ 0123456789 │");
    // The short line is centred over the ten columns of the longest one: three blanks on each
    // side, and one more next to each frame.
    EXPECT_EQ(row_text(12, 33, 47), "│    abcd    │");
    EXPECT_EQ(row_text(13, 33, 47), "└────────────┘");
    // Palette 0: frame yellow on blue, text and the blanks around it white on blue.
    const std::map<uint8_t, char> legend = {{0x1E, 'f'}, {0x1F, 't'}};
    EXPECT_EQ(attribute_map(10, legend, 33, 47), std::string(14, 'f'));
    EXPECT_EQ(attribute_map(12, legend, 33, 47), "f" + std::string(12, 't') + "f");
    // Levels count from zero. A text box takes a level like a menu does, but with a null menu,
    // which tells the two apart.
    EXPECT_EQ(windows.level, 0);
    EXPECT_EQ(windows.levels[0].menu, nullptr);
}

TEST_F(TextBox, KeepsTheMenuBelowCurrent) {
    show_menus(1, 10);
    auto* menu = screen::top_level()->menu;
    auto* item = screen::top_level()->item;
    // The menu gets its inactive look before the snapshot, since those are the cells the box
    // covers and has to put back.
    screen::draw_menu_window(item);
    const auto before = snapshot();
    ASSERT_TRUE(open_box({"Hello"}, 255, 255, 3));
    EXPECT_EQ(windows.level, 1);
    // The box takes over the menu and the current item of the level beneath, so code that asks for
    // the top menu still finds it.
    EXPECT_EQ(windows.levels[0].menu, menu);
    EXPECT_EQ(windows.levels[0].item, item);
    screen::close_windows();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(windows.level, 0);
    EXPECT_EQ(g().left, 10);
}

// The limits follow from the box's size: 22 lines give height 23, rows 0 to 23, and one more would
// reach the footer in row 24. A longest line of 76 gives width 79, columns 0 to 79, and 77 is one
// too many. 300 has to be refused by its full length, as cut to a byte it would be 44 and seem to
// fit.
struct FitCase {
    const char* name;
    int lines;
    int longest;
    bool fits;
};

class TextBoxFit : public TextBox, public ::testing::WithParamInterface<FitCase> {};

TEST_P(TextBoxFit, LimitsOf80By25) {
    const FitCase& c = GetParam();
    std::vector<std::string> lines(size_t(c.lines), "x");
    lines[0] = std::string(size_t(c.longest), 'w');
    const auto before = snapshot();
    EXPECT_EQ(open_box(lines, 255, 255, 0), c.fits);
    if (c.fits) {
        EXPECT_EQ(windows.level, 0);
        EXPECT_LE(g().bottom, 23);
        EXPECT_LE(g().right, 79);
    } else {
        // The refused box takes no level, and the error box has closed again by the time open_box
        // returns.
        EXPECT_EQ(windows.level, screen::no_window);
        EXPECT_EQ(snapshot(), before);
        ASSERT_EQ(waits.size(), 1u);  // the error box that says why
        EXPECT_EQ(waited_row(0, 12, 24, 57), "│     The box is too large.     │");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TextBoxFit,
                         ::testing::Values(FitCase{"TwentyTwoLines", 22, 5, true},
                                           FitCase{"TwentyThreeLines", 23, 5, false},
                                           FitCase{"Longest76", 1, 76, true},
                                           FitCase{"Longest77", 1, 77, false},
                                           FitCase{"Longest250", 1, 250, false},
                                           FitCase{"Longest300", 1, 300, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the box is asked for and where it has to end up. With width 13 and height 2, column 75
// would end at 88, so the left edge moves to 79 - 13 = 66; row 22 would end on the footer, so the
// top moves to 21. Column 250 has to be added up in more than a byte: 263 would wrap to 7 and pass
// as fitting.
struct PlaceCase {
    const char* name;
    uint8_t column, row;
    int left, top, right, bottom;
};

class TextBoxPlace : public TextBox, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(TextBoxPlace, MovedOntoTheScreen) {
    const PlaceCase& c = GetParam();
    ASSERT_TRUE(open_box({"0123456789"}, c.column, c.row, 0));  // width 13
    EXPECT_EQ(int(g().left), c.left);
    EXPECT_EQ(int(g().top), c.top);
    EXPECT_EQ(int(g().right), c.right);
    EXPECT_EQ(int(g().bottom), c.bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextBoxPlace,
    ::testing::Values(PlaceCase{"AsGiven", 5, 6, 5, 6, 18, 8},
                      PlaceCase{"TouchesTheLastColumn", 75, 6, 66, 6, 79, 8},
                      PlaceCase{"RowZeroAllowed", 5, 0, 5, 0, 18, 2},
                      PlaceCase{"NeverOnTheFooter", 5, 22, 5, 21, 18, 23},
                      PlaceCase{"FarRightDoesNotWrap", 250, 6, 66, 6, 79, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextBox, ShadowSkipsCellsPastTheLastColumn) {
    screen::draw_backdrop();
    windows.shadow_active = true;
    const auto before = snapshot();
    ASSERT_TRUE(open_box({"0123456789"}, 75, 6, 0));
    // The box covers columns 66 to 79 and rows 6 to 8. Its shadow row starts one column in, at 67,
    // and stops at 79; the shadow column would be 80, off the screen, and is left out.
    for (int c = 67; c <= 79; ++c) EXPECT_EQ(attr_at(uint8_t(c), 9), 0x08) << c;
    EXPECT_EQ(attr_at(66, 9), 0x13);
    screen::close_windows();
    EXPECT_EQ(snapshot(), before);
}

TEST_F(TextBox, ErrorBoxCentredAtRowEight) {
    show_menus(1, 10);
    screen::draw_menu_window(screen::top_level()->item);
    const auto before = snapshot();
    const interaction::Outcome dismissed =
        interaction::show_error_box("First line", "The second line");
    ASSERT_EQ(waits.size(), 1u);
    // Six lines, longest 29: width 32, left (80 - 32) / 2 = 24; top (24 - 7) / 2 = 8.
    const std::vector<std::string> rows = {
        "┌───────────────────────────────┐", "│ Error - Error - Error - Error │",
        "│                               │", "│          First line           │",
        "│        The second line        │", "│                               │",
        "│  Press any key to continue.   │", "└───────────────────────────────┘"};
    for (size_t k = 0; k < rows.size(); ++k)
        EXPECT_EQ(waited_row(0, uint8_t(8 + k), 24, 57), rows[k]) << k;
    // The error palette: yellow on red throughout.
    EXPECT_EQ(waited_attr(0, 24, 8), 0x4E);
    // Attributes are addressed by column and then row, while the row texts take the row first and
    // then a range of columns whose end is not included.
    EXPECT_EQ(waited_attr(0, 30, 11), 0x4E);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(windows.level, 0);
    ASSERT_TRUE(dismissed);
    // Any key other than Escape leaves the state idle; the next test has the other case.
    EXPECT_EQ(dismissed->state, interaction::IDLE);
}

TEST_F(TextBox, ErrorBoxDismissedWithEscapeLeavesEscape) {
    dismiss_key = 27;
    const interaction::Outcome dismissed = interaction::show_error_box("a", "b");
    ASSERT_TRUE(dismissed);
    EXPECT_EQ(dismissed->state, interaction::ESCAPE);
    EXPECT_EQ(windows.level, screen::no_window);
}

TEST_F(TextBox, ErrorBoxTextsComeFromTheMessageTable) {
    script::replace_message(script::Message::ERROR_HEADING, "Fehler");
    script::replace_message(script::Message::PRESS_ANY_KEY, "Weiter");
    interaction::show_error_box("a", "b");
    ASSERT_EQ(waits.size(), 1u);
    // Six characters are now the longest line: width 9, left (80 - 9) / 2 = 35. The box is
    // measured from the replaced texts, not from the built-in ones.
    EXPECT_EQ(waited_row(0, 9, 35, 45), "│ Fehler │");
    EXPECT_EQ(waited_row(0, 14, 35, 45), "│ Weiter │");
}

TEST_F(TextBox, TenthWindowErrorOverTenMenus) {
    show_menus(10);
    screen::draw_menu_window(screen::top_level()->item);
    const auto before = snapshot();
    // The menus fill levels 0 to 9. The error box still opens, because one level above them is
    // open to text boxes but not to menus.
    EXPECT_EQ(open_menu(add_menu_of(2)), 0);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waited_row(0, 11, 19, 61), "│        Unable to display menu.         │");
    EXPECT_EQ(waited_row(0, 12, 19, 61), "│ Only 10 windows can be open at a time. │");
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(windows.level, 9);
}

TEST_F(TextBox, FortyColumnsTenthWindowErrorDoesNotFit) {
    // The new size takes effect with start_screen, so it is set before that call.
    host.screen_columns = 40;
    start_screen();
    show_menus(10);
    screen::draw_menu_window(screen::top_level()->item);
    const auto before = snapshot();
    auto* tenth = screen::top_level()->menu;
    EXPECT_EQ(open_menu(add_menu_of(2)), 0);
    // "Only 10 windows can be open at a time." is 38 characters: the box would need 41.
    ASSERT_EQ(waits.size(), 1u);
    // The replacement's longest line is the heading with 29 characters: width 32, left (40 - 32) /
    // 2 = 4. It is the one box that waited; the first was given up before it showed.
    EXPECT_EQ(waited_row(0, 11, 4, 37), "│  Unable to display text box.  │");
    EXPECT_EQ(waited_row(0, 12, 4, 37), "│     The box is too large.     │");
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(windows.level, 9);  // no window of the ten was taken away
    EXPECT_EQ(screen::top_level()->menu, tenth);
}

TEST_F(TextBox, TooNarrowForAnyErrorBoxGivesUpQuietly) {
    host.screen_columns = 20;
    start_screen();
    const auto before = snapshot();
    // Both the box and its replacement carry the heading and need 33 columns. The second failure
    // is dropped without another report, which would fail in the same way and go on without end.
    interaction::show_error_box("a", "b");
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(windows.level, screen::no_window);
}

TEST_F(TextBox, NoBoxAboveAFullStack) {
    show_menus(10);
    // Level 10 is the extra one for a text box above ten menus; with it taken, the next box is
    // refused and the level stays.
    ASSERT_TRUE(open_box({"x"}, 255, 255, 0));
    EXPECT_EQ(windows.level, 10);
    EXPECT_FALSE(open_box({"y"}, 255, 255, 0));
    EXPECT_EQ(windows.level, 10);
}

TEST_F(TextBox, DisplayBoxesAreBackground) {
    // A line counts up to its closing quote, and the first line without an opening quote ends the
    // box, so the quoted line after it is not shown. Two lines remain, in rows 5 and 6.
    add_display_box({"\"Welcome\"", "\"to all\" and more", "not quoted", "\"never\""}, 5, 4, 3);
    add_display_box({"\"0123456789\""}, 75, 10, 0);
    interaction::draw_display_boxes();
    EXPECT_EQ(windows.level, screen::no_window);
    // No cells are saved because a background box is not closed again.
    EXPECT_TRUE(windows.levels[0].saved_cells.empty());
    EXPECT_EQ(row_text(4, 5, 16), "┌─────────┐");
    EXPECT_EQ(row_text(5, 5, 16), "│ Welcome │");
    EXPECT_EQ(row_text(6, 5, 16), "│ to all  │");
    EXPECT_EQ(row_text(7, 5, 16), "└─────────┘");
    EXPECT_EQ(attr_at(5, 4), 0x7F);  // palette 3 frame: white on grey
    EXPECT_EQ(attr_at(7, 5), 0x75);  // text: magenta on grey
    // Moved left so that the right frame is in the last column.
    EXPECT_EQ(row_text(10, 66, 80), "┌────────────┐");
    EXPECT_EQ(row_text(11, 66, 80), "│ 0123456789 │");
}

TEST_F(TextBox, DisplayBoxLinesAreSubstituted) {
    script::environment.entries = {"HOST=alpha", "Q=\"quoted\""};
    script::environment.found = true;
    // Substitution comes before the search for the closing quote: the second line becomes
    // a"quoted"b and is cut after the a. The width comes from the substituted first line, 12
    // characters.
    add_display_box({"\"On %HOST% now\"", "\"a%Q%b\""}, 10, 10);
    interaction::draw_display_boxes();
    EXPECT_EQ(row_text(11, 10, 26), "│ On alpha now │");
    // A quote that the substitution brought in ends the line too.
    EXPECT_EQ(row_text(12, 10, 26), "│      a       │");
}

TEST_F(TextBox, DisplayBoxEndsAtTheClosingQuote) {
    // Without a closing quote the line runs to its end.
    add_display_box({"\"Hello\" world", "\"Bye"});
    interaction::draw_display_boxes();
    EXPECT_EQ(row_text(11, 36, 45), "│ Hello │");
    EXPECT_EQ(row_text(12, 36, 45), "│  Bye  │");
}

TEST_F(TextBox, DisplayBoxShowsTwentyFiveLines) {
    // On 25 rows the height limit of 22 lines would hide this one; on 43 rows all 30 lines would
    // fit, so it is the count that cuts the box.
    host.screen_rows = 43;
    start_screen();
    std::vector<std::string> lines;
    for (int i = 1; i <= 30; ++i) lines.push_back("\"L" + std::to_string(i) + "\"");
    add_display_box(lines);
    interaction::draw_display_boxes();
    // 25 lines: height 26, top (42 - 26) / 2 = 8.
    EXPECT_EQ(row_text(8, 37, 44), "┌─────┐");
    EXPECT_EQ(row_text(9, 37, 44), "│ L1  │");
    EXPECT_EQ(row_text(33, 37, 44), "│ L25 │");
    EXPECT_EQ(row_text(34, 37, 44), "└─────┘");
}

TEST_F(TextBox, DisplayBoxesDrawnWithWindowsOpen) {
    show_menus(10);
    add_display_box({"\"x\""}, 60, 20);
    const auto level = windows.level;
    auto* menu = screen::top_level()->menu;
    // Drawing the background must leave the stack as it was, even with every menu level in use.
    interaction::draw_display_boxes();
    EXPECT_EQ(windows.level, level);
    EXPECT_EQ(screen::top_level()->menu, menu);
    EXPECT_EQ(row_text(21, 60, 65), "│ x │");
}

TEST_F(TextBox, DisplayBoxHasNoShadow) {
    screen::draw_backdrop();
    windows.shadow_active = true;
    add_display_box({"\"x\""}, 10, 10);
    interaction::draw_display_boxes();
    // The box covers columns 10 to 14 and rows 10 to 12. These two cells are where a shadow would
    // fall, and both keep the backdrop's attribute.
    EXPECT_EQ(attr_at(15, 11), 0x13);
    EXPECT_EQ(attr_at(11, 13), 0x13);
}

TEST_F(TextBox, OversizedDisplayBoxIsReported) {
    add_display_box({"\"" + std::string(90, 'x') + "\""});
    interaction::draw_display_boxes();
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waited_row(0, 12, 24, 57), "│     The box is too large.     │");
    EXPECT_EQ(windows.level, screen::no_window);
}

TEST_F(TextBox, Utf8LinesCountCharacters) {
    ASSERT_TRUE(open_box({"Grüße"}, 10, 10, 0));
    // Five characters are seven bytes here; counted in bytes, the width would be 10.
    EXPECT_EQ(g().width, 8);
    EXPECT_EQ(row_text(11, 10, 19), "│ Grüße │");
}

}  // namespace
