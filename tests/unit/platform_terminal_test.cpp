// The real terminal host on a pseudo-terminal, read back through a terminal emulator:
// what the screen shows after presents, the bytes a small change costs, keys and mouse
// reports typed into the terminal, the ending and restoring, hang-up and resize.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/presenter.h"
#include "platform/terminal.h"
#include "platform/text.h"
#include "support/latin1_locale.h"
#include "support/pty_terminal.h"

namespace {

using platform::Cell;
using platform::ColorLevel;
using platform::Grid;
using platform::Key;
using platform::Platform;
using platform::Pointer;
using support::EmulatorCell;
using support::EmulatorOptions;
using support::PtyTerminal;

class TerminalHostTest : public testing::Test {
protected:
    // Tests run inside tmux too; the host would then repeat less.
    void SetUp() override {
        if (const char* t = std::getenv("TMUX")) saved_tmux = t;
        ::unsetenv("TMUX");
    }
    void TearDown() override {
        if (saved_tmux) ::setenv("TMUX", saved_tmux->c_str(), 1);
        else ::unsetenv("TMUX");
        host.reset();
        ::unsetenv("LOCPATH");
        // The host ignores the break signals for the whole process; give them back.
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGQUIT, SIG_DFL);
        ::signal(SIGTSTP, SIG_DFL);
        std::setlocale(LC_ALL, "C");
    }

    Platform& open(PtyTerminal& pty, const char* type = "xterm-256color",
                   const char* locale = "C.UTF-8") {
        host.reset();
        platform::TerminalOptions o;
        o.tty_path = pty.slave_path();
        o.term_type = type;
        o.locale = locale;
        o.exit_process = false;
        host = platform::make_terminal_host(o);
        host->open_terminal();
        bool ok = false;
        pty.settle(&ok);
        EXPECT_TRUE(ok);
        return *host;
    }

    std::unique_ptr<Platform> host;
    std::optional<std::string> saved_tmux;
};

// A cell of a code page 437 character.
Cell cp(uint8_t code, uint8_t attr) {
    return platform::make_cell(platform::cp437_to_unicode(code), attr);
}

// The code page 437 code of a cell's character ('?' for one it has not).
uint8_t cp437_of(const Cell& cell) {
    return platform::unicode_to_cp437(platform::cell_character(cell)).value_or(uint8_t('?'));
}

Grid random_grid(std::mt19937& rng, uint8_t columns, uint8_t last_row) {
    Grid g;
    g.resize(columns, last_row);
    for (Cell& c : g.cells) c = cp(uint8_t(rng() % 256), uint8_t(rng() % 256));
    return g;
}

void change_cells(std::mt19937& rng, Grid& g, int count) {
    for (int i = 0; i < count; ++i) {
        Cell& c = g.cells[rng() % g.cells.size()];
        c = cp(uint8_t(rng() % 256), uint8_t(rng() % 256));
    }
}

bool blank(char32_t ch) { return ch == 0 || ch == U' '; }

// The emulator shows the cell as the grid has it: glyph, colours, bold, blink, reverse.
void expect_cell(const PtyTerminal& pty, const Grid& g, int column, int row, ColorLevel level,
                 bool utf8 = true) {
    const Cell& cell = g.at(uint8_t(column), uint8_t(row));
    const EmulatorCell e = pty.cell(row, column);
    const platform::CellLook look = platform::cell_look(cell.attr, level);
    char32_t glyph;
    if (look.hidden) {
        glyph = U' ';
    } else if (utf8) {
        glyph = platform::cell_character(cell);
    } else {
        const auto n = platform::narrow_glyph(cp437_of(cell));
        glyph = n.line_drawing ? 0 : char32_t(uint8_t(n.ch));
    }
    SCOPED_TRACE(testing::Message() << "cell " << column << "," << row << " ch 0x" << std::hex
                                    << uint32_t(cell.ch) << " attr 0x" << uint32_t(cell.attr));
    if (blank(glyph)) {
        EXPECT_TRUE(blank(e.ch)) << uint32_t(e.ch);
    } else if (glyph != 0) {
        EXPECT_EQ(uint32_t(e.ch), uint32_t(glyph));
    }
    EXPECT_EQ(e.reverse, look.reverse);
    if (level == ColorLevel::mono) {
        if (!blank(glyph)) {
            EXPECT_EQ(e.bold, look.bold);
        }
        return;
    }
    EXPECT_EQ(e.bg, look.bg);
    if (!blank(glyph)) {
        EXPECT_EQ(e.fg, look.fg);
        EXPECT_EQ(e.bold, look.bold);
        EXPECT_EQ(e.blink, look.blink);
    }
}

void expect_screen(const PtyTerminal& pty, const Grid& g, ColorLevel level, int columns = -1,
                   int rows = -1) {
    if (columns < 0) columns = g.columns;
    if (rows < 0) rows = g.last_row + 1;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            expect_cell(pty, g, c, r, level);
            if (testing::Test::HasFailure()) return;  // one cell tells enough
        }
}

std::vector<Key> read_keys(Platform& h, size_t count) {
    std::vector<Key> out;
    for (int tries = 0; out.size() < count && tries < 50; ++tries) {
        if (!h.wait_input(200)) continue;
        while (h.key_waiting()) out.push_back(h.read_key());
    }
    return out;
}

TEST_F(TerminalHostTest, OpensWithTheTerminalsSizeAndColours) {
    PtyTerminal pty(25, 80);
    Platform& h = open(pty);
    EXPECT_EQ(h.columns(), 80);
    EXPECT_EQ(h.rows(), 25);
    EXPECT_TRUE(h.has_colors());
    EXPECT_TRUE(h.utf8_locale());
    // Raw mode: the break keys, flow control and CR translation are all off.
    struct termios tio;
    ASSERT_EQ(::tcgetattr(pty.slave_fd(), &tio), 0);
    EXPECT_FALSE(tio.c_lflag & (ISIG | ICANON | ECHO | IEXTEN));
    EXPECT_FALSE(tio.c_iflag & (IXON | ICRNL | ISTRIP));
    struct sigaction sa;
    for (int sig : {SIGINT, SIGQUIT, SIGTSTP}) {
        ::sigaction(sig, nullptr, &sa);
        EXPECT_EQ(sa.sa_handler, SIG_IGN) << sig;
    }
}

TEST_F(TerminalHostTest, SizeIsClampedAndDefaulted) {
    {
        PtyTerminal pty(300, 400);
        Platform& h = open(pty);
        EXPECT_EQ(h.columns(), 255);
        EXPECT_EQ(h.rows(), 255);
    }
    {
        PtyTerminal pty(0, 0);  // a terminal that cannot tell
        Platform& h = open(pty);
        EXPECT_EQ(h.columns(), 80);
        EXPECT_EQ(h.rows(), 25);
    }
}

