// The harness itself, against small shell programs: what the terminal shows (characters,
// colours, modes), what typing and mouse reports send, standard error apart from the
// screen, exit codes and signals, the sandbox and its stub service manager.
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/e2e/terminal_harness.h"

namespace e2e {
namespace {

// Pairs a sandbox with a terminal and starts the script under /bin/sh at construction. The box is
// declared first, so it is built before the terminal and destroyed after it. Each test still has
// to wait, for the exit or for some text, before it looks at the screen.
struct ShellRun {
    Sandbox box;
    Terminal term;
    explicit ShellRun(const std::string& script, int columns = 80, int rows = 25,
                 std::map<std::string, std::string> env = {})
        : term(columns, rows) {
        term.start(Launch{{"/bin/sh", "-c", script}, std::move(env), {}, {}}, box);
    }
};

TEST(Harness, ColoursAndCharactersAsTheTerminalShowsThem) {
    // The octal bytes 342 226 221 are the UTF-8 form of ░. The backslashes are doubled so that the
    // shell's printf, not the C++ compiler, turns them into bytes.
    ShellRun run("printf '\\033[36;44m\\342\\226\\221\\033[0m ok \\033[1;5;97;41mB\\033[0m'");
    ASSERT_TRUE(run.term.wait_exit());
    const CellView shade = run.term.cell(0, 0);
    EXPECT_EQ(shade.text, "░");
    EXPECT_EQ(pc_from_ansi(shade.fg), 3);  // cyan
    EXPECT_EQ(pc_from_ansi(shade.bg), 1);  // blue
    // After the reset (ESC [ 0 m) a cell has no colour of its own, which is reported as -1.
    EXPECT_EQ(run.term.cell(1, 0).fg, -1);
    EXPECT_TRUE(run.term.row_text(0).starts_with("░ ok B ")) << run.term.row_text(0);
    const CellView b = run.term.cell(5, 0);
    EXPECT_EQ(b.text, "B");
    EXPECT_TRUE(b.bold);
    EXPECT_TRUE(b.blink);
    EXPECT_EQ(b.fg, 15);
    EXPECT_EQ(pc_from_ansi(b.bg), 4);  // red
    EXPECT_EQ(run.term.find("ok"), std::make_pair(2, 0));
}

TEST(Harness, PcAndAnsiColourOrders) {
    // Indexed by PC colour. The two orders swap the red and blue bits (0 and 2) and keep green and
    // bright: PC 3 is binary 011, which becomes 110, ANSI 6. The same swap leads back, so both
    // directions are checked from one table.
    const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int pc = 0; pc < 16; ++pc) {
        EXPECT_EQ(ansi_from_pc(pc), ansi[pc]) << pc;
        EXPECT_EQ(pc_from_ansi(ansi[pc]), pc) << pc;
    }
    EXPECT_EQ(pc_from_ansi(-1), -1);
}

TEST(Harness, ThePtyHasTheChosenSize) {
    for (auto [columns, rows] : {std::pair{80, 25}, std::pair{132, 43}}) {
        ShellRun run("stty size", columns, rows);
        ASSERT_TRUE(run.term.wait_exit());
        // stty prints rows before columns, so 80x25 reads "25 80". The space at the end stops a
        // longer number from matching.
        EXPECT_TRUE(run.term.row_text(0).starts_with(std::to_string(rows) + " " + std::to_string(columns) + " "))
            << run.term.row_text(0);
        EXPECT_EQ(run.term.columns(), columns);
        EXPECT_EQ(run.term.rows(), rows);
    }
}

TEST(Harness, StandardErrorIsKeptApartFromTheScreen) {
    ShellRun run("echo on-screen; echo on-error >&2; exit 3");
    ASSERT_TRUE(run.term.wait_exit());
    EXPECT_TRUE(run.term.contains("on-screen"));
    EXPECT_FALSE(run.term.contains("on-error"));
    // The bare newline matters: output that passed through a terminal with the usual settings
    // would end in CR LF.
    EXPECT_EQ(run.term.error_output(), "on-error\n");
    EXPECT_TRUE(run.term.status().exited);
    EXPECT_EQ(run.term.exit_code(), 3);
}

TEST(Harness, ASignalEndingIsNotAnExitCode) {
    // $$ is the shell's own process id, so the started program itself dies of the signal.
    ShellRun run("kill -TERM $$");
    ASSERT_TRUE(run.term.wait_exit());
    EXPECT_FALSE(run.term.status().exited);
    EXPECT_EQ(run.term.status().signal, SIGTERM);
}

// Echoes the hex of the first N bytes typed, once it has said "ready".
std::string hex_reader(int count) {
    // Raw mode without echo is set before "ready" is printed, so bytes typed after that word
    // arrive unchanged and without waiting for Enter. PRE also goes out first, so a mode it sets
    // is in force by then. With bs=1, dd stops after exactly the given number of bytes, and od
    // puts a space before each one.
    return "stty raw -echo; printf '%s' \"$PRE\"; printf ready; "
           "v=$(dd bs=1 count=" + std::to_string(count) + " 2>/dev/null | od -An -tx1); "
           "stty sane; printf '\\r\\n[%s]' \"$v\"";
}

struct KeyCase {
    const char* mode;  // bytes the program sends first
    Key key;
    // Must equal the number of bytes in hex: with a larger count dd would keep waiting, with a
    // smaller one the end of the sequence would be cut off.
    int count;
    const char* hex;
};

TEST(Harness, KeysFollowTheModesTheProgramSet) {
    const KeyCase cases[] = {
        {"", Key::Up, 3, " 1b 5b 41"},
        {"\033[?1h", Key::Up, 3, " 1b 4f 41"},  // application cursor keys
        {"", Key::Enter, 1, " 0d"},
        {"", Key::Backspace, 1, " 7f"},
        {"", Key::Escape, 1, " 1b"},
        {"", Key::F1, 3, " 1b 4f 50"},
        {"", Key::F5, 5, " 1b 5b 31 35 7e"},
        {"", Key::PageDown, 4, " 1b 5b 36 7e"},
    };
    for (const KeyCase& c : cases) {
        ShellRun run(hex_reader(c.count), 80, 25, {{"PRE", c.mode}});
        ASSERT_TRUE(run.term.wait_for_text("ready"));
        run.term.pump(Millis{20});
        run.term.press(c.key);
        ASSERT_TRUE(run.term.wait_exit()) << c.hex;
        // The brackets enclose all that was read, so extra or missing bytes within the count
        // cannot pass.
        EXPECT_TRUE(run.term.contains(std::string("[") + c.hex + "]")) << c.hex << "\n"
                                                                       << run.term.screen_text();
    }
}

TEST(Harness, TypingAndMouseReportsSendTheirBytes) {
    // Two typed characters, press and release of 9 bytes each, and a move of 11 make 31. The
    // script never turns mouse reporting on; the reports are sent regardless. Cells count from 0
    // but reports from 1, so (4, 2) goes out as 5;3.
    ShellRun run(hex_reader(2 + 9 + 9 + 11), 80, 25);
    ASSERT_TRUE(run.term.wait_for_text("ready"));
    run.term.type("a'");
    run.term.click(4, 2);      // ESC [ < 0 ; 5 ; 3 M, then ... m
    run.term.mouse_move(10, 0);  // ESC [ < 35 ; 11 ; 1 M
    ASSERT_TRUE(run.term.wait_exit());
    // od wraps after 16 bytes; the screen holds both of its lines.
    const std::string shown = run.term.screen_text();
    EXPECT_NE(shown.find("[ 61 27 1b 5b 3c 30 3b 35 3b 33 4d 1b 5b 3c 30 3b"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find(" 35 3b 33 6d 1b 5b 3c 33 35 3b 31 31 3b 31 4d]"), std::string::npos)
        << shown;
}

TEST(Harness, ScreenModesAreTracked) {
    // The read holds the script on the alternate screen while the modes are checked; the carriage
    // return typed later lets it go on and undo them.
    ShellRun run("printf '\\033[?1049h\\033[?25l\\033[?1003h\\033[?1006hX'; read x; "
            "printf '\\033[?1003l\\033[?1049l\\033[?25h'");
    ASSERT_TRUE(run.term.wait_for_text("X"));
    EXPECT_TRUE(run.term.alternate_screen());
    EXPECT_FALSE(run.term.cursor_visible());
    EXPECT_NE(run.term.mouse_mode(), 0);
    run.term.type("\r");
    ASSERT_TRUE(run.term.wait_exit());
    EXPECT_FALSE(run.term.alternate_screen());
    EXPECT_TRUE(run.term.cursor_visible());
    EXPECT_EQ(run.term.mouse_mode(), 0);
    EXPECT_FALSE(run.term.contains("X"));  // it was on the other screen
}

TEST(Harness, WaitingForWhatNeverComesEndsAtItsBound) {
    ShellRun run("printf waiting; sleep 30");
    ASSERT_TRUE(run.term.wait_for_text("waiting"));
    // The bounds are far shorter than the script's sleep, so both waits must give up while the
    // program is still running.
    EXPECT_FALSE(run.term.wait_for_text("never", Millis{300}));
    EXPECT_FALSE(run.term.wait_exit(Millis{100}));
    EXPECT_TRUE(run.term.running());
}

TEST(Harness, TheEnvironmentIsControlled) {
    // ${t-unset} prints "unset" only if t does not exist at all; an empty t would leave the field
    // blank.
    ShellRun run("printf '[%s|%s|%s|%s]' \"$TERM\" \"$LANG\" \"${t-unset}\" \"$(pwd)\"", 120, 25,
            {{"EXTRA", "1"}});
    ASSERT_TRUE(run.term.wait_exit());
    EXPECT_TRUE(run.term.contains("[xterm-256color|C.UTF-8|unset|" + run.box.work().string() + "]"))
        << run.term.screen_text();
}

TEST(Harness, TheStubServiceManagerOnlyRecords) {
    // The && chain makes exit code 0 prove that both stub calls succeeded, and command -v shows
    // which systemctl the PATH finds.
    ShellRun run("systemctl reboot && systemctl --now poweroff && command -v systemctl");
    ASSERT_TRUE(run.term.wait_exit());
    EXPECT_EQ(run.term.exit_code(), 0);
    EXPECT_EQ(run.box.systemctl_calls(), (std::vector<std::string>{"reboot", "--now poweroff"}));
    EXPECT_TRUE(run.term.contains(run.box.bin().string() + "/systemctl"));
}

TEST(Harness, TheSandboxHoldsFilesAndShowsLeftovers) {
    Sandbox box;
    box.write("a/b.txt", "x'y");
    EXPECT_EQ(box.read("a/b.txt"), "x'y");
    EXPECT_TRUE(box.exists("a/b.txt"));
    EXPECT_FALSE(box.read("missing").has_value());
    EXPECT_TRUE(box.leftovers().empty());
    // A full path into the temporary directory, unlike the relative names above; only what lies
    // there counts as a leftover, so a/b.txt did not.
    box.write(box.tmp() / "left", "");
    EXPECT_EQ(box.leftovers(), std::vector<std::string>{"left"});
}

TEST(Harness, AResizeReachesTheProgram) {
    // The trap is set before "ready", so the resize cannot come too early. A shell runs a trap
    // only once its current foreground command ends, hence the short sleeps in a loop.
    ShellRun run("trap 'stty size; exit 0' WINCH; printf ready; while :; do sleep 0.05; done");
    ASSERT_TRUE(run.term.wait_for_text("ready"));
    run.term.resize(100, 30);
    ASSERT_TRUE(run.term.wait_for_text("30 100"));
    EXPECT_EQ(run.term.columns(), 100);
    EXPECT_EQ(run.term.cell(99, 29).text, " ");
}

TEST(Harness, BytesReceivedAreCounted) {
    // No newline is printed, since the terminal could add a carriage return to it and change the
    // count.
    ShellRun run("printf 0123456789");
    ASSERT_TRUE(run.term.wait_exit());
    EXPECT_EQ(run.term.bytes_received(), 10u);
    EXPECT_EQ(run.term.transcript(), "0123456789");
}

}  // namespace
}  // namespace e2e
