// Menus in other languages through the real programs, both builds, in a terminal emulator
// that knows character widths: the example in Japanese and in Russian with its boxes drawn
// straight; the same layout in the C and Latin-1 locales, '?' where the locale has no
// character; and a script written in code page 437 drawn with the very bytes of its UTF-8
// twin. (Names typed in Japanese and Russian: real_terminals_test.cpp.)
#include <filesystem>
#include <string>
#include <vector>

#include "support/latin1_locale.h"
#include "tests/e2e/program_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

fs::path example(const char* name) { return fs::path(CORVALIS_SOURCE_DIR) / "examples" / name; }

// Where the terminal shows the frames of boxes: every cell with a line-drawing character.
std::vector<std::pair<int, int>> frame_cells(const Terminal& t) {
    std::vector<std::pair<int, int>> cells;
    for (int row = 0; row < t.rows(); ++row)
        for (int column = 0; column < t.columns(); ++column) {
            const char32_t c = t.cell(column, row).ch;
            if (c >= U'\u2500' && c <= U'\u257F') cells.emplace_back(column, row);
        }
    return cells;
}

// The box around the text: its sides run straight down both edges, whatever wide characters
// lie between, from the top row to the bottom one, each ending in its corners.
::testing::AssertionResult straight_box(const Terminal& t, std::string_view text,
                                        std::u32string_view corners, std::u32string_view sides) {
    const auto at = t.find(text);
    if (!at) return ::testing::AssertionFailure() << "no " << text;
    const auto [column, row] = *at;
    auto side = [&](int c, int r) { return sides.find(t.cell(c, r).ch) != sides.npos; };
    int left = column, right = column;
    while (left > 0 && !side(left, row)) --left;
    while (right < t.columns() - 1 && !side(right, row)) ++right;
    if (!side(left, row) || !side(right, row))
        return ::testing::AssertionFailure() << "no sides around " << text;
    int top = row, bottom = row;
    while (top > 0 && side(left, top) && side(right, top)) --top;
    while (bottom < t.rows() - 1 && side(left, bottom) && side(right, bottom)) ++bottom;
    const bool corners_right = t.cell(left, top).ch == corners[0] &&
                               t.cell(right, top).ch == corners[1] &&
                               t.cell(left, bottom).ch == corners[2] &&
                               t.cell(right, bottom).ch == corners[3];
    if (!corners_right)
        return ::testing::AssertionFailure() << "corners of " << left << "," << top << " to "
                                             << right << "," << bottom << ":\n"
                                             << t.row_text(top) << "\n" << t.row_text(bottom);
    return ::testing::AssertionSuccess();
}

class LanguagesTest : public ProgramTest {};

TEST_P(LanguagesTest, TheTranslatedExamplesDrawTheirBoxesStraight) {
    for (const auto& [script, last_line, utility] :
         {std::tuple{"example.ja.mnu", "メニューを終わる", "ディスクの使用量"},
          std::tuple{"example.ru.mnu", "Выйти из меню", "Занятое место на диске"}}) {
        SCOPED_TRACE(script);
        Terminal& t = run_corva({example(script).string()});
        ASSERT_TRUE(t.wait_for_text(last_line));
        t.settle();
        EXPECT_TRUE(straight_box(t, last_line, U"╔╗╚╝", U"║╠╣╟╢"));  // the first menu
        EXPECT_TRUE(straight_box(t, "Corvalis", U"┌┐└┘", U"│"));      // the header
        // The header's clock ends in the third column from the right, before a blank.
        EXPECT_EQ(t.cell(79, 1).ch, U'│');
        EXPECT_EQ(t.cell(78, 1).ch, U' ');
        EXPECT_NE(t.cell(77, 1).ch, U' ');
        t.press(Key::Down);
        t.press(Key::Down);
        t.press(Key::Enter);
        ASSERT_TRUE(t.wait_for_text(utility));
        t.settle();
        EXPECT_TRUE(straight_box(t, utility, U"╔╗╚╝", U"║╠╣╟╢"));  // the sub-menu over the first
        term.reset();
    }
}

// In the C and Latin-1 locales the boxes stand where they stand in UTF-8; the characters the
// locale has not show as '?', a wide one as '?' and a blank.
TEST_P(LanguagesTest, OtherLocalesDrawTheSameLayoutWithQuestionMarks) {
    const std::string& latin1 = support::latin1_locale_path();
    ASSERT_FALSE(latin1.empty()) << "localedef could not make " << support::latin1_locale_name;
    const std::string script = box.write("menu.mnu",
                                         "#notime\n"
                                         "#f1=ヘルプ\n echo\n"
                                         "%メインメニュー\n"
                                         "日付を表示\n date\n"
                                         "Русское меню\n echo\n"
                                         "Last line\n echo\n")
                                   .string();
    std::vector<std::pair<int, int>> frames[3];
    const std::map<std::string, std::string> locales[3] = {
        {{"LANG", "C.UTF-8"}},
        {{"LANG", "C"}},
        {{"LANG", support::latin1_locale_name}, {"LOCPATH", latin1}}};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(locales[k].at("LANG"));
        Terminal& t = run_program({script}, {}, locales[k]);
        ASSERT_TRUE(t.wait_for_text("Last line"));
        t.settle();
        frames[k] = frame_cells(t);
        if (k > 0) {
            EXPECT_EQ(frames[k], frames[0]);
            EXPECT_TRUE(t.contains("? ? ? ? ? ? ?"));
            EXPECT_TRUE(t.contains("? ? ? ? ?    "));
            EXPECT_TRUE(t.contains("??????? ????"));
            EXPECT_EQ(t.row_text(24).substr(0, 12), " F1= ? ? ?  ");
        }
        term.reset();
    }
    EXPECT_GT(frames[0].size(), 40u);
}

// A script in code page 437 (its accented letters, lines and shades as bytes of that code)
// sends the terminal exactly what the same script in UTF-8 does, in every locale. (Bytes of
// code page 437 that happen to form UTF-8, as ═╗ does, are read as UTF-8: none here.)
TEST_P(LanguagesTest, ACodePage437ScriptDrawsAsItsUtf8Twin) {
    const std::string cp437 = "#notime\n%Men\x81 \xB0\xB1\xB2\n"
                              "Caf\x82 cr\x8Ame\n echo\n"
                              "\xC9\xCD\xCD \xC4\xC4 \xDB\n echo\n"
                              "Gr\x81\xE1" "e \xAB\xF8\n echo\n"
                              "Last line\n echo\n";
    const std::string utf8 = "#notime\n%Menü ░▒▓\n"
                             "Café crème\n echo\n"
                             "╔══ ── █\n echo\n"
                             "Grüße ½°\n echo\n"
                             "Last line\n echo\n";
    const std::string old_script = box.write("old.mnu", cp437).string();
    const std::string new_script = box.write("new.mnu", utf8).string();
    for (const char* locale : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        std::string sent[2];
        for (int k = 0; k < 2; ++k) {
            Terminal& t = run_program({k == 0 ? old_script : new_script}, {}, {{"LANG", locale}});
            ASSERT_TRUE(t.wait_for_text("Last line"));
            t.settle();
            sent[k] = t.transcript();
            if (k == 0 && std::string(locale) == "C.UTF-8") {
                EXPECT_TRUE(t.contains("Menü ░▒▓"));
                EXPECT_TRUE(t.contains("╔══ ── █"));
            }
            term.reset();
        }
        EXPECT_EQ(sent[0], sent[1]);
    }
}

E2E_FOR_BOTH_BUILDS(LanguagesTest);

}  // namespace
}  // namespace e2e
