// The endings that must leave a usable terminal: a hang-up signal or SIGTERM (also while a
// file without end is read as a script, an include or the backdrop), an exception that
// reaches std::terminate, and one that reaches the top of the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/main_loop.h"
#include "platform/terminal.h"
#include "screen/background.h"
#include "screen/video.h"
#include "script/environment.h"
#include "script/reader.h"
#include "script/settings.h"
#include "support/interaction_fixture.h"
#include "support/pty_terminal.h"
#include "support/script_fixture.h"

namespace {

using support::PtyTerminal;

bool canonical(const PtyTerminal& pty) {
    termios tio{};
    return ::tcgetattr(pty.slave_fd(), &tio) == 0 && (tio.c_lflag & ICANON) && (tio.c_lflag & ECHO);
}

platform::TerminalOptions options_for(const PtyTerminal& pty, bool exit_process) {
    platform::TerminalOptions o;
    o.tty_path = pty.slave_path();
    o.term_type = "xterm-256color";
    o.locale = "C.UTF-8";
    o.exit_process = exit_process;
    return o;
}

class Endings : public testing::Test {
protected:
    void TearDown() override {
        platform::set_host(nullptr);
        host.reset();
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGQUIT, SIG_DFL);
        ::signal(SIGTSTP, SIG_DFL);
        std::setlocale(LC_ALL, "C");
    }
    // The real host on the pty, in raw mode with mouse reporting on.
    platform::Platform& open(PtyTerminal& pty) {
        host = platform::make_terminal_host(options_for(pty, false));
        host->open_terminal();
        host->enable_mouse();
        pty.settle();
        EXPECT_FALSE(canonical(pty));
        EXPECT_EQ(pty.mouse_mode(), VTERM_PROP_MOUSE_MOVE);
        return *host;
    }
    // Runs `body` until the host ends the process; the code, or -1.
    template <class F>
    int ending_code(F body) {
        try {
            body();
        } catch (const platform::ProcessEnded& e) {
            return e.code;
        }
        return -1;
    }
    void expect_restored(PtyTerminal& pty) {
        pty.settle();
        EXPECT_TRUE(canonical(pty));
        EXPECT_EQ(pty.mouse_mode(), VTERM_PROP_MOUSE_NONE);
        EXPECT_TRUE(pty.cursor_visible());
    }
    std::unique_ptr<platform::Platform> host;
};

TEST_F(Endings, HangUpSignalAndTerminationEndAlikeWithTheTerminalRestored) {
    for (int sig : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(sig);
        PtyTerminal pty(25, 80);
        platform::Platform& h = open(pty);
        ::raise(sig);
        EXPECT_EQ(ending_code([&] {
                      for (int i = 0; i < 50; ++i) h.wait_input(200);
                  }),
                  1);
        expect_restored(pty);
        host.reset();
    }
}

// Read from /dev/zero, each of these would go on for ever; the ending comes through.
TEST_F(Endings, AFileWithoutEndGivesWayToTermination) {
    struct Case {
        const char* name;
        std::string script;  // the main script, or empty for the backdrop
    };
    const Case cases[] = {
        {"script", "/dev/zero"},
        {"include", "%Main\nOne\n one\n#include /dev/zero\n"},
        {"include_if_exist", "%Main\n#include_if_exist /dev/zero\n"},
        {"backdrop", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script_support::ScriptSandbox sandbox;
        PtyTerminal pty(25, 80);
        platform::Platform& h = open(pty);
        platform::set_host(&h);
        screen::init_video("");
        ::raise(SIGTERM);
        int code = ending_code([&] {
            if (c.script == "/dev/zero") {
                script::load_main_script("/dev/zero");
            } else if (c.script.empty()) {
                script::settings.backdrop_file = "/dev/zero";
                screen::draw_backdrop();
            }
        });
        if (!c.script.empty() && c.script != "/dev/zero") {
            const auto outcome = sandbox.load(c.script);
            code = outcome.ended ? outcome.code : -1;
            EXPECT_EQ(outcome.report, "");  // an ending, not a failure of the script
        }
        EXPECT_EQ(code, 1);
        expect_restored(pty);
        platform::set_host(nullptr);
        host.reset();
    }
}

TEST(EndingsBackdrop, ABackdropLongerThanAPieceDrawsAsOneText) {
    // Pieces of at most 139 bytes: a UTF-8 character across a piece's edge is not split.
    script_support::ScriptSandbox sandbox;
    screen::init_video("");
    std::string line;
    for (int i = 0; i < 70; ++i) line += "\xE2\x94\x80";  // 70 x U+2500 (code page 437 0xC4)
    sandbox.write("backdrop.txt", "ab" + line + "\ncd\n");
    script::settings.backdrop_file = sandbox.absolute("backdrop.txt");
    screen::draw_backdrop();
    EXPECT_EQ(interaction_support::row_text(0).substr(0, 73), "ab" + std::string(70, '\xC4') + "\xB0");
    EXPECT_EQ(interaction_support::row_text(1).substr(0, 3), "cd\xB0");
}

// The terminate handler gives the terminal back before the process aborts.
TEST(EndingsTerminate, AnExceptionThatEndsThroughTerminateRestoresTheTerminal) {
    PtyTerminal pty(25, 80);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);  // the handler's own report
        auto h = platform::make_terminal_host(options_for(pty, true));
        h->open_terminal();
        h->enable_mouse();
        platform::Grid g;
        g.resize(80, 24);
        h->present(g, {});
        std::terminate();
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
    pty.settle();
    EXPECT_TRUE(canonical(pty));
    EXPECT_EQ(pty.mouse_mode(), VTERM_PROP_MOUSE_NONE);
    EXPECT_TRUE(pty.cursor_visible());
}

// An exception nothing expected reaches the top: the fatal report of message 0, code 1.
TEST(EndingsTop, AnExceptionAtTheTopIsTheReportOfMessageZero) {
    interaction_support::TempDir dir;
    platform::Headless host;
    interaction_support::reset_everything(host);
    dir.write("menu.mnu", "%Main\nOne\n one\n");
    script::environment.entries = {"t=" + dir.file("corva.tmp")};
    script::environment.found = true;
    host.on_idle = [](platform::Headless&) { throw std::runtime_error("a directory walk failed"); };
    std::string program = "corvalis", script = dir.file("menu.mnu");
    char* argv[] = {program.data(), script.data(), nullptr};
    int code = -1;
    try {
        app::run_on_host(2, argv);
    } catch (const platform::ProcessEnded& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 1);
    EXPECT_EQ(host.error_output, "Corvalis v1.78\n\nMemory allocation error.\n\n");
    EXPECT_FALSE(host.terminal_open);
    platform::set_host(nullptr);
}

}  // namespace
