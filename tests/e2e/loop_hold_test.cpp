// The loop between corva and corvalis on a real system, tried as a new user and as a
// hostile one would. corva: the break keys during a command, commands that take t, PATH or
// the directory away, a killed menu, a login shell. corvalis: long names, a T of the
// user's own, an include after a cd, a menu too long for the record, files without end, a
// hang-up signal, a full file system. After each the loop still runs, the terminal is back
// in its normal mode and nothing is left behind.
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "tests/e2e/program_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;


// One menu for every case: each option's first letter moves to it.
const char* loop_options =
    "Quit wait\n"
    " wait-for-quit\n"
    "Z wait\n"
    " wait-for-line\n"
    "Loop t\n"
    " for t in a b; do :; done\n"
    " echo ran-loop\n"
    "Unset t\n"
    " unset t\n"
    " echo ran-unset\n"
    "Path\n"
    " export PATH=/opt/app/bin\n"
    " echo ran-path\n"
    "Move\n"
    " cd /\n"
    " echo ran-move\n"
    "Write\n"
    " echo written > \"$HOME/written.txt\"\n"
    " echo ran-write\n";

class LoopTest : public ProgramTest {
protected:
    void SetUp() override {
        box.add_command("wait-for-quit", "#!/bin/sh\necho waiting-now\nwhile :; do sleep 1; done\n");
        box.add_command("wait-for-line",
                        "#!/bin/sh\necho waiting-for-line\nread answer\n"
                        "printf '%s\\n' \"$answer\" > \"$HOME/typed.txt\"\n");
    }

    std::string script(const std::string& head = "") {
        return box.write("menu.mnu", "#notime\n#nocomments\n" + head + "%Main,2,4\n" + loop_options)
            .string();
    }

    // `SHELL corva ARGS` under the job-control shell.
    Terminal& start(const std::vector<std::string>& args, const std::string& shell = "/bin/sh",
                    std::map<std::string, std::string> env = {}, fs::path directory = {},
                    Size size = {}) {
        Launch l = from_job_shell(shell, args);
        l.env_add = std::move(env);
        l.directory = std::move(directory);
        return launch(std::move(l), size);
    }

    // The menu is back, the command's output gone from the screen, the option highlighted.
    static bool back_at(Terminal& t, std::string_view option, std::string_view gone) {
        return t.wait_until([&] { return !t.contains(gone) && highlighted(t, option); });
    }
    // Chooses an option whose commands end by printing `marker`; the menu comes back.
    // `back_on` is the option highlighted when the menu is back (normally the one chosen).
    static ::testing::AssertionResult run_option(Terminal& t, char letter, std::string_view option,
                                                 std::string_view marker,
                                                 std::string_view back_on = {}) {
        const size_t before = t.transcript().size();
        if (auto chosen = choose(t, letter, option); !chosen) return chosen;
        if (!t.wait_for_output(marker, before))
            return ::testing::AssertionFailure() << option << " did not run";
        if (!back_at(t, back_on.empty() ? option : back_on, marker))
            return ::testing::AssertionFailure() << "the menu did not come back after " << option;
        return ::testing::AssertionSuccess();
    }
    // A step of a case: a failure is reported, and the case goes no further (the next
    // case of the table still runs).
    static bool step(const ::testing::AssertionResult& done) {
        if (!done) ADD_FAILURE() << done.message();
        return bool(done);
    }
    static bool step(bool done, std::string_view what) {
        if (!done) ADD_FAILURE() << what;
        return done;
    }
    // The last option writes a file: the loop still runs commands. Then "Exit Menu?".
    bool write_and_leave(Terminal& t, std::string_view back_on = {}) {
        if (!step(run_option(t, 'w', "Write", "ran-write", back_on))) return false;
        EXPECT_EQ(box.read(box.home() / "written.txt"), "written\n");
        t.press(Key::Escape);
        if (!step(t.wait_for_text("Exit Menu?"), "no exit question")) return false;
        if (!step(t.wait_until([&] {
                const auto at = t.find("Yes");
                return at && pc_bg(t.cell(at->first, at->second)) == 5;
            }), "Yes is not highlighted"))
            return false;
        t.press(Key::Enter);
        return true;
    }
    // corva has ended with `code`; the terminal is back in its normal mode (a line typed
    // is echoed and read) and no private directory is left.
    void expect_ended_clean(Terminal& t, int code, const std::vector<fs::path>& temporary) {
        if (!step(t.wait_for_output("corva ended " + std::to_string(code)),
                  "corva did not end with " + std::to_string(code)))
            return;
        EXPECT_TRUE(t.cooked());
        EXPECT_FALSE(t.alternate_screen());
        EXPECT_TRUE(t.cursor_visible());
        EXPECT_EQ(t.mouse_mode(), 0);
        const size_t before = t.transcript().size();
        t.type("typed\r");
        EXPECT_TRUE(t.wait_for_output("read: typed", before));
        for (const fs::path& dir : temporary) {
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(dir, ec))
                ADD_FAILURE() << "left behind: " << entry.path();
        }
    }
    // The one corvalis of the session, once it runs.
    static pid_t menu_process(Terminal& t) {
        pid_t pid = -1;
        t.wait_until([&] {
            const auto found = t.session_processes("corvalis");
            if (found.size() == 1) pid = found.front();
            return pid > 0;
        });
        return pid;
    }
};

