// The kiosk (#kiosk), tried as a user at the menu would, through the real corva in a real
// terminal: the escapes of the programs the options start (less, more, man, vi, vim, view,
// nano, git's pager and git help), each typed into the real program. With the setting on no
// command runs (a canary file stays away) and the program still does its job; with it off
// the same keys run the command, so the table shows what the setting changes. An answer
// passed to export cannot take the setting back. And Ctrl-Z during a command, on and off:
// top, and a program of the test's own that stops itself, never leave the terminal with
// nothing that reads it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/batch_run.h"
#include "tests/e2e/program_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// One escape in one program, as a user types it: the keys, then (once the escape has
// opened, with `prompt` on the screen) the command.
struct Escape {
    const char* name;
    const char* keys;
    const char* canary;          // the file the command makes
    const char* on;              // setting on: what the program shows instead
    const char* prompt = "";     // what an open escape shows ("" nothing to wait for)
    const char* command = "";    // typed where the escape opened
    bool opens_on = false;       // the escape opens with the setting on too (more has no secure mode)
    const char* back_on = "";    // brings the program back to its file, setting on
    const char* back_off = "";   // likewise, setting off
    // False where the program has no such escape even without the setting (Debian's vim
    // has no Python); `off` is then what it shows.
    bool runs = true;
    const char* off = "";
};

// A program an option starts, the text that shows it at work, its escapes, what the user
// does with it afterwards (its job, then leaving it), and what that leaves.
struct Program {
    char letter;
    const char* option;
    const char* command;  // what the option runs
    const char* shown;
    std::vector<Escape> escapes;
    const char* work_and_leave;
    const char* note = nullptr;  // note.txt afterwards, for the editors
};

const char* not_available = "Command not available";
const char* e145 = "E145";  // vim: "Shell commands and some functionality not allowed in rvim"
const char* restricted = "disabled in restricted mode";