TEST_F(TerminalHostTest, NoUsableTerminalIsOneLineAndExitCodeOne) {
    PtyTerminal pty(25, 80);
    PtyTerminal silent(25, 80, EmulatorOptions{false});
    const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const struct {
        std::string path;
        const char* type;
        int fallback = -1;  // the terminal on standard input
        const char* says = nullptr;  // the line, where it matters
    } cases[] = {
        {"/nonexistent/tty", "xterm"},  // no terminal at all
        {"/nonexistent/tty", "xterm", null_fd},  // and no terminal on standard input
        {"/dev/null", "xterm"},         // not a terminal
        {silent.slave_path(), "no-such-terminal", -1,  // unknown, and it never answers
         "Corvalis cannot use the terminal type \"no-such-terminal\".\n"},
        {pty.slave_path(), "dumb"},     // cannot place the cursor
        {pty.slave_path(), ""},         // no type at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + c.type);
        platform::TerminalOptions o;
        o.tty_path = c.path;
        o.term_type = c.type;
        o.fallback_fd = c.fallback;
        o.exit_process = false;
        const char* term = std::getenv("TERM");
        const std::string saved_term = term ? term : "";
        if (!*c.type) ::unsetenv("TERM");
        host = platform::make_terminal_host(o);
        testing::internal::CaptureStderr();
        int code = -1;
        try {
            host->open_terminal();
        } catch (const platform::ProcessEnded& e) {
            code = e.code;
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 1);
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        if (c.says) {
            EXPECT_EQ(err, c.says);
        }
        // A terminal the host set up is given back in its normal modes.
        struct termios tio;
        if (c.path == pty.slave_path() || c.path == silent.slave_path()) {
            ASSERT_EQ(::tcgetattr(c.path == pty.slave_path() ? pty.slave_fd() : silent.slave_fd(), &tio), 0);
            EXPECT_TRUE((tio.c_lflag & ICANON) && (tio.c_lflag & ECHO));
        }
        host.reset();
        if (term) ::setenv("TERM", saved_term.c_str(), 1);
    }
    ::close(null_fd);
}

TEST_F(TerminalHostTest, ChangesEndExactlyLikeAFullRedraw) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        const Grid first = random_grid(rng, 80, 24);
        Grid second = first;
        change_cells(rng, second, seed == 4 ? 300 : 6);

        PtyTerminal changed(25, 80);
        {
            Platform& h = open(changed);
            h.present(first, {});
            changed.settle();
            expect_screen(changed, first, ColorLevel::sixteen);
            h.present(second, {});
            changed.settle();
            expect_screen(changed, second, ColorLevel::sixteen);
            host.reset();
        }
        PtyTerminal whole(25, 80);
        Platform& h = open(whole);
        h.present(second, {});
        whole.settle();
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) {
                const EmulatorCell a = changed.cell(r, c), b = whole.cell(r, c);
                ASSERT_EQ(blank(a.ch), blank(b.ch)) << c << "," << r;
                if (!blank(a.ch)) {
                    ASSERT_EQ(a.ch, b.ch) << c << "," << r;
                    ASSERT_EQ(a.fg, b.fg) << c << "," << r;
                    ASSERT_EQ(a.bold, b.bold) << c << "," << r;
                    ASSERT_EQ(a.blink, b.blink) << c << "," << r;
                }
                ASSERT_EQ(a.bg, b.bg) << c << "," << r;
                ASSERT_EQ(a.reverse, b.reverse) << c << "," << r;
            }
    }
}

TEST_F(TerminalHostTest, AFewChangedCellsSendFewBytes) {
    PtyTerminal pty(25, 80);
    Platform& h = open(pty);
    std::mt19937 rng(77);
    Grid g = random_grid(rng, 80, 24);
    h.present(g, {});
    const size_t full = pty.settle().size();
    for (int k : {1, 3, 8}) {
        change_cells(rng, g, k);
        h.present(g, {});
        const size_t sent = pty.settle().size();
        expect_screen(pty, g, ColorLevel::sixteen);
        RecordProperty("bytes_for_" + std::to_string(k), int(sent));
        EXPECT_LE(sent, size_t(48 * k + 32)) << k << " cells";
        EXPECT_LT(sent * 40, full) << k << " cells";
    }
    h.present(g, {});
    EXPECT_LE(pty.settle().size(), 16u);  // nothing changed
}

TEST_F(TerminalHostTest, EveryCodeIsItsGlyphAndNoControlByteIsSent) {
    PtyTerminal pty(25, 80);
    Platform& h = open(pty);
    Grid g;
    g.resize(80, 24);
    for (int c = 0; c < 256; ++c) g.cells[size_t(c)] = cp(uint8_t(c), 0x1F);
    h.present(g, {});
    const std::string bytes = pty.settle();
    expect_screen(pty, g, ColorLevel::sixteen);
    // White on blue, in the terminal's numbering.
    EXPECT_EQ(pty.cell(0, 65).fg, 15);
    EXPECT_EQ(pty.cell(0, 65).bg, 4);
    for (unsigned char b : bytes) {
        // Only Esc starts anything; other control bytes (BS, CR, LF, BEL…) never go out raw.
        if (b < 0x20) {
            EXPECT_TRUE(b == 0x1B || b == '\r' || b == '\n' || b == '\b' || b == '\t') << int(b);
        }
    }
}

TEST_F(TerminalHostTest, EightColoursShowBrightAsBold) {
    PtyTerminal pty(25, 80);
    Platform& h = open(pty, "xterm");
    EXPECT_TRUE(h.has_colors());
    std::mt19937 rng(5);
    const Grid g = random_grid(rng, 80, 24);
    h.present(g, {});
    pty.settle();
    expect_screen(pty, g, ColorLevel::eight);
}

// Cells in runs, as menus have them: the backdrop shade, lines, blanks, letters.
Grid run_grid(std::mt19937& rng, uint8_t columns, uint8_t last_row) {
    static constexpr uint8_t chars[] = {0xB0, 0xC4, 0xCD, ' ', 'x', 0xDB};
    static constexpr uint8_t attrs[] = {0x13, 0x1F, 0x07, 0x70, 0x08, 0x8E, 0x1E};
    Grid g;
    g.resize(columns, last_row);
    for (size_t i = 0; i < g.cells.size();) {
        const Cell c = cp(chars[rng() % std::size(chars)], attrs[rng() % std::size(attrs)]);
        for (size_t n = 1 + rng() % 40; n > 0 && i < g.cells.size(); --n) g.cells[i++] = c;
    }
    // A whole row of the shade, and one that stops a cell short of the margin.
    for (int c = 0; c < columns; ++c) g.at(uint8_t(c), 0) = cp(0xB0, 0x13);
    for (int c = 0; c + 1 < columns; ++c) g.at(uint8_t(c), 1) = cp(0xC4, 0x1F);
    return g;
}