class CorvaHoldsTest : public LoopTest {};

TEST_P(CorvaHoldsTest, NoLostCommandsNoWayOutNoStuckTerminal) {
    struct Case {
        const char* name;
        bool with_script;                         // corva gets the script as its argument
        std::map<std::string, std::string> env;   // "SCRIPT" stands for the script's path
        std::function<bool(Terminal&)> act;       // the user, once the menu is up
        int ended;                                // corva's status
        bool leaves;                              // ends with a command run and "Exit Menu?"
    };
    const std::string menu = script();
    const fs::path relative_tmp = box.work() / "tmp";
    fs::create_directories(relative_tmp);
    const bool site_script = fs::exists("/etc/corvalis/menu.mnu");

    const Case cases[] = {
        {"ctrl_backslash_stops_only_the_command", true, {},
         [&](Terminal& t) {
             if (!step(choose(t, 'q', "Quit wait")) ||
                 !step(t.wait_for_text("waiting-now"), "the command did not start"))
                 return false;
             t.type("\x1c");
             return step(back_at(t, "Quit wait", "waiting-now"), "the menu did not come back");
         },
         1, true},
        {"ctrl_z_suspends_nothing", true, {},
         [&](Terminal& t) {
             if (!step(choose(t, 'z', "Z wait")) ||
                 !step(t.wait_for_text("waiting-for-line"), "the command did not start"))
                 return false;
             t.type("\x1a");
             t.type("after\r");
             return step(t.wait_until([&] { return box.read(box.home() / "typed.txt") == "after\n"; }),
                         "the command did not read on") &&
                    step(back_at(t, "Z wait", "waiting-for-line"), "the menu did not come back");
         },
         1, true},
        {"commands_use_t_as_their_own", true, {},
         [&](Terminal& t) {
             return step(run_option(t, 'l', "Loop t", "ran-loop")) &&
                    step(run_option(t, 'u', "Unset t", "ran-unset"));
         },
         1, true},
        {"commands_replace_path", true, {},
         [&](Terminal& t) { return step(run_option(t, 'p', "Path", "ran-path")); }, 1, true},
        {"a_relative_tmpdir", true, {{"TMPDIR", "tmp"}},
         [&](Terminal& t) { return step(run_option(t, 'm', "Move", "ran-move")); }, 1, true},
        {"corvalis_killed", true, {},
         [&](Terminal& t) {
             const pid_t pid = step(t.wait_until([&] { return menu_up(t); }), "no menu") ? menu_process(t) : -1;
             if (!step(pid > 0, "no corvalis")) return false;
             ::kill(pid, SIGKILL);
             return true;
         },
         128 + SIGKILL, false},
        {"a_login_shell_with_corva_script", false, {{"CORVA_SCRIPT", "SCRIPT"}},
         [&](Terminal& t) { return step(t.wait_until([&] { return highlighted(t, "Quit wait"); }), "no menu"); },
         1, true},
        {"a_login_shell_without_a_script", false, {}, [&](Terminal&) { return true; }, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "a_login_shell_without_a_script" && site_script) {
            std::cout << "[ SKIPPED  ] " << c.name << ": this machine has /etc/corvalis/menu.mnu\n";
            continue;
        }
        fs::remove(box.home() / "written.txt");
        fs::remove(box.home() / "typed.txt");
        std::map<std::string, std::string> env = c.env;
        for (auto& [name, value] : env)
            if (value == "SCRIPT") value = menu;
        Terminal& t = start(c.with_script ? std::vector<std::string>{menu} : std::vector<std::string>{},
                            "/bin/sh", env);
        if (!c.act(t)) continue;
        if (c.leaves && !write_and_leave(t)) continue;
        expect_ended_clean(t, c.ended, {box.tmp(), relative_tmp});
        if (c.ended == 2) {
            EXPECT_NE(t.error_output().find("usage: corva SCRIPT [mono|color]"), std::string::npos)
                << t.error_output();
        }
    }
}

