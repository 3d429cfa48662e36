// The first screen of the bundled example script through corva, at 80x25 and 132x43, cell
// by cell with its colours: the ░ backdrop in cyan on blue, the header, the footer labels,
// the first menu in its double frame with the highlight bar and the shadow, the welcome box.
#include <pwd.h>
#include <unistd.h>

#include "tests/e2e/program_fixture.h"

namespace e2e {
namespace {

class FirstScreenTest : public ProgramTest {};

std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST_P(FirstScreenTest, TheExampleMenuAsAUserSeesIt) {
    const std::string user = ::getpwuid(::getuid())->pw_name;
    for (const Size size : {Size{80, 25}, Size{132, 43}}) {
        SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
        const int cols = size.columns, last = size.rows - 1;
        // "Main Menu": six lines, the widest "Leave the menu" (14 + 3), centred.
        const int width = 17, height = 9;
        const int left = (cols - width) / 2, top = (last - height) / 2;
        const int right = left + width, bottom = top + height;

        Terminal& t = run_corva({example_script().string()}, size);
        ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Show the date") && t.contains("F10="); }));
        t.settle();

        // The backdrop: ░ in cyan on blue wherever nothing else is.
        EXPECT_TRUE(shows(t, 0, 3, "░░░░", 3, 1));
        EXPECT_TRUE(shows(t, cols - 4, last - 1, "░░░░", 3, 1));
        EXPECT_TRUE(shows(t, left, bottom + 1, "░", 3, 1));  // the shadow starts one further right
        EXPECT_TRUE(shows(t, right + 1, top, "░", 3, 1));

        // The header: a single frame, the script's text, blue on cyan.
        EXPECT_TRUE(shows(t, 0, 0, "┌" + repeat("─", cols - 2) + "┐", 1, 3));
        EXPECT_TRUE(shows(t, 0, 1, "│", 1, 3));
        EXPECT_TRUE(shows(t, 1, 1, " Corvalis example menu for " + user + " ", 1, 3));
        EXPECT_TRUE(shows(t, cols - 1, 1, "│", 1, 3));
        EXPECT_TRUE(shows(t, 0, 2, "└" + repeat("─", cols - 2) + "┘", 1, 3));

        // The footer: the labels of F1 and F10, white on blue, to the end of the row.
        const std::string labels = " F1= Help  F10= Leave ";
        EXPECT_TRUE(shows(t, 0, last, labels + repeat(" ", cols - int(labels.size())), 15, 1));

        // The menu: double frame in yellow on blue (active), title and lines in white.
        EXPECT_TRUE(shows(t, left, top, "╔" + repeat("═", width - 1) + "╗", 14, 1));
        EXPECT_TRUE(shows(t, left, top + 1, "║", 14, 1));
        EXPECT_TRUE(shows(t, left + 1, top + 1, "    Main Menu   ", 15, 1));
        EXPECT_TRUE(shows(t, right, top + 1, "║", 14, 1));
        EXPECT_TRUE(shows(t, left, top + 2, "╠" + repeat("═", width - 1) + "╣", 14, 1));
        const char* lines[] = {"Show the date", "Files here", "Utilities", nullptr, "Say hello",
                               "Leave the menu"};
        for (int k = 1; k <= 6; ++k) {
            const int row = top + k + 2;
            const char* text = lines[k - 1];
            if (!text) {  // the divider "Other", centred in a line of ─
                EXPECT_TRUE(shows(t, left, row, "╟" + repeat("─", 6) + "Other" + repeat("─", 5) + "╢", 14, 1));
                continue;
            }
            EXPECT_TRUE(shows(t, left, row, "║", 14, 1));
            std::string body = std::string(" ") + text;
            body += repeat(" ", width - 1 - int(body.size()));
            // The first option carries the highlight bar: blue on light grey.
            EXPECT_TRUE(shows(t, left + 1, row, body, k == 1 ? 1 : 15, k == 1 ? 7 : 1)) << text;
            EXPECT_TRUE(shows(t, right, row, "║", 14, 1));
        }
        EXPECT_TRUE(shows(t, left, bottom, "╚" + repeat("═", width - 1) + "╝", 14, 1));

        // The shadow: the row below and the column to the right, dark grey on black over
        // the backdrop's characters.
        EXPECT_TRUE(shows(t, left + 1, bottom + 1, repeat("░", width + 1), 8, 0));
        for (int row = top + 1; row <= bottom; ++row) EXPECT_TRUE(shows(t, right + 1, row, "░", 8, 0));

        // The welcome box at column 2, row 19, in palette 3: white frame, magenta text on
        // light grey, each line centred.
        const std::string second = "Choose an option with the arrows and Enter.";
        const std::string welcome = "Welcome, " + user + ".";
        const int box_width = int(second.size()) + 3;
        EXPECT_TRUE(shows(t, 2, 19, "┌" + repeat("─", box_width - 1) + "┐", 15, 7));
        const int n = (box_width - int(welcome.size()) - 1) / 2;
        EXPECT_TRUE(shows(t, 2, 20, "│", 15, 7));
        EXPECT_TRUE(shows(t, 3, 20, repeat(" ", n) + welcome + repeat(" ", box_width - 1 - n - int(welcome.size())), 5, 7));
        EXPECT_TRUE(shows(t, 2 + box_width, 20, "│", 15, 7));
        EXPECT_TRUE(shows(t, 3, 21, " " + second + " ", 5, 7));
        EXPECT_TRUE(shows(t, 2, 22, "└" + repeat("─", box_width - 1) + "┘", 15, 7));

        EXPECT_FALSE(t.cursor_visible());
        EXPECT_TRUE(t.running());
    }
}

E2E_FOR_BOTH_BUILDS(FirstScreenTest);

}  // namespace
}  // namespace e2e
