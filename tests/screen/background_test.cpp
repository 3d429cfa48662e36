// The background on the headless grid: the backdrop fill and the backdrop file's teletype,
// the header rows and the footer labels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "interaction/clock.h"
#include "screen/background.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/settings.h"
#include "support/screen_fixture.h"

namespace {

using namespace screen_test;

// Joins whole strings because the box and shade glyphs take several bytes in UTF-8, which
// std::string(n, c) cannot repeat. A count of zero or less gives an empty string.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class Background : public ScreenTest {
protected:
    // Made by SetUp and removed with its contents by TearDown, so files a test puts here need no
    // cleaning up of their own.
    std::filesystem::path dir;
    void SetUp() override {
        ScreenTest::SetUp();
        dir = make_temp_dir("background");
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        ScreenTest::TearDown();
    }
    // A backdrop file with these bytes, named in the settings.
    void backdrop_file(const std::string& bytes) {
        const auto path = dir / "backdrop.txt";
        // Binary mode keeps carriage returns, line feeds and Ctrl-Z as the test gives them. The
        // unnamed stream closes at the end of the statement, so the bytes are written before
        // draw_backdrop reads the file. A second call in one test replaces the file.
        std::ofstream(path, std::ios::binary) << bytes;
        script::settings.backdrop_file = path.string();
    }
};

TEST_F(Background, FillsWithTheBackdrop) {
    screen::draw_backdrop();
    for (int r = 0; r <= 24; ++r) {
        EXPECT_EQ(row_text(uint8_t(r)), repeat("░", 80)) << r;
        // ASSERT stops the test at the first wrong cell instead of reporting up to 80 for the row.
        for (uint8_t a : row_attributes(uint8_t(r))) ASSERT_EQ(a, 0x13);
    }
}

TEST_F(Background, BackdropCharacterAndColourFromTheSettings) {
    // The setting is a code page 437 byte; 0xB1 must read back from the grid as ▒.
    script::settings.backdrop_char = 0xB1;
    script::settings.backdrop_color = 0x07;
    screen::draw_backdrop();
    // The argument orders differ: row_text takes the row, then a first column and an end column
    // that is not included, while attr_at takes the column before the row.
    EXPECT_EQ(row_text(12, 0, 3), "▒▒▒");
    EXPECT_EQ(attr_at(40, 12), 0x07);
}

// The directory exists but the file does not; the plain fill must still be drawn.
TEST_F(Background, MissingBackdropFileIsSkipped) {
    script::settings.backdrop_file = (dir / "missing.txt").string();
    screen::draw_backdrop();
    EXPECT_EQ(row_text(0), repeat("░", 80));
}

// The teletype: what a line of the file leaves on the grid.
struct TeletypeCase {
    // Becomes the test's name through the lambda below, so it must be unique and hold only
    // characters an identifier may have.
    const char* name;
    std::string bytes;
    std::vector<std::string> rows;  // rows from the top, the first 12 columns
};

// Each case runs as a test of its own between Background's SetUp and TearDown, so one case's file
// is gone before the next case starts.
class Teletype : public Background, public ::testing::WithParamInterface<TeletypeCase> {};

TEST_P(Teletype, WritesAtTheCursor) {
    backdrop_file(GetParam().bytes);
    screen::draw_backdrop();
    // Only the rows a case lists are compared. To show that a row was left alone, a case must list
    // it filled with ░, as Lines does with its third.
    for (size_t r = 0; r < GetParam().rows.size(); ++r)
        EXPECT_EQ(row_text(uint8_t(r), 0, 12), GetParam().rows[r]) << "row " << r;
    // Cells written keep the backdrop attribute.
    for (int r = 0; r < 4; ++r)
        for (uint8_t a : row_attributes(uint8_t(r))) ASSERT_EQ(a, 0x13);
}