// As a login shell on a machine with the site's script in /etc (a private mount namespace
// lays a directory over /etc for this test alone).
TEST_P(CorvaHoldsTest, ALoginShellStartsTheSitesScript) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private mount namespace";
    if (fs::exists("/etc/corvalis/menu.mnu")) GTEST_SKIP() << "this machine has /etc/corvalis/menu.mnu";
    box.write(box.root() / "etc/corvalis/menu.mnu", std::string("#notime\n%Site,2,4\n") + loop_options);
    const std::string lay_over = "mount -t overlay overlay -o lowerdir=" + (box.root() / "etc").string() +
                                 ":/etc /etc || exit 99; exec /bin/sh \"$0\"";
    Launch l;
    l.argv = {"/usr/bin/unshare", "--mount", "/bin/sh", "-c", lay_over, corva().string()};
    Terminal& t = launch(std::move(l), {});
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Quit wait") || !t.running(); }));
    if (!t.running() && t.exit_code() == 99) GTEST_SKIP() << "no overlay mount here";
    EXPECT_TRUE(t.contains("Site"));
    ASSERT_TRUE(write_and_leave(t));
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_code(), 1);
    EXPECT_TRUE(clean_terminal(t));
    EXPECT_TRUE(box.leftovers().empty());
}

E2E_FOR_BOTH_BUILDS(CorvaHoldsTest);

class CorvalisHoldsTest : public LoopTest {
protected:
    // Bytes the process has read so far (from /proc).
    static long bytes_read(pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/io");
        for (std::string key; in >> key;) {
            long value = 0;
            in >> value;
            if (key == "rchar:") return value;
        }
        return -1;
    }
};

