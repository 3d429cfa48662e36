// The shared fixture of the program tests: builds, sandbox, starting the programs.
#include "tests/e2e/program_fixture.h"

#include <iostream>

namespace e2e {

namespace fs = std::filesystem;

// Any name other than "bindery" gives the top build directory, so "directory" is the default case
// and is never compared.
fs::path build_dir(const std::string& build) {
    const fs::path top = CORVALIS_BINARY_DIR;
    return build == "bindery" ? top / "bindery" : top;
}

// The label becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores and wants no duplicates.
std::string build_label(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

fs::path ProgramTest::example_script() const {
    return fs::path(CORVALIS_SOURCE_DIR) / "examples" / "example.mnu";
}

// Each call replaces `term`, which destroys the terminal of an earlier launch. A reference
// returned before is then dangling, so a test that starts several programs in a loop must take the
// new reference each time.
Terminal& ProgramTest::launch(Launch l, Size size) {
    term = std::make_unique<Terminal>(size.columns, size.rows);
    term->start(l, box);
    return *term;
}

Terminal& ProgramTest::run_program(const std::vector<std::string>& args, Size size,
                                   std::map<std::string, std::string> env_add,
                                   std::vector<std::string> env_remove) {
    Launch l;
    l.argv.push_back(program().string());
    l.argv.insert(l.argv.end(), args.begin(), args.end());
    // Later steps win: the default `t` comes first, `env_add` may overwrite it, and a name in
    // `env_remove` is dropped even if it was just added. Passing {"t"} in `env_remove` therefore
    // starts the program without a hand-off name.
    l.env_add = {{"t", handoff_name()}};
    for (auto& [name, value] : env_add) l.env_add[name] = value;
    for (auto& name : env_remove) l.env_add.erase(name);
    // Moved only now, because the loop above still reads the names.
    l.env_remove = std::move(env_remove);
    return launch(std::move(l), size);
}

Terminal& ProgramTest::run_corva(const std::vector<std::string>& args, Size size,
                                 std::map<std::string, std::string> env_add) {
    Launch l;
    // Unlike run_program, this sets no `t`.
    l.argv = {"/bin/sh", corva().string()};
    l.argv.insert(l.argv.end(), args.begin(), args.end());
    l.env_add = std::move(env_add);
    return launch(std::move(l), size);
}

// Only builds the Launch; the test passes it to launch() itself.
Launch ProgramTest::from_job_shell(const std::string& shell,
                                   const std::vector<std::string>& args) const {
    // `set -m` puts the started command in a process group of its own, as an interactive shell
    // does, and `ulimit -c 0` keeps a crash from leaving a core file. The final `read` holds the
    // shell open.
    static const char* job_shell =
        "ulimit -c 0; set -m; \"$@\"; echo \"corva ended $?\"; read -r line; echo \"read: $line\"";
    Launch l;
    // Bash takes the word after the script as $0, so "job-shell" fills that place and "$@" begins
    // at `shell`. With shell "/bin/sh" and args {"menu.mnu"}, the command run is /bin/sh, the path
    // of corva, menu.mnu.
    l.argv = {"/bin/bash", "--norc", "-i", "-c", job_shell, "job-shell", shell, corva().string()};
    l.argv.insert(l.argv.end(), args.begin(), args.end());
    return l;
}

void ProgramTest::TearDown() {
    // `term` is still null when a test fails before it launches anything.
    if (!HasFailure() || !term) return;
    std::cerr << "---- screen (" << term->columns() << "x" << term->rows() << ", cursor "
              << term->cursor_column() << "," << term->cursor_row() << ")\n"
              << term->screen_text() << "---- standard error\n"
              << term->error_output() << "---- status: "
              << (term->status().exited ? "exit " + std::to_string(term->status().code)
                                        : "signal " + std::to_string(term->status().signal))
              << "\n";
}

::testing::AssertionResult clean_terminal(const Terminal& t) {
    if (t.alternate_screen()) return ::testing::AssertionFailure() << "still on the alternate screen";
    if (!t.cursor_visible()) return ::testing::AssertionFailure() << "cursor hidden";
    if (t.cursor_column() != 0 || t.cursor_row() != 0)
        return ::testing::AssertionFailure()
               << "cursor at " << t.cursor_column() << "," << t.cursor_row();
    if (t.mouse_mode() != 0) return ::testing::AssertionFailure() << "mouse reporting still on";
    if (!t.blank()) return ::testing::AssertionFailure() << "screen not blank:\n" << t.screen_text();
    return ::testing::AssertionSuccess();
}

// The PC order swaps red and blue against ANSI: blue is 4 in ANSI and 1 here. The expected colours
// in these helpers are PC numbers.
int pc_fg(const CellView& c) { return pc_from_ansi(c.fg); }
int pc_bg(const CellView& c) { return pc_from_ansi(c.bg); }

namespace {
std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of a UTF-8 sequence: 0xC3 starts two bytes, 0xE5 three,
        // 0xF0 four. The text must be valid UTF-8, as a stray continuation byte would count as the
        // start of a pair.
        const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        out.emplace_back(text.substr(i, n));
        i += n;
    }
    return out;
}
}  // namespace