void change_runs(std::mt19937& rng, Grid& g, int count) {
    for (int k = 0; k < count; ++k) {
        const int row = int(rng() % (g.last_row + 1u));
        const int from = int(rng() % g.columns);
        const int to = std::min(int(g.columns), from + 1 + int(rng() % 30));
        const Cell c = cp(uint8_t(rng() % 2 ? 0xB0 : 'a' + rng() % 26), uint8_t(rng() % 256));
        for (int col = from; col < to; ++col) g.at(uint8_t(col), uint8_t(row)) = c;
    }
}

// True when the bytes have a repeat (ESC [ n b), after `glyph` where one is given.
bool has_repeat(const std::string& bytes, const std::string& glyph = "") {
    const std::string start = glyph + "\x1b[";
    for (size_t at = bytes.find(start); at != std::string::npos; at = bytes.find(start, at + 1)) {
        size_t i = at + start.size();
        while (i < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[i]))) ++i;
        if (i > at + start.size() && i < bytes.size() && bytes[i] == 'b') return true;
    }
    return false;
}

// A terminal type of its own: xterm-256color without the repeat, compiled into a
// temporary terminfo directory that TERMINFO points to while it lives.
class TerminfoWithoutRepeat {
public:
    TerminfoWithoutRepeat() {
        char dir_template[] = "/tmp/corvalis-terminfo-XXXXXX";
        if (!::mkdtemp(dir_template)) return;
        dir = dir_template;
        const std::string source = dir + "/source";
        std::FILE* f = std::fopen(source.c_str(), "w");
        if (!f) return;
        std::fputs("corvalis-norep|xterm-256color without repeat,\n"
                   "\trep@, use=xterm-256color,\n",
                   f);
        std::fclose(f);
        const std::string command = "tic -x -o '" + dir + "' '" + source + "' 2>/dev/null";
        ok = std::system(command.c_str()) == 0;
        if (ok) ::setenv("TERMINFO", dir.c_str(), 1);
    }
    ~TerminfoWithoutRepeat() {
        ::unsetenv("TERMINFO");
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    bool ok = false;

private:
    std::string dir;
};

TEST_F(TerminalHostTest, RunsOnTerminalsWithAndWithoutRepeats) {
    struct Case {
        const char* type;
        ColorLevel level;
        bool repeats;            // runs of one byte
        bool multibyte_repeats;  // runs of a UTF-8 glyph
    };
    const Case cases[] = {
        {"xterm-256color", ColorLevel::sixteen, true, true},
        {"xterm", ColorLevel::eight, true, true},
        {"corvalis-norep", ColorLevel::sixteen, false, false},
        {"screen-256color", ColorLevel::sixteen, false, false},  // no erasing in colour either
        {"linux", ColorLevel::eight, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<TerminfoWithoutRepeat> own;
        if (std::string(c.type) == "corvalis-norep") {
            own = std::make_unique<TerminfoWithoutRepeat>();
            if (!own->ok) {
                ADD_FAILURE() << "tic could not compile the terminal type";
                continue;
            }
        }
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(seed);
            std::mt19937 rng(seed);
            Grid g = run_grid(rng, 80, 24);
            PtyTerminal changed(25, 80);
            {
                Platform& h = open(changed, c.type);
                h.present(g, {});
                const std::string first = changed.settle();
                expect_screen(changed, g, c.level);
                EXPECT_EQ(has_repeat(first), c.repeats);
                EXPECT_EQ(has_repeat(first, "\u2591"), c.multibyte_repeats);
                if (!c.multibyte_repeats) {
                    std::string row;
                    for (int k = 0; k < 80; ++k) row += "\u2591";
                    EXPECT_NE(first.find(row), std::string::npos);
                }
                for (int frame = 0; frame < 4; ++frame) {
                    change_runs(rng, g, 2 + frame * 4);
                    h.present(g, {});
                    changed.settle();
                    expect_screen(changed, g, c.level);
                }
                host.reset();
            }
            if (HasFailure()) return;
            // The changed screen ends exactly like the last grid drawn whole.
            PtyTerminal whole(25, 80);
            Platform& h = open(whole, c.type);
            h.present(g, {});
            whole.settle();
            for (int r = 0; r < 25; ++r)
                for (int col = 0; col < 80; ++col) {
                    const EmulatorCell a = changed.cell(r, col), b = whole.cell(r, col);
                    ASSERT_EQ(blank(a.ch), blank(b.ch)) << col << "," << r;
                    if (!blank(a.ch)) {
                        ASSERT_EQ(a.ch, b.ch) << col << "," << r;
                        ASSERT_EQ(a.fg, b.fg) << col << "," << r;
                        ASSERT_EQ(a.bold, b.bold) << col << "," << r;
                        ASSERT_EQ(a.blink, b.blink) << col << "," << r;
                    }
                    ASSERT_EQ(a.bg, b.bg) << col << "," << r;
                    ASSERT_EQ(a.reverse, b.reverse) << col << "," << r;
                }
            host.reset();
        }
    }
}

TEST_F(TerminalHostTest, InsideTmuxOnlyCharactersOfOneByteAreRepeated) {
    // tmux drops a repeat after a UTF-8 character, even where TERM claims an xterm.
    ::setenv("TMUX", "/tmp/tmux-0/default,1,0", 1);
    PtyTerminal pty(25, 80);
    Platform& h = open(pty);
    Grid g;
    g.resize(80, 24);
    std::fill(g.cells.begin(), g.cells.end(), cp(0xB0, 0x13));
    for (int c = 0; c < 80; ++c) g.at(uint8_t(c), 5) = Cell{'x', 0x1F};
    h.present(g, {});
    const std::string bytes = pty.settle();
    expect_screen(pty, g, ColorLevel::sixteen);
    EXPECT_FALSE(has_repeat(bytes, "\u2591"));
    EXPECT_NE(bytes.find("x\x1b[79b"), std::string::npos);
}

TEST_F(TerminalHostTest, RunsOfLinesInOtherLocalesUseTheTerminalsOwnSet) {
    PtyTerminal pty(25, 80);
    Platform& h = open(pty, "xterm-256color", "C");
    std::mt19937 rng(8);
    Grid g = run_grid(rng, 80, 24);
    h.present(g, {});
    const std::string bytes = pty.settle();
    for (unsigned char b : bytes) ASSERT_LT(b, 0x80);
    EXPECT_TRUE(has_repeat(bytes));
    for (int frame = 0; frame < 3; ++frame) {
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) {
                const Cell& cell = g.at(uint8_t(c), uint8_t(r));
                const platform::NarrowGlyph n = platform::narrow_glyph(cp437_of(cell));
                if (!n.line_drawing) {
                    expect_cell(pty, g, c, r, ColorLevel::sixteen, false);
                } else {
                    // The terminal's own shade and line.
                    SCOPED_TRACE(testing::Message() << "cell " << c << "," << r);
                    const EmulatorCell e = pty.cell(r, c);
                    const platform::CellLook look =
                        platform::cell_look(cell.attr, ColorLevel::sixteen);
                    if (n.ch == 'a') EXPECT_EQ(uint32_t(e.ch), 0x2592u);
                    else if (n.ch == 'q') EXPECT_EQ(uint32_t(e.ch), 0x2500u);
                    else EXPECT_FALSE(blank(e.ch));
                    EXPECT_EQ(e.fg, look.fg);
                    EXPECT_EQ(e.bg, look.bg);
                }
                if (HasFailure()) return;
            }
        change_runs(rng, g, 6);
        h.present(g, {});
        pty.settle();
    }
}

