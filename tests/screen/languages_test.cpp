// Menus in every language: scripts in Cyrillic, Greek, Polish, Czech, Vietnamese (with
// combining marks), Japanese, Chinese and emoji, through the real reader and main loop, each
// screen shown through the presenter in a terminal emulator that knows widths (libvterm).
// Every box fits its widest line in cells and its frame stands where the emulator draws it:
// the first menu, a sub-menu, the header, the footer labels, a display box, an #ask box with
// a name typed into it, a choice list. In a terminal of another character set the same frames
// stand in the same places, the characters it cannot show as '?'.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/text.h"
#include "screen/background.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/records.h"
#include "support/emulated_screen.h"
#include "support/interaction_fixture.h"

namespace {

using namespace interaction_support;
namespace scan = platform::scan;

struct Language {
    const char* name;
    std::string header, label;
    std::vector<std::string> display;  // two lines
    std::string title;
    std::vector<std::string> lines;  // a sub-menu, an #ask, a choice list, a plain option
    std::string prompt, choice_title;
    std::vector<std::string> choices;  // two
    std::string sub_title;
    std::vector<std::string> sub_lines;  // two
    std::string typed_name;              // typed into the #ask box
};

const Language kLanguages[] = {
    {"russian", "Меню отдела", "Справка", {"Добро пожаловать.", "Выберите пункт."},
     "Главное меню", {"Сервис", "Ваше имя", "Выбор диска", "Выход"}, "Как вас зовут?",
     "Какой диск?", {"Первый диск", "Второй"}, "Сервис", {"Место на диске", "Кто работает"},
     "Пётр Ильич"},
    // The Greek question mark: a ';' would start a comment.
    {"greek", "Μενού γραφείου", "Βοήθεια", {"Καλώς ήρθατε.", "Επιλέξτε."}, "Κύριο μενού",
     {"Εργαλεία", "Όνομα", "Δίσκος", "Έξοδος"}, "Πώς σας λένε\u037E", "Ποιος δίσκος\u037E",
     {"Πρώτος", "Δεύτερος"}, "Εργαλεία", {"Χώρος δίσκου", "Ποιος είναι εδώ"}, "Γιώργος"},
    {"polish", "Menu działu", "Pomoc", {"Zażółć gęślą jaźń.", "Wybierz pozycję."},
     "Menu główne", {"Narzędzia", "Imię", "Wybór dysku", "Wyjście"}, "Jak się nazywasz?",
     "Który dysk?", {"Pierwszy", "Drugi"}, "Narzędzia", {"Miejsce na dysku", "Kto jest tu"},
     "Łukasz Żółć"},
    {"czech", "Nabídka oddělení", "Nápověda", {"Příliš žluťoučký kůň.", "Vyberte položku."},
     "Hlavní nabídka", {"Nástroje", "Jméno", "Výběr disku", "Konec"}, "Jak se jmenujete?",
     "Který disk?", {"První", "Druhý"}, "Nástroje", {"Místo na disku", "Kdo je přihlášen"},
     "Jiří Čermák"},
    // Written with combining marks after their letters, as a decomposed text has them.
    {"vietnamese", "Thu\u031B\u0323c đo\u031Bn cu\u0309a to\u0302i", "Tro\u031B\u0323 giu\u0301p",
     {"Xin cha\u0300o.", "Ha\u0303y cho\u0323n mo\u0323\u0302t mu\u0323c."},
     "Thu\u031B\u0323c đo\u031Bn chi\u0301nh",
     {"Co\u0302ng cu\u0323", "Te\u0302n cu\u0309a ba\u0323n", "Cho\u0323n o\u0302\u0309 đi\u0303a",
      "Thoa\u0301t"},
     "Ba\u0323n te\u0302n la\u0300 gi\u0300?", "O\u0302\u0309 đi\u0303a na\u0300o?",
     {"Thu\u031B\u0301 nha\u0302\u0301t", "Thu\u031B\u0301 hai"}, "Co\u0302ng cu\u0323",
     {"Dung lu\u031Bo\u031B\u0323ng đi\u0303a", "Ai đang du\u0300ng"},
     "Nguye\u0302\u0303n Va\u0306n A\u0301nh"},
    {"japanese", "総務部のメニュー", "ヘルプ", {"ようこそ。", "項目を選んでください。"},
     "メインメニュー", {"ユーティリティ", "お名前", "ドライブを選ぶ", "終了"}, "お名前は？",
     "どのドライブ？", {"一番目", "二番目"}, "ユーティリティ",
     {"ディスクの使用量", "ログイン中の利用者"}, "山田太郎"},
    {"chinese", "行政部菜单", "帮助", {"欢迎。", "请选择一项。"}, "主菜单",
     {"工具", "姓名", "选择磁盘", "退出"}, "你叫什么名字？", "哪个磁盘？", {"第一个", "第二个"},
     "工具", {"磁盘用量", "谁在线"}, "张伟"},
    {"emoji", "Menu 🙂 office", "Help ❓", {"Welcome 👋", "Pick one 👉"}, "Main 🏠",
     {"Tools 🔧", "Name 📛", "Disk 💾", "Quit 🚪"}, "Your name 😀", "Which disk 💿",
     {"First 🥇", "Second 🥈"}, "Tools 🔧", {"Space 📦", "Who 👥"}, "Ana 🌸"},
};

std::string script_of(const Language& l) {
    std::string s = "#header message=" + l.header + "\n#f1=" + l.label + "\n echo help\n" +
                    "#display,2,18,0\n \"" + l.display[0] + "\"\n \"" + l.display[1] + "\"\n\n";
    s += "%" + l.title + "\n";
    s += l.lines[0] + "\n %" + l.sub_title + "\n";
    s += l.lines[1] + "\n #ask NAME," + l.prompt + "\n echo %NAME%\n";
    s += l.lines[2] + "\n #ask PICK," + l.choice_title + "\n \"" + l.choices[0] + "\"=one\n \"" +
         l.choices[1] + "\"=two\n echo %PICK%\n";
    s += l.lines[3] + "\n echo plain\n\n";
    s += "%" + l.sub_title + "\n" + l.sub_lines[0] + "\n echo a\n" + l.sub_lines[1] + "\n echo b\n";
    return s;
}

// The frame of a window as the emulator shows it: its corners and sides where the program
// put them, double lines for menus and single ones for boxes (the terminal's line-drawing
// set has single lines only).
::testing::AssertionResult framed(const support::EmulatedScreen& e, const screen::Geometry& g,
                                  bool menu) {
    const std::u32string corners = menu ? U"╔╗╚╝" : U"┌┐└┘";
    const std::u32string plain = U"┌┐└┘";
    auto corner = [&](int column, int row, size_t k) {
        const char32_t c = e.at(column, row);
        return c == corners[k] || c == plain[k];
    };
    auto side = [&](int column, int row) {
        const char32_t c = e.at(column, row);
        return std::u32string_view(U"║│╠╣╟╢├┤").find(c) != std::u32string_view::npos;
    };
    if (!corner(g.left, g.top, 0) || !corner(g.right, g.top, 1) || !corner(g.left, g.bottom, 2) ||
        !corner(g.right, g.bottom, 3))
        return ::testing::AssertionFailure() << "corners of " << int(g.left) << "," << int(g.top)
                                             << " to " << int(g.right) << "," << int(g.bottom);
    for (int r = g.top + 1; r < g.bottom; ++r)
        if (!side(g.left, r) || !side(g.right, r))
            return ::testing::AssertionFailure() << "sides of row " << r << ": " << e.text(r);
    return ::testing::AssertionSuccess();
}

// Row `row` of the window between its sides holds the text, whole.
::testing::AssertionResult holds(const support::EmulatedScreen& e, const screen::Geometry& g,
                                 int row, const std::string& text) {
    const std::string inside = e.text(row, g.left + 1, g.right);
    if (inside.find(text) == std::string::npos)
        return ::testing::AssertionFailure() << "row " << row << " shows \"" << inside << "\"";
    return ::testing::AssertionSuccess();
}

// The box is exactly wide enough for its widest text in cells, with the frame and margins.
::testing::AssertionResult fits(const screen::Geometry& g, const std::string& title,
                                const std::vector<std::string>& lines) {
    size_t widest = platform::text_width(title);
    for (const std::string& l : lines) widest = std::max(widest, platform::text_width(l));
    if (g.width != widest + 3)
        return ::testing::AssertionFailure() << "width " << int(g.width) << " for a widest text of "
                                             << widest << " cells";
    return ::testing::AssertionSuccess();
}

struct Languages : ScriptFixture {
    void start(const Language& l) {
        reset_everything(host);
        set_t(dir.file("menu.BAT"));
        load(script_of(l));
    }
    const screen::WindowLevel& top() const { return *screen::top_level(); }