::testing::AssertionResult shows(const Terminal& t, int column, int row, std::string_view text,
                                 int fg, int bg) {
    const auto chars = characters(text);
    for (size_t i = 0; i < chars.size(); ++i) {
        // Character i is expected i cells to the right, so text with double-width characters or
        // combining marks doesn't fit this check. An empty text succeeds without reading a cell.
        const int c = column + int(i);
        const CellView cell = t.cell(c, row);
        if (cell.text != chars[i] || (fg >= 0 && pc_fg(cell) != fg) || (bg >= 0 && pc_bg(cell) != bg))
            return ::testing::AssertionFailure()
                   << "cell " << c << "," << row << " shows \"" << cell.text << "\" fg " << pc_fg(cell)
                   << " bg " << pc_bg(cell) << " (ANSI " << cell.fg << "/" << cell.bg << "), expected \""
                   << chars[i] << "\" fg " << fg << " bg " << bg << "; row: " << t.row_text(row);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult coloured(const Terminal& t, int column, int row, int count, int fg,
                                    int bg) {
    // Both colours must match exactly; -1 is no wildcard here as it is in shows(). A count of 0
    // succeeds.
    for (int c = column; c < column + count; ++c) {
        const CellView cell = t.cell(c, row);
        if (pc_fg(cell) != fg || pc_bg(cell) != bg)
            return ::testing::AssertionFailure()
                   << "cell " << c << "," << row << " (\"" << cell.text << "\") fg " << pc_fg(cell)
                   << " bg " << pc_bg(cell) << ", expected fg " << fg << " bg " << bg;
    }
    return ::testing::AssertionSuccess();
}

int row_of(const Terminal& t, std::string_view text) {
    const auto at = t.find(text);
    return at ? at->second : -1;
}

// Looks only at the first cell of the text, and gives false while the text is absent, so it can be
// polled in wait_until.
bool highlighted(const Terminal& t, std::string_view text) {
    const auto at = t.find(text);
    if (!at) return false;
    const CellView c = t.cell(at->first, at->second);
    return pc_bg(c) == 7 && pc_fg(c) == 1;
}

Seen seen(const Terminal& t, int column, int row) {
    const CellView v = t.cell(column, row);
    // A blank shows its background only.
    const bool blank = v.text == " ";
    // Background and reverse are kept for a blank. Two blanks that differ only in foreground, bold
    // or blink compare equal.
    return Seen{v.text, blank ? -1 : v.fg, v.bg, !blank && v.bold, !blank && v.blink, v.reverse};
}

::testing::AssertionResult same_picture(const Terminal& got, const Terminal& want) {
    // Checked first so that the loops below stay inside both screens.
    if (got.columns() != want.columns() || got.rows() != want.rows())
        return ::testing::AssertionFailure() << "sizes differ";
    for (int r = 0; r < got.rows(); ++r)
        for (int c = 0; c < got.columns(); ++c) {
            const Seen a = seen(got, c, r), b = seen(want, c, r);
            if (a == b) continue;
            return ::testing::AssertionFailure()
                   << "cell " << c << "," << r << ": \"" << a.text << "\" " << a.fg << "/" << a.bg
                   << " instead of \"" << b.text << "\" " << b.fg << "/" << b.bg
                   << "\nrow got:  " << got.row_text(r) << "\nrow want: " << want.row_text(r);
        }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult leave_through_exit_question(Terminal& t) {
    t.press(Key::Escape);
    if (!t.wait_for_text("Exit Menu?")) return ::testing::AssertionFailure() << "no exit question";
    // "Yes" comes first and is highlighted (the message palette's bar: white on magenta).
    if (!t.wait_until([&] {
            // Magenta is 5 in both the ANSI and the PC order.
            const auto at = t.find("Yes");
            return at && pc_bg(t.cell(at->first, at->second)) == 5;
        }))
        return ::testing::AssertionFailure() << "Yes is not highlighted";
    // Success means that Enter was sent, not that the program has ended; the caller has to wait
    // for that.
    t.press(Key::Enter);
    return ::testing::AssertionSuccess();
}

bool menu_up(const Terminal& t) {
    for (int row = 0; row < t.rows(); ++row)
        for (int column = 0; column < t.columns(); ++column) {
            // The same colour pair as in highlighted(); the two must change together.
            const CellView c = t.cell(column, row);
            if (pc_bg(c) == 7 && pc_fg(c) == 1) return true;
        }
    return false;
}

::testing::AssertionResult choose(Terminal& t, char letter, std::string_view option) {
    if (!t.wait_until([&] { return menu_up(t); })) return ::testing::AssertionFailure() << "no menu is up";
    t.type(std::string(1, letter));
    // Enter acts on whatever is highlighted, so it waits for the bar to arrive. The letter is
    // typed once: if that lands on another option, the wait runs out and the choice fails.
    if (!t.wait_until([&] { return highlighted(t, option); }))
        return ::testing::AssertionFailure() << option << " is not highlighted";
    t.press(Key::Enter);
    return ::testing::AssertionSuccess();
}

}  // namespace e2e