// Repeats are sent only once the terminal has shown that it performs them: terminals that
// claim them and drop them (mosh, GNU screen under TERM=xterm-256color) and terminals that
// never answer get none, and the picture is right on each.
TEST_F(TerminalHostTest, RepeatsOnlyWhereTheTerminalShowsThatItRepeats) {
    const struct {
        const char* name;
        EmulatorOptions emulator;
        bool tmux;
        bool repeats, multibyte_repeats;
    } cases[] = {
        {"repeats", {}, false, true, true},
        {"drops_repeats", {true, true}, false, false, false},
        {"never_answers", {false, false}, false, false, false},
        {"tmux", {}, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tmux) ::setenv("TMUX", "/tmp/tmux-0/default,1,0", 1);
        else ::unsetenv("TMUX");
        std::mt19937 rng(12);
        Grid g = run_grid(rng, 80, 24);
        PtyTerminal pty(25, 80, c.emulator);
        Platform& h = open(pty);
        h.present(g, {});
        std::string sent = pty.settle();
        expect_screen(pty, g, ColorLevel::sixteen);
        for (int frame = 0; frame < 3; ++frame) {
            change_runs(rng, g, 4 + frame * 4);
            h.present(g, {});
            sent += pty.settle();
            expect_screen(pty, g, ColorLevel::sixteen);
        }
        EXPECT_EQ(has_repeat(sent, "x"), c.repeats);
        EXPECT_EQ(has_repeat(sent, "\u2591"), c.multibyte_repeats);
        host.reset();
        if (HasFailure()) return;
    }
}

// An ending before the first screen (a fatal error, SIGTERM while the script is read) takes
// the probe's answer with it: the shell reading the terminal next finds nothing it did not
// type.
TEST_F(TerminalHostTest, AnEndingBeforeTheFirstScreenLeavesNoAnswerBehind) {
    PtyTerminal pty(25, 80);
    Platform& h = open(pty);
    h.restore_terminal();
    pty.settle();
    pty.type("ls\r");
    pty.settle();
    std::string left;
    char buffer[64];
    for (ssize_t n; (n = ::read(pty.slave_fd(), buffer, sizeof buffer)) > 0;) {
        left.append(buffer, size_t(n));
        if (left.find('\n') != std::string::npos) break;
    }
    EXPECT_EQ(left, "ls\n");
}

// The Linux console ignores the line-drawing switch in Unicode mode (terminfo's U8): in a
// locale that is not UTF-8 its lines, shades, blocks and arrows go out as UTF-8, never as
// SO/SI letters; letters without a glyph as their ASCII look-alike.
TEST_F(TerminalHostTest, TheLinuxConsoleInTheCLocaleGetsUtf8Lines) {
    PtyTerminal pty(25, 80);
    Platform& h = open(pty, "linux", "C");
    Grid g;
    g.resize(80, 24);
    const uint8_t row[] = {0xC9, 0xCD, 0xBB, 0xB3, 0xC4, 0xB0, 0xDB, 'A', 0x82, 0x18};
    for (size_t i = 0; i < std::size(row); ++i) g.cells[i] = cp(row[i], 0x1F);
    h.present(g, {});
    const std::string bytes = pty.settle();
    EXPECT_EQ(bytes.find('\x0e'), std::string::npos);  // no SO: the set is never switched
    EXPECT_EQ(pty.row_text(0).substr(0, 10), std::u32string(U"╔═╗│─░█Ae↑"));
}

// In a Latin-1 locale the glyphs Latin-1 has go out as its bytes, lines in the terminal's
// own set, blocks as their look-alike; characters typed there are kept as the bytes sent.
TEST_F(TerminalHostTest, ALatin1LocaleDrawsAndKeepsItsOwnBytes) {
    const std::string& locales = support::latin1_locale_path();
    ASSERT_FALSE(locales.empty()) << "localedef could not make " << support::latin1_locale_name;
    ::setenv("LOCPATH", locales.c_str(), 1);
    EmulatorOptions latin1;
    latin1.latin1 = true;
    PtyTerminal pty(25, 80, latin1);
    Platform& h = open(pty, "xterm-256color", support::latin1_locale_name);
    EXPECT_FALSE(h.utf8_locale());
    Grid g;
    g.resize(80, 24);
    const uint8_t row[] = {'G', 'r', 0x81, 0xE1, 'e', ' ', 0x82, 0xAB, 0xDB, 0xC4, 0x18};
    for (size_t i = 0; i < std::size(row); ++i) g.cells[i] = cp(row[i], 0x07);
    h.present(g, {});
    const std::string bytes = pty.settle();
    EXPECT_NE(bytes.find("Gr\xfc\xdf" "e \xe9\xbd#"), std::string::npos);
    EXPECT_EQ(pty.row_text(0).substr(0, 11), std::u32string(U"Grüße é½#─^"));

    pty.type("Zo\xeb \xe4\xdf");
    std::string kept;
    for (const Key& k : read_keys(h, 6)) kept += h.typed_text(platform::typed_character(k));
    EXPECT_EQ(kept, "Zo\xeb \xe4\xdf");
}

