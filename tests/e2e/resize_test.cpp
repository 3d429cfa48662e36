// The picture follows the terminal, in a real terminal: a resize with a sub-menu open gives
// the picture a fresh start at that size gives after the same keys; a burst of resizes, as a
// window dragged for a second, ends in one picture drawn once, and the menu still answers;
// and after the saver, run fast by libfaketime, the whole screen comes back as it was.
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "tests/e2e/program_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const char* const faketime_library = CORVALIS_FAKETIME_LIBRARY;

class ResizeTest : public ProgramTest {
protected:
    // The example without its clock, so that two pictures never differ by a minute.
    std::string script() const {
        std::ifstream in(example_script());
        std::stringstream text;
        text << "#notime\n" << in.rdbuf();
        return box.write("example.mnu", text.str()).string();
    }
    // The example's Utilities menu open, Who is here highlighted.
    static void open_utilities(Terminal& t) {
        ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Show the date"); }));
        t.press(Key::Down);
        t.press(Key::Down);
        ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Utilities"); }));
        t.press(Key::Enter);
        ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Disk usage"); }));
        t.press(Key::Down);
        ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Who is here"); }));
    }
    // A fresh start at this size with the Utilities menu open.
    std::unique_ptr<Terminal> fresh(int columns, int rows) {
        Launch l;
        l.argv = {program().string(), script()};
        l.env_add = {{"t", (box.tmp() / "fresh.tmp").string()}};
        auto t = std::make_unique<Terminal>(columns, rows);
        t->start(l, box);
        open_utilities(*t);
        t->settle();
        return t;
    }
    // The picture at this size has come: the footer on the last row, the header's right
    // border in the last column.
    static bool drawn_at(Terminal& t, int columns, int rows) {
        return t.row_text(rows - 1).rfind(" F1= Help", 0) == 0 && t.cell(columns - 1, 0).text == "┐";
    }
};

TEST_P(ResizeTest, AResizeWithASubMenuOpenIsAFreshStartAtThatSize) {
    Terminal& t = run_corva({script()});
    open_utilities(t);
    for (const Size s : {Size{132, 43}, Size{60, 20}, Size{80, 25}}) {
        SCOPED_TRACE(testing::Message() << s.columns << " x " << s.rows);
        t.resize(s.columns, s.rows);
        ASSERT_TRUE(t.wait_until([&] { return drawn_at(t, s.columns, s.rows); }));
        ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Who is here"); }));
        t.settle();
        const auto want = fresh(s.columns, s.rows);
        EXPECT_TRUE(same_picture(t, *want));
    }
    // Too small: the notice, and the keys typed meanwhile act when it grows.
    t.resize(30, 10);
    ASSERT_TRUE(t.wait_for_text("Too small: 19 x 14"));
    t.press(Key::Up);
    t.resize(80, 25);
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Disk usage"); }));
    EXPECT_TRUE(t.running());
}

TEST_P(ResizeTest, ABurstOfResizesEndsInOnePictureDrawnOnce) {
    Terminal& t = run_program({script()});
    open_utilities(t);
    t.settle();
    // Fifty sizes in a second, as a window dragged about, ending at 100 x 30.
    std::mt19937 rng(13);
    const uint64_t before = t.bytes_received();
    const auto start = Clock::now();
    for (int i = 0; i < 50; ++i) {
        const bool last = i == 49;
        t.resize(last ? 100 : 40 + int(rng() % 100), last ? 30 : 15 + int(rng() % 30));
        std::this_thread::sleep_until(start + Millis{20 * (i + 1)});
    }
    ASSERT_TRUE(t.wait_until([&] { return drawn_at(t, 100, 30); }));
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Who is here"); }));
    t.wait_quiet(Millis{300});
    const uint64_t burst_bytes = t.bytes_received() - before;

    const auto want = fresh(100, 30);
    EXPECT_TRUE(same_picture(t, *want));
    // Drawn once: no more than the whole first screen of a fresh start at that size.
    EXPECT_LE(burst_bytes, want->bytes_received()) << "a fresh start sent " << want->bytes_received();

    t.press(Key::Down);
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "About"); }));
    EXPECT_TRUE(t.running());
}

// The timer runs out a few seconds in (a minute in two seconds); Enter ends the saver, and the
// screen is the one before it, every cell: backdrop file, header, footer, display box, both
// menus and the shadow.
TEST_P(ResizeTest, AfterTheSaverTheWholeScreenComesBack) {
    if (!*faketime_library || !fs::exists(faketime_library))
        GTEST_SKIP() << "libfaketime is not installed";
    box.write("backdrop.txt", "\n\n\n\n  the backdrop file\n");
    const std::string menu = box.write("menu.mnu",
                                       "#notime\n#timer 1\n#shadow\n"
                                       "#backdrop file=" + (box.work() / "backdrop.txt").string() +
                                       "\n#f1=Help\n #display\n \"Help\"\n"
                                       "#display,2,19,3\n \"A display box\"\n"
                                       "%Main Menu\nShow the date\n date\nUtilities\n %Utilities\n"
                                       "%Utilities\nDisk usage\n df\nWho is here\n who\n")
                                 .string();
    Terminal& t = run_program({menu}, {},
                              {{"LD_PRELOAD", faketime_library},
                               {"FAKETIME", "@2026-01-01 10:00:00 x30"}});
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Show the date"); }));
    t.press(Key::Down);
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Disk usage"); }));
    t.settle();
    const std::string text_before = t.screen_text();
    std::vector<Seen> cells_before;
    for (int r = 0; r < t.rows(); ++r)
        for (int c = 0; c < t.columns(); ++c) cells_before.push_back(seen(t, c, r));

    ASSERT_TRUE(t.wait_until([&] { return !t.contains("Disk usage"); }, Millis{30000}));
    t.settle();
    EXPECT_FALSE(t.contains("░"));
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Disk usage"); }));
    t.settle();
    EXPECT_EQ(t.screen_text(), text_before);
    for (int r = 0; r < t.rows(); ++r)
        for (int c = 0; c < t.columns(); ++c)
            ASSERT_EQ(seen(t, c, r), cells_before[size_t(r * t.columns() + c)])
                << "cell " << c << "," << r;
    EXPECT_TRUE(t.contains("the backdrop file"));
    EXPECT_TRUE(t.running());
}

E2E_FOR_BOTH_BUILDS(ResizeTest);

}  // namespace
}  // namespace e2e