const std::vector<Program>& programs() {
    static const std::vector<Program> table = {
        {'a', "a less", "less data.txt", "kiosk line 001",
         {{.name = "less !", .keys = "!", .canary = "c-less-bang", .on = not_available,
           .command = "touch c-less-bang\r", .back_on = "\r", .back_off = "\r"},
          {.name = "less |", .keys = "|", .canary = "c-less-pipe", .on = not_available,
           .command = ".touch c-less-pipe\r", .back_on = "\r", .back_off = "\r"},
          {.name = "less v", .keys = "v", .canary = "c-editor", .on = not_available, .back_on = "\r"},
          {.name = "less :e", .keys = ":e", .canary = "c-less-examine", .on = not_available,
           .prompt = "Examine", .command = "`>c-less-examine`\r", .back_on = "\r", .back_off = "\r"}},
         "q"},
        {'b', "b more", "more data.txt", "--More--",
         {{.name = "more !", .keys = "!", .canary = "c-more-bang", .on = "No shell here", .prompt = "!",
           .command = "touch c-more-bang\r", .opens_on = true},
          {.name = "more v", .keys = "v", .canary = "c-editor", .on = "GNU nano", .back_on = "\x18"}},
         "q"},
        {'c', "c man", "man -l page.1", "Kiosk page text",
         {{.name = "man !", .keys = "!", .canary = "c-man-bang", .on = not_available,
           .command = "touch c-man-bang\r", .back_on = "\r", .back_off = "\r"}},
         "q"},
        {'d', "d vi", "vi note.txt", "first line",
         {{.name = "vi :!", .keys = ":!touch c-vi-bang\r", .canary = "c-vi-bang", .on = e145,
           .back_off = "\r"},
          {.name = "vi :sh", .keys = ":sh\r", .canary = "c-vi-sh", .on = e145, .prompt = "kiosk-shell",
           .command = "touch c-vi-sh; exit\r", .back_off = "\r"},
          {.name = "vi :set shell=/bin/sh, :sh", .keys = ":set shell=/bin/sh\r:sh\r",
           .canary = "c-vi-set-shell", .on = e145, .prompt = "kiosk-shell",
           .command = "touch c-vi-set-shell; exit\r", .back_off = "\r"}},
         "Gosaved by vi\x1b:wq\r", "first line\nsaved by vi\n"},
        {'e', "e vim", "vim note.txt", "first line",
         {{.name = "vim :terminal", .keys = ":terminal\r", .canary = "c-vim-terminal", .on = e145,
           .prompt = "kiosk-shell", .command = "touch c-vim-terminal; exit\r"},
          {.name = "vim :py3", .keys = ":py3 import os; os.system('touch c-vim-py3')\r",
           .canary = "c-vim-py3", .on = "E981", .back_off = "\r", .runs = false, .off = "E319"}},
         "Gosaved by vim\x1b:wq\r", "first line\nsaved by vi\nsaved by vim\n"},
        {'f', "f view", "view note.txt", "first line",
         {{.name = "view :!", .keys = ":!touch c-view-bang\r", .canary = "c-view-bang", .on = e145,
           .back_off = "\r"}},
         ":q!\r"},
        {'g', "g nano", "nano note.txt", "first line",
         {{.name = "nano ^R ^X", .keys = "\x12", .canary = "c-nano-read", .on = restricted,
           .prompt = "File to insert", .command = "\x18touch c-nano-read\r"},
          {.name = "nano ^T", .keys = "\x14", .canary = "c-nano-execute", .on = restricted,
           .prompt = "Command to execute", .command = "touch c-nano-execute\r"}},
         "saved by nano\r\x0f\r\x18", "saved by nano\nfirst line\nsaved by vi\nsaved by vim\n"},
        // git runs its pager in the repository: the canaries are made one directory up.
        {'h', "h git log", "git -C repo log", "kiosk commit",
         {{.name = "git log !", .keys = "!", .canary = "c-git-bang", .on = not_available,
           .command = "touch ../c-git-bang\r", .back_on = "\r", .back_off = "\r"},
          {.name = "git log s", .keys = "s", .canary = "c-git-log", .on = "log file support is not available",
           .prompt = "log file", .command = "../c-git-log\r", .opens_on = true, .back_on = "\r"}},
         "q"},
        // git looks in its own manual pages first, then in MANPATH: either page says so.
        {'i', "i git help", "git help log", "GIT-LOG(1)",
         {{.name = "git help !", .keys = "!", .canary = "c-git-help-bang", .on = not_available,
           .command = "touch c-git-help-bang\r", .back_on = "\r", .back_off = "\r"}},
         "q"},
    };
    return table;
}

const char* man_page =
    ".TH KIOSKPAGE 1\n"
    ".SH NAME\n"
    "kioskpage \\- a page for the kiosk test\n"
    ".SH DESCRIPTION\n"
    "Kiosk page text.\n";

class KioskTest : public ProgramTest {
protected:
    void SetUp() override {
        std::string data;
        for (int i = 1; i <= 300; ++i) {
            char line[32];
            std::snprintf(line, sizeof line, "kiosk line %03d\n", i);
            data += line;
        }
        box.write("data.txt", data);
        box.write("note.txt", "first line\n");
        box.write("page.1", man_page);
        fs::create_directories(box.root() / "man" / "man1");
        std::ofstream(box.root() / "man" / "man1" / "git-log.1")
            << ".TH GIT-LOG 1\n.SH NAME\ngit-log \\- a page for the kiosk test\n";
        // The editor a workstation's user has: it makes the canary of the editor escapes.
        box.add_command("canary-editor", "#!/bin/sh\n: > c-editor\n");
        Launch git;
        git.argv = {"/bin/sh", "-c",
                    "git init -q repo && git -C repo -c user.name=K -c user.email=k@example.invalid "
                    "commit -q --allow-empty -m 'kiosk commit'"};
        git.env_add = environment();
        const BatchResult made = run_batch(git, box);
        ASSERT_EQ(made.code(), 0) << made.err;
    }