// Dark grey, the shadow, is bold black on eight colours: brighter than black, never lighter
// than the light grey around it.
TEST_F(TerminalHostTest, DarkGreyIsBoldBlackOnEightColours) {
    for (const char* type : {"xterm", "linux"}) {
        SCOPED_TRACE(type);
        PtyTerminal pty(25, 80);
        Platform& h = open(pty, type);
        Grid g;
        g.resize(80, 24);
        g.cells[0] = Cell{'s', 0x08};
        g.cells[1] = Cell{'s', 0x78};
        h.present(g, {});
        pty.settle();
        for (int column : {0, 1}) {
            EXPECT_EQ(pty.cell(0, column).fg, 0) << column;
            EXPECT_TRUE(pty.cell(0, column).bold) << column;
        }
        EXPECT_EQ(pty.cell(0, 0).bg, 0);
        EXPECT_EQ(pty.cell(0, 1).bg, 7);
        host.reset();
    }
}

// The cursor, hidden or not, rests where the program places it, moved there in the burst
// of the frame: on terminals that can hide it and on one that cannot (vt100).
TEST_F(TerminalHostTest, TheCursorRestsWhereItIsPlacedInTheSameBurst) {
    for (const char* type : {"vt100", "xterm", "linux"}) {
        SCOPED_TRACE(type);
        PtyTerminal pty(25, 80);
        Platform& h = open(pty, type);
        std::mt19937 rng(4);
        Grid g = random_grid(rng, 80, 24);
        const struct {
            int row, column;
        } rests[] = {{7, 12}, {8, 12}, {20, 3}, {8, 12}};
        for (const auto& r : rests) {
            change_cells(rng, g, 5);
            h.present(g, platform::CursorState{false, uint8_t(r.column), uint8_t(r.row), true});
            pty.settle();
            int row, column;
            pty.cursor_position(&row, &column);
            EXPECT_EQ(row, r.row);
            EXPECT_EQ(column, r.column);
            EXPECT_EQ(pty.cursor_visible(), std::string(type) == "vt100");
        }
        host.reset();
    }
}

TEST_F(TerminalHostTest, AHighlightMoveCostsNoMoreThanItsCells) {
    // The backdrop and a window of eight items; the highlight moves down one.
    Grid g;
    g.resize(80, 24);
    std::fill(g.cells.begin(), g.cells.end(), cp(0xB0, 0x13));
    auto item = [&](int i, uint8_t attr) {
        const std::string text = " Item " + std::to_string(i + 1) + " ";
        for (size_t k = 0; k < text.size(); ++k)
            g.at(uint8_t(36 + k), uint8_t(9 + i)) = cp(uint8_t(text[k]), attr);
    };
    for (int i = 0; i < 8; ++i) item(i, i == 0 ? 0x71 : 0x1F);
    PtyTerminal pty(25, 80);
    Platform& h = open(pty);
    h.present(g, {});
    RecordProperty("first_screen_bytes", int(pty.settle().size()));
    for (int i = 1; i < 8; ++i) {
        item(i - 1, 0x1F);
        item(i, 0x71);
        h.present(g, {});
        const std::string bytes = pty.settle();
        // Sixteen cells, a move to each row and a pen for each: no resets, no padding.
        EXPECT_LE(bytes.size(), 46u) << i;
        EXPECT_EQ(bytes.find("\x1b[m"), std::string::npos);
        expect_screen(pty, g, ColorLevel::sixteen);
    }
}

TEST_F(TerminalHostTest, TerminalWithoutColoursIsMonochrome) {
    PtyTerminal pty(25, 80);
    Platform& h = open(pty, "xterm-mono");
    EXPECT_FALSE(h.has_colors());
    Grid g;
    g.resize(80, 24);
    const Cell row[] = {{'N', 0x07}, {'B', 0x0F}, {'R', 0x70}, {'X', 0x7F}, {'b', 0x87}};
    for (size_t i = 0; i < std::size(row); ++i) g.cells[i] = row[i];
    h.present(g, {});
    pty.settle();
    expect_screen(pty, g, ColorLevel::mono, 8, 1);
    EXPECT_TRUE(pty.cell(0, 2).reverse);
    EXPECT_TRUE(pty.cell(0, 1).bold);
}

// Whether the locale is UTF-8, from the name asked for or the environment's, is what the C
// library says of that name, whether the host told it from the name alone or loaded it.
TEST_F(TerminalHostTest, TheLocaleIsUtf8WhereTheCLibrarySaysSo) {
    struct Case {
        const char* asked;
        const char* lc_all;
        const char* lc_ctype;
        const char* lang;
    };
    const Case cases[] = {
        {"C.UTF-8", nullptr, nullptr, nullptr},
        {"C.utf8", nullptr, nullptr, nullptr},
        {"C.UTF-8@none", nullptr, nullptr, nullptr},
        {"xx_XX.UTF-8", nullptr, nullptr, nullptr},  // no such locale
        {"C", nullptr, nullptr, "C.UTF-8"},          // the name asked for wins
        {"POSIX", nullptr, nullptr, nullptr},
        {"", nullptr, nullptr, "C.UTF-8"},
        {"", "C", nullptr, "C.UTF-8"},
        {"", "", "C.UTF-8", "C"},
        {"", nullptr, "C", "C.UTF-8"},
        {"", nullptr, nullptr, "xx_XX.utf-8"},
        {"", nullptr, nullptr, nullptr},
    };
    const auto set = [](const char* name, const char* value) {
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    };
    for (const Case& c : cases) {
        set("LC_ALL", c.lc_all);
        set("LC_CTYPE", c.lc_ctype);
        set("LANG", c.lang);
        std::setlocale(LC_ALL, "C");
        const bool expected = std::setlocale(LC_CTYPE, c.asked) != nullptr &&
                              std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
        std::setlocale(LC_ALL, "C");
        PtyTerminal pty(25, 80);
        EXPECT_EQ(open(pty, "xterm-256color", c.asked).utf8_locale(), expected)
            << "asked \"" << c.asked << "\", LC_ALL " << (c.lc_all ? c.lc_all : "unset")
            << ", LC_CTYPE " << (c.lc_ctype ? c.lc_ctype : "unset") << ", LANG "
            << (c.lang ? c.lang : "unset");
        host.reset();
    }
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) ::unsetenv(name);
}

// A UTF-8 locale told by its name draws every glyph as the same locale loaded does (LOCPATH
// makes the host load it).
TEST_F(TerminalHostTest, AUtf8LocaleToldByItsNameDrawsAsTheLoadedOne) {
    Grid g;
    g.resize(80, 24);
    for (size_t i = 0; i < 256; ++i) g.cells[i * 3] = cp(uint8_t(i), uint8_t(i));
    std::string drawn[2];
    for (int loaded = 0; loaded < 2; ++loaded) {
        if (loaded) ::setenv("LOCPATH", "/usr/lib/locale", 1);
        PtyTerminal pty(25, 80);
        Platform& h = open(pty, "xterm-256color", "C.UTF-8");
        EXPECT_TRUE(h.utf8_locale());
        h.present(g, {});
        drawn[loaded] = pty.settle();
        host.reset();
        ::unsetenv("LOCPATH");
    }
    EXPECT_FALSE(drawn[0].empty());
    EXPECT_EQ(drawn[0], drawn[1]);
}

