// The calling script corva, run with a stub corvalis beside it and a stub systemctl on its
// PATH: the private directory and `t`, the loop over exit codes, the BAT rule, the hand-off
// run in corva's own shell, Ctrl-C during a command, and the directory removed at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/interaction_fixture.h"

namespace {

using interaction_support::run_shell;
using interaction_support::TempDir;

// The stub reads what to do from files: code.N is the exit code of run N (1 when missing),
// handoff.N the commands it writes to the hand-off file. Each run logs what it saw.
const char* stub_corvalis = R"SH(#!/bin/sh
d=STUB
n=$(( $(cat "$d/count" 2>/dev/null || echo 0) + 1 ))
echo $n >"$d/count"
printf 'run %s t=%s args=%s pwd=%s foo=%s mode=%s\n' "$n" "$t" "$*" "$(pwd)" "${FOO-unset}" \
    "$(stat -c %a "${t%/*}")" >>"$d/log"
case $t in *T) ;; *) t="${t%???}BAT" ;; esac
if [ -f "$d/handoff.$n" ]; then
    { printf '@REM   Temporary file for Corvalis :AJ\n'; cat "$d/handoff.$n"; } >"$t"
fi
exit "$(cat "$d/code.$n" 2>/dev/null || echo 1)"
)SH";

const char* stub_systemctl = R"SH(#!/bin/sh
echo "systemctl $*" >>STUB/log
exit 0
)SH";

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

struct Corva : ::testing::Test {
    TempDir dir;
    void SetUp() override {
        std::filesystem::create_directories(dir.file("bin"));
        std::filesystem::create_directories(dir.file("stubs"));
        std::filesystem::create_directories(dir.file("tmp"));
        std::filesystem::create_directories(dir.file("work"));
        std::filesystem::copy_file(std::string(CORVALIS_SOURCE_DIR) + "/app/corva", dir.file("bin/corva"));
        dir.write("bin/corvalis", replace_all(stub_corvalis, "STUB", dir.path()));
        dir.write("stubs/systemctl", replace_all(stub_systemctl, "STUB", dir.path()));
        run_shell("chmod +x " + dir.file("bin/corvalis") + " " + dir.file("stubs/systemctl"));
    }
    void plan(int run, int code, const std::string& handoff = "") {
        dir.write("code." + std::to_string(run), std::to_string(code) + "\n");
        if (!handoff.empty()) dir.write("handoff." + std::to_string(run), handoff);
    }
    // Runs corva in its own session (so that a Ctrl-C of the test reaches only it); `env`
    // comes before it on the command line (NAME=value, env -u NAME).
    int corva(const std::string& args = "menu.mnu", const std::string& env = "") {
        return run_shell("cd " + dir.file("work") + " && TMPDIR=" + dir.file("tmp") + " PATH=" +
                         dir.file("stubs") + ":$PATH " + env + " setsid -w sh " +
                         dir.file("bin/corva") + " " + args + " </dev/null >" + dir.file("out") +
                         " 2>&1");
    }
    std::string log() { return replace_all(dir.read("log"), dir.path(), "D"); }
    bool private_dirs_left() { return !std::filesystem::is_empty(dir.file("tmp")); }
};

TEST_F(Corva, RunsHandOffInItsOwnShellAndStartsAgainWithTheSameT) {
    plan(1, 0, "cd " + dir.file("stubs") + "\nexport FOO=bar\necho first >" + dir.file("ran") + "\n");
    plan(2, 0, "echo \"$(pwd) $FOO\" >" + dir.file("seen") + "\n");
    EXPECT_EQ(corva("menu.mnu mono"), 1);
    const std::string l = log();
    EXPECT_NE(l.find("run 1 t=D/tmp/"), std::string::npos) << l;
    EXPECT_NE(l.find("/corva.tmp args=D/work/menu.mnu mono pwd=D/work foo=unset mode=700\n"), std::string::npos) << l;
    EXPECT_NE(l.find("/corva.BAT args=D/work/menu.mnu mono pwd=D/stubs foo=bar mode=700\nrun 3 "), std::string::npos) << l;
    EXPECT_EQ(dir.read("ran"), "first\n");
    EXPECT_EQ(dir.read("seen"), dir.file("stubs") + " bar\n");
    EXPECT_FALSE(private_dirs_left());
}

struct CodeCase {
    int code;
    int runs;           // how many times corvalis started
    bool handoff_ran;
    int corva_status;
    bool reboot;
};

TEST_F(Corva, ExitCodes) {
    const CodeCase cases[] = {
        {1, 1, false, 1, false},
        {2, 1, true, 2, false},
        {3, 1, false, 0, true},
        {5, 1, false, 5, false},
        {4, 1, false, 4, false},
    };
    for (const CodeCase& c : cases) {
        for (const char* f : {"count", "log", "ran", "code.1", "handoff.1"})
            std::filesystem::remove(dir.file(f));
        plan(1, c.code, "echo ran >" + dir.file("ran") + "\n");
        EXPECT_EQ(corva(), c.corva_status) << c.code;
        EXPECT_EQ(dir.read("count"), std::to_string(c.runs) + "\n") << c.code;
        EXPECT_EQ(dir.exists("ran"), c.handoff_ran) << c.code;
        EXPECT_EQ(log().find("systemctl reboot") != std::string::npos, c.reboot) << c.code;
        EXPECT_FALSE(private_dirs_left()) << c.code;
    }
}

TEST_F(Corva, CtrlCInterruptsTheCommandButNotCorva) {
    plan(1, 0,
         "sh -c 'kill -INT 0; echo survived >" + dir.file("survived") + "'\n" +
         "echo after >" + dir.file("after") + "\n");
    EXPECT_EQ(corva(), 1);
    EXPECT_FALSE(dir.exists("survived"));
    EXPECT_EQ(dir.read("after"), "after\n");
    EXPECT_EQ(dir.read("count"), "2\n");
    EXPECT_FALSE(private_dirs_left());
}

TEST_F(Corva, TheCommandsCannotMoveOrTakeAwayT) {
    // An option that uses t for its own ends, or unsets it: every start still gets corva's
    // own name, with the BAT rule applied after the first run.
    plan(1, 0, "t=\"${t%/" "*}/other.tmp\"\n");
    plan(2, 0, "for t in a b; do :; done\n");
    plan(3, 0, "unset t\n");
    plan(4, 0, "echo fourth >" + dir.file("fourth") + "\n");
    EXPECT_EQ(corva(), 1);
    const std::string l = log();
    EXPECT_EQ(l.find("other"), std::string::npos) << l;
    for (const char* run : {"run 2 ", "run 3 ", "run 4 ", "run 5 "})
        EXPECT_NE(l.find(std::string(run) + "t=D/tmp/corva."), std::string::npos) << run << "\n" << l;
    EXPECT_NE(l.find("/corva.BAT args=D/work/menu.mnu pwd=D/work foo=unset mode=700\nrun 5 "),
              std::string::npos) << l;
    EXPECT_EQ(dir.read("fourth"), "fourth\n");
    EXPECT_FALSE(private_dirs_left());
}

TEST_F(Corva, BrokenCommandsDoNotEndCorva) {
    plan(1, 0, "if then fi\n");
    EXPECT_EQ(corva(), 1);
    EXPECT_EQ(dir.read("count"), "2\n");
    EXPECT_FALSE(private_dirs_left());
}

TEST_F(Corva, TerminatedCorvaStillRemovesItsDirectory) {
    plan(1, 0, "kill -TERM $$\necho never >" + dir.file("never") + "\n");
    EXPECT_EQ(corva(), 143);
    EXPECT_FALSE(dir.exists("never"));
    EXPECT_FALSE(private_dirs_left());
}

TEST_F(Corva, CommandsThatExitEndCorvaCleanly) {
    plan(1, 0, "exit 9\n");
    EXPECT_EQ(corva(), 9);
    EXPECT_FALSE(private_dirs_left());
}

}  // namespace

namespace {

TEST_F(Corva, QuotedWordsOverSeveralLinesArriveWhole) {
    // As the writer puts a typed answer with a line end: one single-quoted word.
    plan(1, 2,
         "set -- 'it'\\''s; $(touch " + dir.file("PWNED") + ")\nsecond line'\n"
         "printf '%s|%s' \"$#\" \"$1\" >" + dir.file("seen") + "\n");
    EXPECT_EQ(corva(), 2);
    EXPECT_EQ(dir.read("seen"), "1|it's; $(touch " + dir.file("PWNED") + ")\nsecond line");
    EXPECT_FALSE(dir.exists("PWNED"));
}

}  // namespace

namespace {

TEST_F(Corva, TypedAnswersDoNotStayOnceTheCommandsRan) {
    // As the writer hands answers over: variables defined before the commands.
    plan(1, 0,
         "corva_a1='it'\\''s'\ncorva_a9='last'\n"
         "printf '%s|%s' \"${corva_a1}\" \"${corva_a9}\" >" + dir.file("during") + "\n");
    plan(2, 2, "printf '%s|%s' \"${corva_a1-gone}\" \"${corva_a9-gone}\" >" + dir.file("after") + "\n");
    EXPECT_EQ(corva(), 2);
    EXPECT_EQ(dir.read("during"), "it's|last");
    EXPECT_EQ(dir.read("after"), "gone|gone");
}

}  // namespace

namespace {

std::string shell_quoted(const std::string& text) { return "'" + replace_all(text, "'", "'\\''") + "'"; }

// As an account's shell corva is given commands with -c: sshd's forced command, a client's
// command where none is forced (ssh HOST CMD, scp, sftp), su -c. None of them runs; the
// account's menu starts (here CORVA_SCRIPT's), with the display word of a text of the form
// "corva [SCRIPT [mono|color]]", and a text that asks for corva otherwise is refused.
TEST_F(Corva, ACommandGivenWithMinusCNeverRunsAndTheAccountsMenuStarts) {
    const std::string canary = dir.file("PWNED");
    const struct {
        std::string text;
        int status;         // corva's
        std::string args;   // what corvalis was started with; empty: it never started
        std::string says;   // in what corva said, when it refused
    } cases[] = {
        {"touch " + canary, 1, "D/work/menu.mnu", ""},
        {"sh -c 'touch " + canary + "'; exit 0", 1, "D/work/menu.mnu", ""},
        {"$(touch " + canary + ")", 1, "D/work/menu.mnu", ""},
        {"scp -t .", 1, "D/work/menu.mnu", ""},
        {"/usr/lib/openssh/sftp-server", 1, "D/work/menu.mnu", ""},
        {"", 1, "D/work/menu.mnu", ""},
        {"corva", 1, "D/work/menu.mnu", ""},
        {"/usr/bin/corva menu.mnu", 1, "D/work/menu.mnu", ""},
        {"corva " + dir.file("work/menu.mnu") + " mono", 1, "D/work/menu.mnu mono", ""},
        {"corva menu.mnu\tcolor\n", 1, "D/work/menu.mnu color", ""},
        {"corva other.mnu", 2, "", "this account's menu is menu.mnu, not other.mnu"},
        {"CORVA_SCRIPT=other.mnu /usr/bin/corva", 2, "", "a command can only be"},
        {"corva menu.mnu; touch " + canary, 2, "", "a command can only be"},
        {"corva 'menu.mnu'", 2, "", "a command can only be"},
        {"corva menu.mnu mono extra", 2, "", "a command can only be"},
        {"touch " + canary + " /usr/bin/corva", 2, "", "a command can only be"},
    };
    dir.write("work/menu.mnu", "%M\n");
    dir.write("work/other.mnu", "%M\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        for (const char* f : {"count", "log", "out"}) std::filesystem::remove(dir.file(f));
        std::string text = replace_all(replace_all(c.text, "\\t", "\t"), "\\n", "\n");
        EXPECT_EQ(corva("-c " + shell_quoted(text), "CORVA_SCRIPT=menu.mnu"), c.status);
        const std::string l = log();
        if (c.args.empty()) {
            EXPECT_EQ(l, "");
            EXPECT_NE(replace_all(dir.read("out"), dir.path(), "D").find(c.says), std::string::npos)
                << dir.read("out");
        } else {
            EXPECT_NE(l.find(" args=" + c.args + " pwd="), std::string::npos) << l;
        }
        EXPECT_FALSE(dir.exists("PWNED"));
        EXPECT_FALSE(private_dirs_left());
    }
}

// The private directory: in TMPDIR, else XDG_RUNTIME_DIR, else /tmp, and the next of them
// where one cannot be made.
TEST_F(Corva, ThePrivateDirectoryIsMadeInTheFirstPlaceThatCanBeWritten) {
    std::filesystem::create_directories(dir.file("runtime"));
    const struct {
        const char* name;
        std::string env;
        std::string place;  // where t was
    } cases[] = {
        {"tmpdir", "XDG_RUNTIME_DIR=" + dir.file("runtime"), "D/tmp/corva."},
        {"runtime_without_tmpdir", "env -u TMPDIR XDG_RUNTIME_DIR=" + dir.file("runtime"),
         "D/runtime/corva."},
        {"a_missing_tmpdir", "TMPDIR=" + dir.file("gone") + " XDG_RUNTIME_DIR=" + dir.file("runtime"),
         "D/runtime/corva."},
        {"neither", "env -u TMPDIR -u XDG_RUNTIME_DIR", "t=/tmp/corva."},
        {"a_missing_tmpdir_alone", "TMPDIR=" + dir.file("gone") + " env -u XDG_RUNTIME_DIR",
         "t=/tmp/corva."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* f : {"count", "log"}) std::filesystem::remove(dir.file(f));
        EXPECT_EQ(corva("menu.mnu", c.env), 1);
        const std::string l = log();
        EXPECT_NE(l.find(c.place), std::string::npos) << l;
        EXPECT_NE(l.find(" mode=700"), std::string::npos) << l;
        // The directory is gone again.
        const size_t at = l.find(" t=") + 3;
        const std::string t = replace_all(l.substr(at, l.find(' ', at) - at), "D/", dir.path() + "/");
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(t).parent_path())) << t;
        EXPECT_TRUE(std::filesystem::is_empty(dir.file("runtime")));
    }
}

}  // namespace