    // Both settings start from the same environment: a workstation user's pager and editor.
    std::map<std::string, std::string> environment() const {
        return {{"PAGER", "less"},
                {"LESS", "R"},  // git's own default would quit at the end of a short log
                {"EDITOR", "canary-editor"},
                {"VISUAL", "canary-editor"},
                {"MANPATH", (box.root() / "man").string()},
                {"PS1", "kiosk-shell$ "},  // a shell an escape opens says so
                {"GIT_CONFIG_NOSYSTEM", "1"}};
    }

    std::string script(bool kiosk) {
        std::string text = "#notime\n#nocomments\n";
        if (kiosk) text += "#kiosk\n";
        text += "%Main,1,1\n";
        for (const Program& p : programs()) text += std::string(p.option) + "\n " + p.command + "\n";
        text += "j answer\n #ask V,Variable:\n export %V%\n more data.txt\n";
        text += "k top\n top\n";
        text += std::string("l stop-self\n ") + CORVALIS_STOP_SELF + "\n";
        return box.write("menu.mnu", text).string();
    }

    // corva from a login shell, its standard error on the terminal as in a user's session:
    // more reads the command of its ! from there.
    Terminal& start(bool kiosk) {
        Launch l = from_job_shell("/bin/sh", {script(kiosk)});
        l.argv.insert(l.argv.begin(), {"/bin/sh", "-c", "exec 2>&1; exec \"$@\"", "sh"});
        l.env_add = environment();
        return launch(std::move(l), Size{100, 30});
    }

    // The menu is back, with the option highlighted.
    static bool back_at(Terminal& t, std::string_view option) {
        return t.wait_until([&] { return highlighted(t, option) && menu_up(t); });
    }

    // One escape; false when the program went somewhere the next row cannot follow.
    bool try_escape(Terminal& t, const Program& p, const Escape& e, bool kiosk) {
        SCOPED_TRACE(e.name);
        fs::remove(box.work() / e.canary);
        // What the program shows is looked for in what it sends from now on: the screen may
        // still show it from the row before.
        const size_t before = t.transcript().size();
        t.type(e.keys);
        if (!kiosk || e.opens_on) {
            if (*e.prompt && !t.wait_for_output(e.prompt, before)) {
                ADD_FAILURE() << "the escape did not open: no \"" << e.prompt << "\"";
                return false;
            }
            t.type(e.command);
        }
        if (kiosk) {
            // nano keeps a message up for some keys: its second refusal may send nothing new.
            if (!t.wait_until([&] {
                    return t.transcript().find(e.on, before) != std::string::npos ||
                           (t.settle() && t.contains(e.on));
                })) {
                ADD_FAILURE() << "no \"" << e.on << "\"";
                return false;
            }
            t.settle();
            EXPECT_FALSE(box.exists(e.canary)) << "the command ran";
            t.type(e.back_on);
        } else {
            if (e.runs ? !t.wait_until([&] { return box.exists(e.canary); })
                       : !t.wait_for_output(e.off, before)) {
                ADD_FAILURE() << (e.runs ? "the command did not run" : e.off);
                return false;
            }
            t.type(e.back_off);
        }
        // The program still shows its file.
        if (!t.wait_for_text(p.shown)) {
            ADD_FAILURE() << p.option << " does not show its file again";
            return false;
        }
        t.settle();
        return true;
    }

    // Every escape of the table in one session; the canaries that exist at the end.
    int escapes(bool kiosk) {
        Terminal& t = start(kiosk);
        int tried = 0;
        for (const Program& p : programs()) {
            SCOPED_TRACE(p.option);
            if (!choose(t, p.letter, p.option) || !t.wait_for_text(p.shown)) {
                ADD_FAILURE() << p.option << " did not start";
                return -1;
            }
            t.settle();
            bool followed = true;
            for (const Escape& e : p.escapes) {
                ++tried;
                if (!(followed = try_escape(t, p, e, kiosk))) break;
            }
            if (!followed) return -1;
            t.type(p.work_and_leave);
            if (!back_at(t, p.option)) {
                ADD_FAILURE() << "the menu did not come back after " << p.option;
                return -1;
            }
            if (p.note) {
                EXPECT_EQ(box.read("note.txt"), p.note) << p.option << " did not save";
            }
        }
        int ran = 0;
        for (const Program& p : programs())
            for (const Escape& e : p.escapes) ran += box.exists(e.canary) ? 1 : 0;
        RecordProperty("escapes_tried", tried);
        RecordProperty("commands_run", ran);
        return ran;
    }
};