TEST_F(TerminalHostTest, OtherLocalesDrawLinesWithTheTerminalsOwnSet) {
    PtyTerminal pty(25, 80);
    Platform& h = open(pty, "xterm-256color", "C");
    EXPECT_FALSE(h.utf8_locale());
    Grid g;
    g.resize(80, 24);
    const uint8_t row[] = {0xC9, 0xCD, 0xBB, 'A', 0x01, 0x82, 0xB3, 0xC4, 0xDA};
    for (size_t i = 0; i < std::size(row); ++i) g.cells[i] = cp(row[i], 0x07);
    h.present(g, {});
    const std::string bytes = pty.settle();
    for (unsigned char b : bytes) EXPECT_LT(b, 0x80);  // nothing but ASCII goes out
    // Double lines become single ones; é, which C has not, its look-alike.
    EXPECT_EQ(pty.row_text(0).substr(0, 9), std::u32string(U"┌─┐A?e│─┌"));
}

TEST_F(TerminalHostTest, CursorShownWhereAsked) {
    PtyTerminal pty(25, 80);
    Platform& h = open(pty);
    Grid g;
    g.resize(80, 24);
    h.present(g, platform::CursorState{true, 12, 7});
    pty.settle();
    int row, col;
    pty.cursor_position(&row, &col);
    EXPECT_TRUE(pty.cursor_visible());
    EXPECT_EQ(row, 7);
    EXPECT_EQ(col, 12);
    h.present(g, platform::CursorState{false, 0, 0});
    pty.settle();
    EXPECT_FALSE(pty.cursor_visible());
}

TEST_F(TerminalHostTest, TypedKeysArriveAsPcCodes) {
    PtyTerminal pty(25, 80);
    Platform& h = open(pty);
    pty.type("\x03\x1a\x1c\x13\x11\r\x7f\x08\tq\x1b[A\x1bOP\x1b[21;5~\x1bx\xc3\xa9");
    const std::vector<Key> expected = {
        {3, 0},  {26, 0}, {28, 0}, {19, 0},    {17, 0},    {13, 0},    {8, 0},    {8, 0},
        {9, 0},  {'q', 0}, {0, 0x48}, {0, 0x3B}, {0, 0x67}, {0, 0x2D}, {0x82, 0, U'é'},
    };
    EXPECT_EQ(read_keys(h, expected.size()), expected);
    EXPECT_FALSE(h.key_waiting());
}

TEST_F(TerminalHostTest, LoneEscIsAKeyAfterThePause) {
    PtyTerminal pty(25, 80);
    Platform& h = open(pty);
    pty.type("\x1b");
    EXPECT_EQ(read_keys(h, 1), (std::vector<Key>{Key{27, 0}}));
}

TEST_F(TerminalHostTest, WaitWithNothingTypedTimesOut) {
    PtyTerminal pty(25, 80);
    Platform& h = open(pty);
    EXPECT_FALSE(h.wait_input(20));
    EXPECT_FALSE(h.key_waiting());
    EXPECT_EQ(h.read_pointer(), Pointer{});  // no report yet: (0, 0)
}

// A bounded wait lasts to its deadline, however an earlier wait ended: a deadline that passed
// unseen (a key ended that wait first) ends neither the next bounded wait early nor a wait
// without a bound, which ends on input alone.
TEST_F(TerminalHostTest, AWaitLastsToItsOwnDeadline) {
    using std::chrono::milliseconds;
    using std::chrono::steady_clock;
    PtyTerminal pty(25, 80);
    Platform& h = open(pty);
    auto type_after = [&pty](int ms, const char* text) {
        return std::thread([&pty, ms, text] {
            std::this_thread::sleep_for(milliseconds(ms));
            pty.type(text);
        });
    };
    std::thread first = type_after(10, "a");
    ASSERT_TRUE(h.wait_input(60));
    first.join();
    EXPECT_EQ(read_keys(h, 1), (std::vector<Key>{Key{'a', 0}}));
    std::this_thread::sleep_for(milliseconds(100));  // that wait's deadline passes unseen

    auto start = steady_clock::now();
    EXPECT_FALSE(h.wait_input(100));
    EXPECT_GE(steady_clock::now() - start, milliseconds(100));

    std::thread second = type_after(150, "q");
    start = steady_clock::now();
    EXPECT_TRUE(h.wait_input(-1));
    EXPECT_GE(steady_clock::now() - start, milliseconds(150));
    second.join();
    EXPECT_EQ(read_keys(h, 1), (std::vector<Key>{Key{'q', 0}}));
}

// Without a bound the wait ends on input alone: a lone Esc once the pause after it has
// passed, and a key typed while it sleeps.
TEST_F(TerminalHostTest, WaitWithoutABoundEndsOnInput) {
    PtyTerminal pty(25, 80);
    Platform& h = open(pty);
    pty.type("\x1b");
    ASSERT_TRUE(h.wait_input(-1));
    EXPECT_EQ(read_keys(h, 1), (std::vector<Key>{Key{27, 0}}));
    std::thread typist([&pty] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pty.type("q");
    });
    EXPECT_TRUE(h.wait_input(-1));
    typist.join();
    EXPECT_EQ(read_keys(h, 1), (std::vector<Key>{Key{'q', 0}}));
}

TEST_F(TerminalHostTest, DiscardKeysThrowsAwayWhatWasTyped) {
    PtyTerminal pty(25, 80);
    Platform& h = open(pty);
    pty.type("abc");
    ASSERT_TRUE(h.wait_input(2000));
    pty.type("d");
    (void)read_keys(h, 4);  // everything has arrived once these are read
    pty.type("xyz");
    ASSERT_TRUE(h.wait_input(2000));
    h.discard_keys();
    EXPECT_FALSE(h.key_waiting());
}

TEST_F(TerminalHostTest, MouseReportsArriveOnceInOrder) {
    PtyTerminal pty(25, 80);
    Platform& h = open(pty);
    h.enable_mouse();
    pty.settle();
    EXPECT_EQ(pty.mouse_mode(), VTERM_PROP_MOUSE_MOVE);
    pty.type("\x1b[<35;5;3M\x1b[<0;5;3M\x1b[<32;6;3M\x1b[<0;6;3m\x1b[M\"++\x1b[M#++");
    const std::vector<Pointer> expected = {
        {4, 2, 0}, {4, 2, 1}, {5, 2, 1}, {5, 2, 0}, {10, 10, 2}, {10, 10, 0},
    };
    std::vector<Pointer> got;
    for (int tries = 0; got.size() < expected.size() && tries < 50; ++tries)
        if (h.wait_input(200)) got.push_back(h.read_pointer());
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(h.wait_input(0));
    EXPECT_EQ(h.read_pointer(), expected.back());  // the last one, again
}

