// The bundled example script as its first screen shows it: read by the script reader and
// drawn by start_menus on an 80 x 25 colour screen, characters and colours.
#include <gtest/gtest.h>

#include "app/handoff.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/environment.h"
#include "script/reader.h"
#include "support/screen_fixture.h"

namespace {

using namespace screen_test;

// Loads the bundled script with a fixed environment, lets start_menus draw it, then reads the
// screen grid back and compares it cell by cell. Characters and colours are checked apart, because
// a shadow changes a cell's colour and leaves its character alone, so the text rows can't show it.
// One test looks at the window state behind the picture, another draws the same script on a larger
// terminal. Each test calls show_example itself, so it can change the host before anything is
// drawn.
class ExampleScreen : public ScreenTest {
protected:
    // The environment is filled before the script is read and the menus are drawn, since the
    // header and the message box both show alice. The t entry names a file that does not exist, so
    // there are no recorded menus to resume and the first menu opens.
    void show_example() {
        script::environment.entries = {"USER=alice", "t=/nonexistent/menu.BAT"};
        script::environment.found = true;
        script::load_main_script(CORVALIS_SOURCE_DIR "/examples/example.mnu");
        app::start_menus();
    }
};

TEST_F(ExampleScreen, FirstScreenCharacters) {
    show_example();
    const std::vector<std::string> expected = {
        "┌──────────────────────────────────────────────────────────────────────────────┐",
        "│ Corvalis example menu for alice                                              │",
        "└──────────────────────────────────────────────────────────────────────────────┘",
        "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
        "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
        "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
        "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
        "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░╔════════════════╗░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
        "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░║    Main Menu   ║░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
        "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░╠════════════════╣░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
        "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░║ Show the date  ║░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
        "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░║ Files here     ║░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
        "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░║ Utilities      ║░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
        "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░╟──────Other─────╢░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
        "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░║ Say hello      ║░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
        "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░║ Leave the menu ║░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
        "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░╚════════════════╝░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
        "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
        "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
        "░░┌─────────────────────────────────────────────┐░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
        "░░│               Welcome, alice.               │░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
        "░░│ Choose an option with the arrows and Enter. │░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
        "░░└─────────────────────────────────────────────┘░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
        "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
        " F1= Help  F10= Leave                                                           ",
    };
    // Row r of the screen is line r of the list, 25 in all, and a mismatch names its row.
    for (size_t r = 0; r < expected.size(); ++r)
        EXPECT_EQ(row_text(uint8_t(r)), expected[r]) << "row " << r;
}

// The map turns each attribute into one letter, so a row of 80 colours compares as a string. In an
// attribute the high digit is the background and the low one the foreground: the bar, 0x71, is 1
// on 7.
TEST_F(ExampleScreen, FirstScreenColours) {
    show_example();
    // h header, . backdrop, f menu frame, t menu text, B bar, s shadow, m/M message box
    // frame and text, F footer.
    const std::map<uint8_t, char> legend = {{0x31, 'h'}, {0x13, '.'}, {0x1E, 'f'}, {0x1F, 't'},
                                            {0x71, 'B'}, {0x08, 's'}, {0x7F, 'm'}, {0x75, 'M'}};
    auto row = [&](int r) { return attribute_map(uint8_t(r), legend); };
    const std::string h80(80, 'h');
    EXPECT_EQ(row(0), h80);
    EXPECT_EQ(row(1), h80);
    EXPECT_EQ(row(3), std::string(80, '.'));
    EXPECT_EQ(row(7), std::string(31, '.') + std::string(18, 'f') + std::string(31, '.'));
    // Row 7 has no shadow. It starts one row below the top edge, in column 49, just right of the
    // frame's columns 31 to 48.
    EXPECT_EQ(row(8), std::string(31, '.') + "f" + std::string(16, 't') + "f" + "s" +
                          std::string(30, '.'));
    EXPECT_EQ(row(10), std::string(31, '.') + "f" + std::string(16, 'B') + "f" + "s" +
                           std::string(30, '.'));
    EXPECT_EQ(row(11), std::string(31, '.') + "f" + std::string(16, 't') + "f" + "s" +
                           std::string(30, '.'));
    // The divider row takes the frame colour throughout, its label included.
    EXPECT_EQ(row(13), std::string(31, '.') + std::string(18, 'f') + "s" + std::string(30, '.'));
    EXPECT_EQ(row(16), std::string(31, '.') + std::string(18, 'f') + "s" + std::string(30, '.'));
    // The shadow row is shifted one column right of the frame: columns 32 to 49.
    EXPECT_EQ(row(17), std::string(32, '.') + std::string(18, 's') + std::string(30, '.'));
    EXPECT_EQ(row(19), "..m" + std::string(45, 'm') + "m" + std::string(31, '.'));
    EXPECT_EQ(row(20), "..m" + std::string(45, 'M') + "m" + std::string(31, '.'));
    // The footer shares 0x1F with the menu text, so it is compared as a raw value; the map would
    // call it t.
    for (uint8_t a : row_attributes(24)) ASSERT_EQ(a, 0x1F);
}

// The recorded item must agree with row 10, where the colour test finds the bar.
TEST_F(ExampleScreen, FirstMenuIsCurrent) {
    show_example();
    EXPECT_EQ(screen::windows.level, 0);
    ASSERT_NE(screen::top_level()->item, nullptr);
    EXPECT_EQ(screen::top_level()->item->text, "Show the date");
    EXPECT_FALSE(screen::video.cursor.visible);
}

// The new size is set before start_screen, so the screen is started with 132 columns and 43 rows.
// Row 42 and column 131 are then the last ones, where the footer and the header's right edge must
// be.
TEST_F(ExampleScreen, LargerTerminal) {
    host.screen_columns = 132;
    host.screen_rows = 43;
    start_screen();
    show_example();
    EXPECT_EQ(row_text(42, 0, 21), " F1= Help  F10= Leave");
    EXPECT_EQ(row_text(1, 131, 132), "│");
    // Centred: width 17 and height 9 give left 57 and top 16.
    EXPECT_EQ(row_text(16, 57, 75), "╔════════════════╗");
    // Columns 57 to 74 are 18 cells: the width of 17 is the distance between the edges.
    EXPECT_EQ(row_text(17, 57, 75), "║    Main Menu   ║");
}

}  // namespace