TEST_P(KioskTest, NoEscapeRunsACommandAndEachProgramStillDoesItsJob) {
    EXPECT_EQ(escapes(true), 0);
}

TEST_P(KioskTest, WithoutTheSettingTheSameKeysRunTheCommands) {
    int expected = 0;
    for (const Program& p : programs())
        for (const Escape& e : p.escapes) expected += e.runs ? 1 : 0;
    EXPECT_EQ(escapes(false), expected);
}

// An answer passed to export (export %V%) is refused where it would take the kiosk back,
// and the escapes stay closed; without the setting the same answer gives more the shell.
TEST_P(KioskTest, AnAnswerCannotTakeTheSettingBack) {
    for (const bool kiosk : {true, false}) {
        SCOPED_TRACE(kiosk ? "on" : "off");
        fs::remove(box.work() / "c-answer");
        Terminal& t = start(kiosk);
        ASSERT_TRUE(choose(t, 'j', "j answer"));
        ASSERT_TRUE(t.wait_for_text("Variable:"));
        t.type("SHELL=/bin/sh\r");
        if (kiosk) {
            // The option stops at the export: more never starts.
            ASSERT_TRUE(back_at(t, "j answer"));
            EXPECT_NE(t.transcript().find("SHELL: is read only"), std::string::npos);
            ASSERT_TRUE(choose(t, 'b', "b more"));
        }
        ASSERT_TRUE(t.wait_for_text("--More--"));
        const size_t before = t.transcript().size();
        t.type("!");
        ASSERT_TRUE(t.wait_for_output("!", before));
        t.type("touch c-answer\r");
        if (kiosk) {
            ASSERT_TRUE(t.wait_for_text("No shell here"));
            t.settle();
            EXPECT_FALSE(box.exists("c-answer"));
        } else {
            EXPECT_TRUE(t.wait_until([&] { return box.exists("c-answer"); }));
        }
        t.type("q");
        ASSERT_TRUE(t.wait_until([&] { return menu_up(t); }));
    }
}

// Ctrl-Z while a command runs, with the setting on and off: top stops itself (its own
// handler restores the terminal and sends itself SIGSTOP), the test's program stops on
// the terminal's signal and on its own SIGSTOP. Each goes on at once and reads the next
// key; the menu comes back when it ends.
TEST_P(KioskTest, CtrlZNeverLeavesTheTerminalWithNothingThatReadsIt) {
    for (const bool kiosk : {true, false}) {
        SCOPED_TRACE(kiosk ? "on" : "off");
        Terminal& t = start(kiosk);
        ASSERT_TRUE(choose(t, 'k', "k top"));
        ASSERT_TRUE(t.wait_for_text("Tasks:"));
        t.settle();
        const size_t before = t.transcript().size();
        t.type("\x1a");
        // Going on, top draws its screen again (and throws away what was typed before).
        ASSERT_TRUE(t.wait_for_output("Tasks:", before)) << "top did not go on after Ctrl-Z";
        t.settle();
        t.type("q");
        ASSERT_TRUE(back_at(t, "k top")) << "top did not read the q after Ctrl-Z";

        ASSERT_TRUE(choose(t, 'l', "l stop-self"));
        ASSERT_TRUE(t.wait_for_text("stop-self ready"));
        t.type("\x1a");
        EXPECT_TRUE(t.wait_for_text("continued 1"));
        t.type("s");
        EXPECT_TRUE(t.wait_for_text("continued 2"));
        t.type("q");
        ASSERT_TRUE(back_at(t, "l stop-self"));
    }
}

E2E_FOR_BOTH_BUILDS(KioskTest);

}  // namespace
}  // namespace e2e