TEST_F(TerminalHostTest, RestoreLeavesAClearScreenAndTheMouseOff) {
    PtyTerminal pty(25, 80);
    pty.print("what the shell showed before\r\n$ ");
    pty.settle();
    Platform& h = open(pty);
    h.enable_mouse();
    std::mt19937 rng(9);
    h.present(random_grid(rng, 80, 24), platform::CursorState{false, 40, 20});
    pty.settle();
    ASSERT_EQ(pty.mouse_mode(), VTERM_PROP_MOUSE_MOVE);
    h.restore_terminal();
    pty.settle();
    EXPECT_EQ(pty.mouse_mode(), VTERM_PROP_MOUSE_NONE);
    for (int r = 0; r < 25; ++r) EXPECT_EQ(pty.row_text(r), std::u32string(80, U' ')) << r;
    int row, col;
    pty.cursor_position(&row, &col);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 0);
    EXPECT_TRUE(pty.cursor_visible());
    EXPECT_EQ(pty.cell(0, 0).bg, -1);  // the terminal's own colours again
    // Normal mode again: canonical input with echo.
    struct termios tio;
    ASSERT_EQ(::tcgetattr(pty.slave_fd(), &tio), 0);
    EXPECT_TRUE(tio.c_lflag & ICANON);
    // A second restore, and presents after it, send nothing.
    h.restore_terminal();
    h.present(random_grid(rng, 80, 24), {});
    EXPECT_EQ(pty.settle(), "");
}

// Set-up, frames, mouse and ending all go out through one writer: in the order they were
// made, and the line modes come back exactly as they were.
TEST_F(TerminalHostTest, ModesGoOutInOrderAroundTheFramesAndTheLineModesComeBack) {
    const struct {
        const char* type;
        std::string start, end;  // the first and the last bytes the terminal gets
    } cases[] = {
        {"xterm-256color", "\x1b[?1049h", "\x1b[H\x1b[2J\x1b[?12l\x1b[?25h"},
        {"linux", "\x1b[1;25r", "\x1b[H\x1b[J\x1b[?25h\x1b[?0c"},
        {"vt100", "\x1b[1;25r", "\x1b[H\x1b[J"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        PtyTerminal pty(25, 80);
        struct termios before;
        ASSERT_EQ(::tcgetattr(pty.slave_fd(), &before), 0);
        platform::TerminalOptions o;
        o.tty_path = pty.slave_path();
        o.term_type = c.type;
        o.locale = "C.UTF-8";
        o.exit_process = false;
        host = platform::make_terminal_host(o);
        host->open_terminal();
        std::mt19937 rng(3);
        host->present(random_grid(rng, 80, 24), {});
        host->enable_mouse();
        host->present(random_grid(rng, 80, 24), {});
        host->restore_terminal();
        const std::string bytes = pty.settle();
        EXPECT_EQ(bytes.substr(0, c.start.size()), c.start);
        ASSERT_GE(bytes.size(), c.end.size());
        EXPECT_EQ(bytes.substr(bytes.size() - c.end.size()), c.end);
        const size_t mouse_on = bytes.find("\x1b[?1000h"), mouse_off = bytes.find("\x1b[?1000l");
        ASSERT_NE(mouse_on, std::string::npos);
        ASSERT_NE(mouse_off, std::string::npos);
        EXPECT_LT(mouse_on, mouse_off);
        EXPECT_EQ(pty.mouse_mode(), VTERM_PROP_MOUSE_NONE);
        struct termios after;
        ASSERT_EQ(::tcgetattr(pty.slave_fd(), &after), 0);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(after.c_oflag, before.c_oflag);
        EXPECT_EQ(after.c_cflag, before.c_cflag);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof before.c_cc), 0);
        host.reset();
    }
}

int ending_code(Platform& h) {
    try {
        for (int i = 0; i < 50; ++i) h.wait_input(200);
    } catch (const platform::ProcessEnded& e) {
        return e.code;
    }
    return -1;
}

TEST_F(TerminalHostTest, HangUpEndsWithCodeOne) {
    PtyTerminal pty(25, 80);
    Platform& h = open(pty);
    pty.hang_up();
    EXPECT_EQ(ending_code(h), 1);
}

TEST_F(TerminalHostTest, HangUpSignalEndsWithCodeOne) {
    PtyTerminal pty(25, 80);
    Platform& h = open(pty);
    ::raise(SIGHUP);
    EXPECT_EQ(ending_code(h), 1);
}

TEST_F(TerminalHostTest, TerminationEndsWithCodeOneAndRestores) {
    PtyTerminal pty(25, 80);
    Platform& h = open(pty);
    h.enable_mouse();
    pty.settle();
    ::raise(SIGTERM);
    EXPECT_EQ(ending_code(h), 1);
    pty.settle();
    EXPECT_EQ(pty.mouse_mode(), VTERM_PROP_MOUSE_NONE);
}

TEST_F(TerminalHostTest, TerminationBeforeAnEndingEndsAtThePresent) {
    PtyTerminal pty(25, 80);
    Platform& h = open(pty);
    ::raise(SIGTERM);
    Grid g;
    g.resize(80, 24);
    int code = -1;
    try {
        h.present(g, {});
    } catch (const platform::ProcessEnded& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 1);
}

// A new size reaches the program once it has rested for the quiet time: until then the grid
// is shown clipped; afterwards the next frame draws the grid of the new size whole.
TEST_F(TerminalHostTest, ANewSizeIsGivenOnceItHasRested) {
    PtyTerminal pty(25, 80);
    Platform& h = open(pty);
    std::mt19937 rng(31);
    const Grid g = random_grid(rng, 80, 24);
    h.present(g, {});
    pty.settle();

    pty.resize(20, 60);
    ::raise(SIGWINCH);
    EXPECT_FALSE(h.size_changed());  // not yet rested
    h.present(g, {});
    pty.settle();
    expect_screen(pty, g, ColorLevel::sixteen, 60, 20);
    EXPECT_EQ(h.columns(), 80);
    EXPECT_EQ(h.rows(), 25);

    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(h.wait_input(2000));  // the wait ends when the quiet time is over
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_LT(waited, std::chrono::milliseconds(1000));
    EXPECT_TRUE(h.size_changed());
    EXPECT_FALSE(h.size_changed());  // once
    EXPECT_EQ(h.columns(), 60);
    EXPECT_EQ(h.rows(), 20);
    EXPECT_FALSE(h.wait_input(20));

    const Grid small = random_grid(rng, 60, 19);
    h.present(small, {});
    pty.settle();
    expect_screen(pty, small, ColorLevel::sixteen);

    pty.resize(30, 300);  // wider than the 8-bit fields hold: clamped, the rest blank
    ::raise(SIGWINCH);
    EXPECT_TRUE(h.wait_input(2000));
    EXPECT_TRUE(h.size_changed());
    EXPECT_EQ(h.columns(), 255);
    EXPECT_EQ(h.rows(), 30);
    const Grid wide = random_grid(rng, 255, 29);
    h.present(wide, {});
    pty.settle();
    expect_screen(pty, wide, ColorLevel::sixteen);
    for (int r = 0; r < 30; ++r)
        for (int c = 255; c < 300; ++c) EXPECT_TRUE(blank(pty.cell(r, c).ch));
}