// In Backspace, X replaces b and leaves the cursor at column 2; three backspaces reach column 0
// and stop there, so Y replaces a. In TabWritesBlanks the cursor goes back from 10 to 8, the tab
// blanks columns 8 to 15, and x lands at 16, outside the compared columns. In ControlGlyphs byte 7
// leaves no cell. The Ctrl-Z literal is split because c and d would otherwise be read as more hex
// digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, Teletype,
    ::testing::Values(
        TeletypeCase{"Lines", "one\ntwo\n", {"one░░░░░░░░░", "two░░░░░░░░░", "░░░░░░░░░░░░"}},
        TeletypeCase{"CarriageReturnLineFeed", "ab\r\ncd", {"ab░░░░░░░░░░", "cd░░░░░░░░░░"}},
        TeletypeCase{"CarriageReturnOverwrites", "abc\rX", {"Xbc░░░░░░░░░"}},
        TeletypeCase{"Backspace", "ab\bX\b\b\bY", {"YX░░░░░░░░░░"}},
        TeletypeCase{"TabsEveryEight", "a\tb\tc", {"a       b   "}},
        TeletypeCase{"TabWritesBlanks", "1234567890\b\b\tx", {"12345678    "}},
        TeletypeCase{"Utf8Decoded", "Grüße ☺", {"Grüße ☺░░░░░"}},
        TeletypeCase{"Cp437Bytes", "\x81\xDB", {"ü█░░░░░░░░░░"}},
        TeletypeCase{"ControlGlyphs", std::string("\x01\x02\x07\x1B", 4), {"☺☻←░░░░░░░░░"}},
        TeletypeCase{"CtrlZEndsTheText", "ab\x1A" "cd\nef", {"ab░░░░░░░░░░", "░░░░░░░░░░░░"}},
        // Two cells a wide character (the row reads back one character for both), a mark with
        // the letter before it.
        TeletypeCase{"WideCharacters", "日本語\nПривет", {"日本語░░░░░░", "Привет░░░░░░"}},
        TeletypeCase{"CombiningMarks", "Vie\u0323\u0302t", {"Vie\u0323\u0302t░░░░░░░░"}},
        TeletypeCase{"BackspaceOverAWideCharacter", "日\b\bx", {"x░░░░░░░░░░"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Column 8 is itself a stop, so the tab writes eight blanks and x lands at column 16.
TEST_F(Background, TabFromAStopGoesToTheNext) {
    backdrop_file("12345678\tx");
    screen::draw_backdrop();
    EXPECT_EQ(row_text(0, 0, 18), "12345678        x░");
}

// The next stop after column 76 is 80, the width: four blanks fill the row and x starts the next
// one.
TEST_F(Background, TabNearTheEndWraps) {
    backdrop_file(std::string(76, '-') + "\tx");
    screen::draw_backdrop();
    EXPECT_EQ(row_text(0, 76, 80), "    ");
    EXPECT_EQ(row_text(1, 0, 2), "x░");
}

TEST_F(Background, TeletypeWrapsAtTheLastColumn) {
    backdrop_file(std::string(85, 'x') + "\ny");
    screen::draw_backdrop();
    EXPECT_EQ(row_text(0), std::string(80, 'x'));
    EXPECT_EQ(row_text(1, 0, 6), "xxxxx░");
    EXPECT_EQ(row_text(2, 0, 2), "y░");
}

// A wide character that does not fit in the last column goes to the next row, as a
// terminal puts it; the last column keeps what it had.
TEST_F(Background, TeletypeWrapsAWideCharacterWhole) {
    backdrop_file(std::string(79, 'x') + "日本");
    screen::draw_backdrop();
    // One cell is left after 79 letters. On the next row the two wide characters take four of the
    // six columns read, so two ░ follow.
    EXPECT_EQ(row_text(0), std::string(79, 'x') + "░");
    EXPECT_EQ(row_text(1, 0, 6), "日本░░");
}

TEST_F(Background, TeletypeLineOfExactlyTheWidth) {
    // The cursor wraps after the last column, so the line end begins one more row.
    backdrop_file(std::string(80, 'x') + "\ny");
    screen::draw_backdrop();
    // Wrapping only moves the cursor; row 1 is passed through without a cell being written.
    EXPECT_EQ(row_text(1, 0, 1), "░");
    EXPECT_EQ(row_text(2, 0, 2), "y░");
}

TEST_F(Background, TeletypeScrollsPastTheLastRow) {
    std::string text;
    // The line end after L25, on row 24, is the first to scroll and the one after L30 the sixth,
    // so line n ends on row n - 7. L7 keeps the ░ of its original row, while L30 was written on a
    // row scrolled in.
    for (int i = 1; i <= 30; ++i) text += "L" + std::to_string(i) + "\n";
    backdrop_file(text);
    screen::draw_backdrop();
    // Thirty line ends on 25 rows: six scrolls, the first six lines gone.
    EXPECT_EQ(row_text(0, 0, 4), "L7░░");
    EXPECT_EQ(row_text(23, 0, 4), "L30 ");  // rows scrolled in are blank
    EXPECT_EQ(row_text(24), std::string(80, ' '));
    for (uint8_t a : row_attributes(24)) ASSERT_EQ(a, 0x13);
    EXPECT_EQ(screen::video.cursor.row, 24);
    EXPECT_EQ(screen::video.cursor.column, 0);
}

TEST_F(Background, HeaderAndFooterDrawnOverTheScrolledBackdrop) {
    std::string text;
    for (int i = 1; i <= 30; ++i) text += "L" + std::to_string(i) + "\n";
    backdrop_file(text);
    add_function_key(1, "Help");
    screen::draw_backdrop();
    screen::draw_header();
    screen::draw_footer();
    EXPECT_EQ(row_text(3, 0, 4), "L10░");
    EXPECT_EQ(row_text(1, 0, 3), "│ C");
    EXPECT_EQ(row_text(24, 0, 10), " F1= Help ");
}

// Wherever the last copy (or a prompt) left the text cursor, every copy starts at the top-left.
TEST_F(Background, RedrawStartsAtTheTopLeftAgain) {
    backdrop_file("ab\ncd");
    screen::draw_backdrop();
    // The cursor stays behind the last character, so a second copy that went on from here would
    // begin at column 2 of row 1.
    EXPECT_EQ(screen::video.cursor.column, 2);
    EXPECT_EQ(screen::video.cursor.row, 1);
    screen::draw_backdrop();
    EXPECT_EQ(row_text(0, 0, 6), "ab░░░░");
    EXPECT_EQ(row_text(1, 0, 6), "cd░░░░");
    screen::move_cursor(30, 12);  // where an input box leaves it
    screen::draw_backdrop();
    EXPECT_EQ(row_text(0, 0, 6), "ab░░░░");
    // Columns 28 to 33 surround the moved cursor; text written from there would show among them.
    EXPECT_EQ(row_text(12, 28, 34), "░░░░░░");
}

TEST_F(Background, FourCharacterHeader) {
    script::settings.header_message = "Menu";
    screen::draw_header();
    EXPECT_EQ(row_text(0), "┌" + repeat("─", 78) + "┐");
    EXPECT_EQ(row_text(1), "│ Menu" + std::string(73, ' ') + "│");
    EXPECT_EQ(row_text(2), "└" + repeat("─", 78) + "┘");
    // Header palette 1: frame blue on cyan (byte 4), text blue on cyan (byte 1).
    for (uint8_t a : row_attributes(1)) EXPECT_EQ(a, 0x31);
}

TEST_F(Background, HeaderColoursFromItsPalette) {
    // The text takes byte 1 (12, so 0x0C) and the frame byte 4 (9, so 0x09), both on background 0.
    // The blank beside the frame counts as text.
    script::settings.header_palette = 5;  // {0,12,13,1,9,7,15}
    screen::draw_header();
    EXPECT_EQ(attr_at(0, 0), 0x09);
    EXPECT_EQ(attr_at(0, 1), 0x09);
    EXPECT_EQ(attr_at(1, 1), 0x0C);
    EXPECT_EQ(attr_at(40, 1), 0x0C);
    EXPECT_EQ(attr_at(79, 1), 0x09);
}

TEST_F(Background, HeaderWithoutTextShowsTheProgramName) {
    screen::draw_header();
    EXPECT_EQ(row_text(1, 0, 17), "│ Corvalis v1.78 ");
}

TEST_F(Background, LongHeaderStopsBeforeTheBorder) {
    script::settings.header_message = std::string(100, 'h');
    screen::draw_header();
    // The left frame and its blank take two cells and the right frame one, which leaves 77 of the
    // 100 letters.
    EXPECT_EQ(row_text(1), "│ " + std::string(77, 'h') + "│");
}

TEST_F(Background, HeaderOnANarrowScreen) {
    host.screen_columns = 4;
    // The screen is started again so that the changed column count takes effect before drawing.
    start_screen();
    script::settings.header_message = "Menu";
    screen::draw_header();
    EXPECT_EQ(row_text(0), "┌──┐");
    EXPECT_EQ(row_text(1), "│ M│");
}

TEST_F(Background, HeaderIsDrawnWithTheClock) {
    script::settings.show_clock = true;
    host.time = platform::LocalTime{9, 5, 1, 3, 4};
    interaction::draw_background();
    // Checks only that something stands in columns 40 to 78, inside the frame; the clock's wording
    // and exact place are not tested here.
    EXPECT_NE(row_text(1, 40, 79), std::string(39, ' '));
}

TEST_F(Background, FooterWithF1AndF3) {
    screen::draw_backdrop();
    auto* f1 = add_function_key(1, "Help");
    auto* f3 = add_function_key(3, "Exit");
    screen::draw_footer();
    EXPECT_EQ(row_text(24), " F1= Help  F3= Exit " + std::string(60, ' '));
    for (uint8_t a : row_attributes(24)) ASSERT_EQ(a, 0x1F);
    // draw_footer stores in the item's number the column just after its label. " F1= Help " has 10
    // cells, so F1 ends at 10, and F3's equally long label ends at 20.
    EXPECT_EQ(f1->number, 10);  // label_end
    EXPECT_EQ(f3->number, 20);
}

TEST_F(Background, FooterSkipsAKeyWithoutCommands) {
    screen::draw_backdrop();
    add_function_key(1, "Help");
    add_function_key(3, "Exit", {});
    screen::draw_footer();
    // The skipped key takes no cells, but the rest of the row is still painted in the footer
    // colour.
    EXPECT_EQ(row_text(24), " F1= Help " + std::string(70, ' '));
    for (uint8_t a : row_attributes(24)) ASSERT_EQ(a, 0x1F);
}

TEST_F(Background, FooterWithOnlyF10) {
    screen::draw_backdrop();
    auto* f10 = add_function_key(10, "Leave");
    screen::draw_footer();
    EXPECT_EQ(row_text(24), " F10= Leave " + std::string(68, ' '));
    EXPECT_EQ(f10->number, 12);
}

// With no label to draw, the footer does not paint the row at all, so the backdrop stays visible.
TEST_F(Background, FooterWithoutKeysLeavesTheRow) {
    screen::draw_backdrop();
    screen::draw_footer();
    EXPECT_EQ(row_text(24), repeat("░", 80));
    for (uint8_t a : row_attributes(24)) ASSERT_EQ(a, 0x13);
}

TEST_F(Background, FooterColourFromTheSettings) {
    script::settings.footer_color = 0x4E;
    add_function_key(2, "Two");
    screen::draw_footer();
    EXPECT_EQ(attr_at(0, 24), 0x4E);
    // The label ends after 9 cells; the colour must still reach the last column.
    EXPECT_EQ(attr_at(79, 24), 0x4E);
}

TEST_F(Background, FooterNeverPastTheLastColumn) {
    auto* f1 = add_function_key(1, std::string(70, 'a'));
    auto* f2 = add_function_key(2, "Second");
    screen::draw_footer();
    // F1 takes 5 + 70 + 1 = 76 cells, leaving four for the start of F2's label. F2's stored end is
    // 80, the width, not the length its full label would reach.
    EXPECT_EQ(row_text(24), " F1= " + std::string(70, 'a') + "  F2=");
    EXPECT_EQ(f1->number, 76);
    EXPECT_EQ(f2->number, 80);
}

// Labels in cells: a wide character takes two, and one that would cross the screen's edge
// leaves a blank there.
TEST_F(Background, FooterLabelsOfWideCharacters) {
    auto* f1 = add_function_key(1, "ヘルプ");
    auto* f2 = add_function_key(2, std::string(60, 'a') + "終了");
    screen::draw_footer();
    EXPECT_EQ(f1->number, 12);
    // F1 ends at 5 + 6 + 1 = 12. F2's text begins at 17, its 60 letters end at 77 and 終 fills 77
    // and 78; 了 would need 79 and 80, so column 79 is blank.
    EXPECT_EQ(row_text(24), " F1= ヘルプ  F2= " + std::string(60, 'a') + "終 ");
    EXPECT_EQ(f2->number, 80);
    EXPECT_EQ(char_at(79, 24), U' ');
}

TEST_F(Background, AHeaderOfWideCharactersStopsBeforeTheBorder) {
    script::settings.header_message = std::string(76, 'h') + "日本";
    screen::draw_header();
    // After 2 + 76 cells only column 78 is free before the frame. 日 needs two, so a blank goes
    // there and the rest of the text is dropped.
    EXPECT_EQ(row_text(1), "│ " + std::string(76, 'h') + " │");
}

TEST_F(Background, FooterOnATallScreenIsTheLastRow) {
    host.screen_rows = 50;
    // As with the width, the new row count needs a fresh start of the screen; the footer then
    // belongs on row 49, not 24.
    start_screen();
    add_function_key(1, "Help");
    screen::draw_footer();
    EXPECT_EQ(row_text(49, 0, 10), " F1= Help ");
}

}  // namespace