TEST_P(CorvalisHoldsTest, LongNamesOtherVariablesIncludesLongMenusAndEndings) {
    struct Case {
        const char* name;
        std::function<std::vector<std::string>()> prepare;  // writes the files; corva's arguments
        std::string shell = "/bin/sh";
        std::map<std::string, std::string> env = {};
        fs::path directory = {};
        Size size = {};
        std::function<bool(Terminal&)> act = {};  // before "Write" and "Exit Menu?"
        int end_by_signal = 0;                    // or: corvalis is sent this signal
        const char* back_on = "";                 // highlighted after Write, if not Write
    };
    const fs::path long_tmp = box.root() / std::string(150, 'x') / std::string(150, 'y');
    fs::create_directories(long_tmp);
    // A working directory of 77 characters.
    const std::string root = box.root().string();
    const fs::path deep = root + "/" + std::string(77 - root.size() - 1, 'w');
    fs::create_directories(deep);
    const fs::path site = box.work() / "site";

    const Case cases[] = {
        {"a_tmpdir_of_300_characters", [&] { return std::vector<std::string>{script()}; },
         "/bin/sh", {{"TMPDIR", long_tmp.string()}}},
        {"T_set_with_bash_as_the_shell",
         [&] {
             box.write("notes.txt", "keep\n");
             return std::vector<std::string>{script()};
         },
         "/bin/bash", {{"T", (box.work() / "notes.txt").string()}}},
        {"a_77_character_working_directory",
         [&] {
             box.write(deep / "m.mnu", std::string("#notime\n%Main,2,4\n") + loop_options);
             return std::vector<std::string>{"m.mnu"};
         },
         "/bin/sh", {}, deep},
        {"an_include_after_cd",
         [&] {
             box.write(site / "main.mnu", "#notime\n%Main,2,4\n#include common\n");
             box.write(site / "common.mnu", loop_options);
             return std::vector<std::string>{"main.mnu"};
         },
         "/bin/sh", {}, site, {},
         [&](Terminal& t) { return step(run_option(t, 'm', "Move", "ran-move")); }},
        {"a_202_line_menu",
         [&] {
             // Line 202 is Write; a command named J would run if the record broke the line.
             box.add_command("J", "#!/bin/sh\necho ran > \"$HOME/record-ran.txt\"\n");
             std::string text = "#notime\n%Main,2,3\n";
             for (int i = 1; i <= 201; ++i) text += "Line " + std::to_string(i) + "\n :\n";
             text += "Write\n echo written > \"$HOME/written.txt\"\n echo ran-write\n";
             return std::vector<std::string>{box.write("menu.mnu", text).string()};
         },
         // The record cannot hold line 202: the menu comes back at its first line.
         "/bin/sh", {}, {}, Size{80, 215}, {}, 0, "Line 1 "},
        {"an_include_of_dev_zero_and_sigterm",
         [&] { return std::vector<std::string>{script("#include /dev/zero\n")}; }, "/bin/sh", {}, {}, {},
         {}, SIGTERM},
        {"an_include_of_dev_zero_and_sighup",
         [&] { return std::vector<std::string>{script("#include /dev/zero\n")}; }, "/bin/sh", {}, {}, {},
         {}, SIGHUP},
        {"a_backdrop_of_dev_zero_and_sigterm",
         [&] { return std::vector<std::string>{script("#backdrop file=/dev/zero\n")}; }, "/bin/sh", {},
         {}, {}, {}, SIGTERM},
        {"sighup_with_the_terminal_still_there",
         [&] { return std::vector<std::string>{script()}; }, "/bin/sh", {}, {}, {},
         [&](Terminal& t) { return step(t.wait_until([&] { return menu_up(t); }), "no menu"); },
         SIGHUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(box.home() / "written.txt");
        const std::vector<std::string> args = c.prepare();
        Terminal& t = start(args, c.shell, c.env, c.directory, c.size);
        if (c.act && !c.act(t)) continue;
        if (c.end_by_signal) {
            const pid_t pid = menu_process(t);
            if (!step(pid > 0, "no corvalis")) continue;
            // A file without end is being read once a megabyte has gone.
            if (!c.act && !step(t.wait_until([&] { return bytes_read(pid) > (1 << 20); }), "nothing read"))
                continue;
            ::kill(pid, c.end_by_signal);
        } else if (!write_and_leave(t, c.back_on)) {
            continue;
        }
        expect_ended_clean(t, 1, {box.tmp(), long_tmp});
        if (std::string(c.name) == "T_set_with_bash_as_the_shell") {
            EXPECT_EQ(box.read("notes.txt"), "keep\n");
            EXPECT_FALSE(box.exists("notes.BAT"));
        }
        if (std::string(c.name) == "a_202_line_menu") {
            EXPECT_FALSE(box.exists(box.home() / "record-ran.txt"));
        }
        if (c.end_by_signal) {
            EXPECT_EQ(t.error_output(), "");
        }
    }
}

// A full file system: the hand-off file cannot be written whole. In a private mount
// namespace a small tmpfs lies over the sandbox's TMPDIR, filled up to one free page.
TEST_P(CorvalisHoldsTest, AHandOffFileThatCannotBeWrittenWholeIsRemoved) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private mount namespace";
    std::string text = "#notime\n%Main,2,4\nLong\n";
    for (int i = 0; i < 60; ++i) text += " echo " + std::string(100, char('a' + i % 26)) + "\n";
    const std::string menu = box.write("menu.mnu", text).string();
    const std::string full =
        "mount -t tmpfs -o size=16k tmpfs \"$TMPDIR\" || exit 99\n"
        "dd if=/dev/zero of=\"$TMPDIR/fill\" bs=4096 2>/dev/null\n"
        "truncate -s -4096 \"$TMPDIR/fill\"\n"
        "\"$0\" \"$1\"; code=$?\n"
        "ls -A \"$TMPDIR\" > \"$HOME/left.txt\"\n"
        "exit $code\n";
    Launch l;
    l.argv = {"/usr/bin/unshare", "--mount", "/bin/sh", "-c", full, program().string(), menu};
    l.env_add = {{"t", handoff_name()}};
    Terminal& t = launch(std::move(l), {});
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Long") || !t.running(); }));
    if (!t.running() && t.exit_code() == 99) GTEST_SKIP() << "no tmpfs mount here";
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_code(), 1);
    EXPECT_EQ(t.error_output(), "Corvalis v1.78\n\nUnable to open file.\n\n");
    EXPECT_EQ(box.read(box.home() / "left.txt"), "fill\n");
    EXPECT_TRUE(clean_terminal(t));
}

E2E_FOR_BOTH_BUILDS(CorvalisHoldsTest);

}  // namespace
}  // namespace e2e