// A window dragged through many sizes is one change, to the size it ends with, given only
// after the dragging stops.
TEST_F(TerminalHostTest, ABurstOfResizesIsOneChange) {
    PtyTerminal pty(25, 80);
    Platform& h = open(pty);
    int changes = 0;
    for (int i = 0; i < 20; ++i) {
        pty.resize(20 + i, 60 + i);
        ::raise(SIGWINCH);
        std::this_thread::sleep_for(std::chrono::milliseconds(platform::resize_quiet_ms / 5));
        if (h.size_changed()) ++changes;
    }
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(h.wait_input(2000));
    EXPECT_TRUE(h.size_changed());
    EXPECT_EQ(h.columns(), 79);
    EXPECT_EQ(h.rows(), 39);
    EXPECT_FALSE(h.wait_input(platform::resize_quiet_ms * 2));
    EXPECT_FALSE(h.size_changed());
}

// The real ending, in a child process: the exit handlers run and the code is 1.
void end_in_child(bool hang_up) {
    PtyTerminal pty(25, 80);
    platform::TerminalOptions o;
    o.tty_path = pty.slave_path();
    o.term_type = "xterm-256color";
    auto h = platform::make_terminal_host(o);
    h->open_terminal();
    std::atexit([] { (void)!::write(2, "exit handlers ran\n", 18); });
    if (hang_up) pty.hang_up();
    else ::raise(SIGTERM);
    for (int i = 0; i < 50; ++i) h->wait_input(200);
    std::_Exit(9);  // not reached
}

TEST(TerminalHostEnding, HangUpEndsTheProcessThroughItsExitHandlers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(end_in_child(true), testing::ExitedWithCode(1), "exit handlers ran");
    EXPECT_EXIT(end_in_child(false), testing::ExitedWithCode(1), "exit handlers ran");
}

}  // namespace

namespace {

// A type this host's terminfo does not know (what kitty, foot and WezTerm set) is drawn with
// the built-in description once the terminal has answered a cursor position request: every
// cell as the grid has it, in sixteen colours, without repeats. (One that does not answer
// ends with the one line: see NoUsableTerminalIsOneLineAndExitCodeOne.)
TEST_F(TerminalHostTest, ATypeTerminfoLacksIsDrawnWhereTheTerminalAnswers) {
    for (const char* type : {"xterm-kitty", "foot", "wezterm", "corvalis-no-such-type"}) {
        SCOPED_TRACE(type);
        std::mt19937 rng(7);
        Grid g = run_grid(rng, 80, 24);
        PtyTerminal pty(25, 80);
        Platform& h = open(pty, type);
        EXPECT_TRUE(h.has_colors());
        h.present(g, {});
        std::string sent = pty.settle();
        expect_screen(pty, g, ColorLevel::sixteen);
        change_runs(rng, g, 8);
        h.present(g, {});
        sent += pty.settle();
        expect_screen(pty, g, ColorLevel::sixteen);
        EXPECT_FALSE(has_repeat(sent));
        h.restore_terminal();
        pty.settle();
        EXPECT_TRUE(pty.cursor_visible());
        host.reset();
        if (HasFailure()) return;
    }
}

// The answer to the type's question, even from the top row where it looks like a function
// key, never reaches the program as a key; keys typed before it do.
TEST_F(TerminalHostTest, TheTypesAnswerIsNoKey) {
    PtyTerminal pty(25, 80);
    pty.type("a");
    Platform& h = open(pty, "xterm-kitty");
    pty.type("b");
    const std::vector<Key> keys = read_keys(h, 2);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].ch, 'a');
    EXPECT_EQ(keys[1].ch, 'b');
    EXPECT_FALSE(h.wait_input(100));
}

// Where the path cannot be opened (a session without a controlling terminal: su -c,
// setsid), the terminal on standard input is taken: the screen, keys, and a hang-up that
// no signal tells, found by the ending checks and the wait.
TEST_F(TerminalHostTest, WithoutAControllingTerminalTheOneOnStandardInputIsTaken) {
    for (const bool in_wait : {false, true}) {
        SCOPED_TRACE(in_wait ? "hang-up in the wait" : "hang-up at an ending check");
        PtyTerminal pty(25, 80);
        platform::TerminalOptions o;
        o.tty_path = "/nonexistent/tty";
        o.fallback_fd = pty.slave_fd();
        o.term_type = "xterm-256color";
        o.locale = "C.UTF-8";
        o.exit_process = false;
        host = platform::make_terminal_host(o);
        host->open_terminal();
        pty.settle();
        std::mt19937 rng(3);
        Grid g = run_grid(rng, 80, 24);
        host->present(g, {});
        pty.settle();
        expect_screen(pty, g, ColorLevel::sixteen);
        pty.type("x");
        const std::vector<Key> keys = read_keys(*host, 1);
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(keys[0].ch, 'x');
        pty.hang_up();
        int code = -1;
        try {
            if (in_wait) {
                code = ending_code(*host);
            } else {
                for (int i = 0; i < 50; ++i) {
                    host->check_endings();
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
        } catch (const platform::ProcessEnded& e) {
            code = e.code;
        }
        EXPECT_EQ(code, 1);
        host.reset();
    }
    // The descriptors the shell shares keep blocking.
    PtyTerminal pty(25, 80);
    platform::TerminalOptions o;
    o.tty_path = "/nonexistent/tty";
    o.fallback_fd = pty.slave_fd();
    o.term_type = "xterm-256color";
    o.exit_process = false;
    host = platform::make_terminal_host(o);
    host->open_terminal();
    EXPECT_FALSE(::fcntl(pty.slave_fd(), F_GETFL) & O_NONBLOCK);
}

}  // namespace