    // The top menu window: framed, sized to its texts, every text whole on its row.
    void expect_top_menu(const support::EmulatedScreen& e, const std::string& title,
                         const std::vector<std::string>& lines) {
        const screen::Geometry& g = top().geometry;
        EXPECT_TRUE(framed(e, g, true));
        EXPECT_TRUE(fits(g, title, lines));
        EXPECT_TRUE(holds(e, g, g.top + 1, title));
        for (size_t k = 0; k < lines.size(); ++k) EXPECT_TRUE(holds(e, g, int(g.top + 3 + k), lines[k]));
    }
};

TEST_F(Languages, TheFirstScreenAndASubMenuFitTheirTextsInCells) {
    for (const Language& l : kLanguages) {
        SCOPED_TRACE(l.name);
        start(l);
        for (const bool utf8 : {true, false}) {
            SCOPED_TRACE(utf8 ? "UTF-8" : "another character set");
            support::EmulatedScreen e(25, 80, utf8);
            e.show(screen::video.grid);
            if (!utf8) {
                // The same frames in the same places; what the terminal cannot show is '?'.
                EXPECT_TRUE(framed(e, top().geometry, true));
                for (const screen::Geometry& box : screen::windows.background_boxes)
                    EXPECT_TRUE(framed(e, box, false));
                EXPECT_EQ(e.at(79, 1), U'│');
                continue;
            }
            expect_top_menu(e, l.title, l.lines);
            // The header's frame and text, the display box, the footer label.
            EXPECT_TRUE(framed(e, screen::Geometry{0, 79, 79, 0, 2, 2}, false));
            EXPECT_EQ(e.text(1, 2, 2 + int(platform::text_width(l.header))), l.header);
            ASSERT_EQ(screen::windows.background_boxes.size(), 1u);
            const screen::Geometry& box = screen::windows.background_boxes[0];
            EXPECT_TRUE(framed(e, box, false));
            EXPECT_TRUE(fits(box, "", l.display));
            EXPECT_TRUE(holds(e, box, box.top + 1, l.display[0]));
            EXPECT_TRUE(holds(e, box, box.top + 2, l.display[1]));
            const uint8_t label_end = script::records.key_table[1]->number;
            EXPECT_EQ(label_end, 5 + platform::text_width(l.label) + 1);
            EXPECT_EQ(e.text(24, 0, label_end), " F1= " + l.label + " ");
        }
        // The sub-menu over the first one.
        run({[&] { host.key(13); },
             [&] {
                 support::EmulatedScreen e;
                 e.show(screen::video.grid);
                 expect_top_menu(e, l.sub_title, l.sub_lines);
             }});
    }
}

TEST_F(Languages, ANameTypedIntoTheAskBoxShowsAndReachesTheCommandByteForByte) {
    for (const Language& l : kLanguages) {
        SCOPED_TRACE(l.name);
        start(l);
        const bool ended = run({[&] {
                                    host.press(scan::down);
                                    host.key(13);
                                },
                                [&] {
                                    support::EmulatedScreen e;
                                    e.show(screen::video.grid);
                                    const screen::Geometry& g = top().geometry;
                                    EXPECT_TRUE(framed(e, g, true));
                                    EXPECT_TRUE(holds(e, g, g.top + 1, l.prompt));
                                    host.type_utf8(l.typed_name);
                                },
                                [&] {
                                    support::EmulatedScreen e;
                                    e.show(screen::video.grid);
                                    const screen::Geometry& g = top().geometry;
                                    EXPECT_EQ(e.text(g.top + 3, g.left + 2,
                                                     g.left + 2 + int(platform::text_width(l.typed_name))),
                                              l.typed_name);
                                    host.key(13);
                                }});
        ASSERT_TRUE(ended);
        EXPECT_NE(handoff().find("corva_a1='" + l.typed_name + "'"), std::string::npos) << handoff();
    }
}

TEST_F(Languages, AChoiceListFitsItsLines) {
    for (const Language& l : kLanguages) {
        SCOPED_TRACE(l.name);
        start(l);
        run({[&] {
                 host.press(scan::down);
                 host.press(scan::down);
                 host.key(13);
             },
             [&] {
                 support::EmulatedScreen e;
                 e.show(screen::video.grid);
                 expect_top_menu(e, l.choice_title, l.choices);
             }});
    }
}

// Where a wide character would cross the edge of what a text may fill, the cell is a blank
// and nothing is written past the edge; combining marks go with the character before them.
TEST(TextCells, WideCharactersNeverCrossTheEdge) {
    struct Case {
        const char* name;
        std::string text;
        size_t room;
        std::u32string characters;  // of the cells, 0 for a right half
    };
    const Case cases[] = {
        {"fits", "日本", 4, {U'日', 0, U'本', 0}},
        {"cut in the middle", "日本", 3, {U'日', 0, U' '}},
        {"cut at once", "日本", 1, {U' '}},
        {"narrow then wide", "a日", 2, {U'a', U' '}},
        {"marks stay", "e\u0301x", 2, {U'e', U'x'}},
        {"a mark first is not drawn", "\u0301ab", 2, {U'a', U'b'}},
        {"no room", "abc", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<platform::Cell> cells = screen::text_cells(c.text, 0x1F, c.room);
        std::u32string got;
        for (const platform::Cell& cell : cells) got += platform::cell_character(cell);
        EXPECT_EQ(got, c.characters);
        for (size_t i = 0; i < cells.size(); ++i)
            EXPECT_EQ(platform::is_wide(cells[i]), i + 1 < cells.size() && platform::is_wide_right(cells[i + 1]));
    }
    std::string text;
    platform::append_cell_text(text, screen::text_cells("e\u0301x", 0x1F, 2)[0]);
    EXPECT_EQ(text, "e\u0301");
}

}  // namespace
