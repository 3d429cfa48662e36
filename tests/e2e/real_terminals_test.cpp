// The example through real terminals that stand between the program and the screen: tmux
// and GNU screen with TERM=xterm-256color inside them (a type that claims the repeat
// sequence, which GNU screen drops and tmux keeps only for one-byte characters), and mosh
// over the loopback (which drops it too). Each must show the example, and the screens after
// moves, cell for cell as the emulator shows them when the program draws on it directly.
// The program's clock is fixed by libfaketime so that both pictures show the same minute.
// The example in Japanese and in Russian too: wide characters, the clock's and the footer's
// among them, stand where the emulator puts them. Then the cursor on the highlight, on
// terminals that can and cannot hide it, and typed names in Latin-1 and in UTF-8.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "support/latin1_locale.h"
#include "tests/e2e/program_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const char* const faketime_library = CORVALIS_FAKETIME_LIBRARY;

// The program's path, or empty when it is not installed.
std::string installed(const char* program) {
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
        if (::access((std::string(dir) + program).c_str(), X_OK) == 0) return dir + std::string(program);
    return {};
}

enum class Between { tmux, screen, mosh };

struct RealTerminalCase {
    const char* name;
    Between between;
};
void PrintTo(const RealTerminalCase& c, std::ostream* os) { *os << c.name; }

class RealTerminalsTest : public ::testing::TestWithParam<std::tuple<std::string, RealTerminalCase>> {
protected:
    void SetUp() override {
        if (!*faketime_library || !fs::exists(faketime_library))
            GTEST_SKIP() << "libfaketime is not installed";
        const char* needed[] = {"tmux", "screen", "mosh-server"};
        const char* program = needed[int(kind().between)];
        if (installed(program).empty()) GTEST_SKIP() << program << " is not installed";
        if (kind().between == Between::mosh && installed("mosh-client").empty())
            GTEST_SKIP() << "mosh-client is not installed";
    }
    void TearDown() override {
        if (HasFailure() && through)
            std::cerr << "---- through " << kind().name << "\n" << through->screen_text()
                      << "---- standard error\n" << through->error_output();
        stop_through();
    }

    void stop_through() {
        switch (kind().between) {
            case Between::tmux: run_quietly("tmux -S '" + (box.root() / "tmux").string() + "' kill-server"); break;
            case Between::screen:
                run_quietly("SCREENDIR='" + (box.root() / "screens").string() +
                            "' screen -S corvalis -X quit");
                break;
            case Between::mosh:
                if (mosh_server > 0) ::kill(mosh_server, SIGTERM);
                mosh_server = -1;
                break;
        }
    }

    const RealTerminalCase& kind() const { return std::get<1>(GetParam()); }
    fs::path build() const { return build_dir(std::get<0>(GetParam())); }

    static void run_quietly(const std::string& command) {
        [[maybe_unused]] const int status = std::system((command + " >/dev/null 2>&1").c_str());
    }

    // corva on the example, its clock fixed: the command the terminal in between runs.
    std::vector<std::string> corva_command() const {
        return {"/usr/bin/env", std::string("LD_PRELOAD=") + faketime_library,
                "FAKETIME=@2026-01-01 10:00:00", "FAKETIME_DONT_FAKE_MONOTONIC=1", "/bin/sh",
                (build() / "corva").string(),
                (fs::path(CORVALIS_SOURCE_DIR) / "examples" / example).string()};
    }

    static std::string quoted(const std::vector<std::string>& words) {
        std::string out;
        for (const std::string& w : words) out += (out.empty() ? "'" : " '") + w + "'";
        return out;
    }

    void start_through() {
        Launch l;
        const fs::path root = box.root();
        switch (kind().between) {
            case Between::tmux: {
                const fs::path conf = box.write("tmux.conf",
                                                "set -g status off\n"
                                                "set -g default-terminal xterm-256color\n"
                                                "set -sg escape-time 10\n");
                l.argv = {installed("tmux"), "-S", (root / "tmux").string(), "-f", conf.string(),
                          "new-session", quoted(corva_command())};
                break;
            }
            case Between::screen: {
                const fs::path conf = box.write("screenrc",
                                                "startup_message off\n"
                                                "term xterm-256color\n"
                                                "deflogin off\n"
                                                "msgwait 0\n"
                                                "maptimeout 10\n");
                fs::create_directories(root / "screens");
                fs::permissions(root / "screens", fs::perms::owner_all);
                l.argv = {installed("screen"), "-c", conf.string(), "-S", "corvalis"};
                for (const std::string& w : corva_command()) l.argv.push_back(w);
                l.env_add["SCREENDIR"] = (root / "screens").string();
                break;
            }
            case Between::mosh: {
                // The server prints the port and the key the client takes, then detaches.
                std::vector<std::string> server = {"mosh-server", "new", "-i", "127.0.0.1", "-c",
                                                   "256", "--"};
                for (const std::string& w : corva_command()) server.push_back(w);
                // Its environment is the sandbox's, as a login over ssh would give.
                std::string env;
                for (const auto& [name, value] : base_environment(box))
                    if (name != "TERM") env += name + "='" + value + "' ";
                const std::string command = "cd '" + box.work().string() + "' && env -i " + env +
                                            quoted(server) + " 2>&1";
                std::FILE* p = ::popen(command.c_str(), "r");
                ASSERT_NE(p, nullptr);
                std::string said;
                char buffer[256];
                while (std::fgets(buffer, sizeof buffer, p)) said += buffer;
                ::pclose(p);
                std::smatch m;
                ASSERT_TRUE(std::regex_search(said, m, std::regex("MOSH CONNECT (\\d+) (\\S+)")))
                    << said;
                const std::string port = m[1], key = m[2];
                if (std::regex_search(said, m, std::regex("pid = (\\d+)")))
                    mosh_server = std::stoi(m[1]);
                l.argv = {installed("mosh-client"), "127.0.0.1", port};
                l.env_add["MOSH_KEY"] = key;
                break;
            }
        }
        through = std::make_unique<Terminal>(80, 25);
        through->start(l, box);
    }

    void start_direct() {
        Launch l;
        l.argv = corva_command();
        direct = std::make_unique<Terminal>(80, 25);
        direct->start(l, box);
    }

    // Waits until both show the text and their output has paused.
    void wait_both(std::string_view text) {
        ASSERT_TRUE(direct->wait_for_text(text)) << direct->screen_text();
        ASSERT_TRUE(through->wait_for_text(text)) << through->screen_text();
        direct->settle();
        through->wait_quiet(Millis{300});
    }

    // Both show the same picture after each key, or (`each` false) after the last one.
    void same_after(std::initializer_list<Key> keys, bool each = true) {
        for (auto k = keys.begin(); k != keys.end(); ++k) {
            direct->press(*k);
            through->press(*k);
            if (!each && k + 1 != keys.end()) continue;
            direct->settle();
            through->wait_quiet(Millis{300});
            direct->settle();
            EXPECT_TRUE(same_picture(*through, *direct)) << "after key " << int(*k);
        }
    }

    Sandbox box;
    std::string example = "example.mnu";
    std::unique_ptr<Terminal> through, direct;
    pid_t mosh_server = -1;
};

TEST_P(RealTerminalsTest, ShowTheExampleCellForCellAsTheEmulatorDoes) {
    start_direct();
    start_through();
    if (HasFatalFailure()) return;
    wait_both("Leave the menu");
    EXPECT_TRUE(same_picture(*through, *direct));
    // Moves: the highlight, and a submenu opened over the backdrop and closed again.
    same_after({Key::Down, Key::Down, Key::Enter, Key::Escape, Key::Up});
}

TEST_P(RealTerminalsTest, ShowTheExampleInJapaneseAndInRussianCellForCell) {
    for (const auto& [script, last_line] : {std::pair{"example.ja.mnu", "メニューを終わる"},
                                            std::pair{"example.ru.mnu", "Выйти из меню"}}) {
        SCOPED_TRACE(script);
        example = script;
        start_direct();
        start_through();
        if (HasFatalFailure()) return;
        wait_both(last_line);
        EXPECT_TRUE(same_picture(*through, *direct));
        // The sub-menu over the first, the question of leaving, and back.
        same_after({Key::Down, Key::Down, Key::Enter}, false);
        same_after({Key::Escape, Key::Escape}, false);
        same_after({Key::Escape});
        if (HasFailure()) return;
        stop_through();
        through.reset();
        direct.reset();
    }
}

std::string case_label(
    const ::testing::TestParamInfo<std::tuple<std::string, RealTerminalCase>>& info) {
    return std::string(std::get<1>(info.param).name) + "_" + std::get<0>(info.param);
}

INSTANTIATE_TEST_SUITE_P(
    Builds, RealTerminalsTest,
    ::testing::Combine(::testing::Values("directory", "bindery"),
                       ::testing::Values(RealTerminalCase{"tmux", Between::tmux},
                                         RealTerminalCase{"screen", Between::screen},
                                         RealTerminalCase{"mosh", Between::mosh})),
    case_label);

// The cursor, hidden or not, rests on the first character of the highlighted option after
// every move, where a screen reader or braille display following it finds the highlight:
// on a terminal that cannot hide it (vt100) as on those that can.
class CursorTest : public ProgramTest {};

TEST_P(CursorTest, RestsOnTheHighlightedOptionAfterEachMove) {
    const std::string script = box.write("menu.mnu",
                                         "#notime\n"
                                         "%Main,2,4\n"
                                         "First\n echo 1\n"
                                         "Second\n echo 2\n"
                                         "Third\n echo 3\n")
                                   .string();
    for (const char* type : {"vt100", "xterm", "linux"}) {
        SCOPED_TRACE(type);
        Terminal& t = run_program({script}, {}, {{"TERM", type}});
        ASSERT_TRUE(t.wait_for_text("Third"));
        t.settle();
        const struct {
            std::optional<Key> key;
            const char* option;
        } steps[] = {{{}, "First"}, {Key::Down, "Second"}, {Key::Down, "Third"},
                     {Key::Up, "Second"}, {Key::Home, "First"}, {Key::End, "Third"}};
        for (const auto& step : steps) {
            if (step.key) t.press(*step.key);
            const auto at = t.find(step.option);
            ASSERT_TRUE(at);
            ASSERT_TRUE(t.wait_until([&] {
                return t.cursor_column() == at->first && t.cursor_row() == at->second;
            })) << step.option << ": cursor at " << t.cursor_column() << "," << t.cursor_row();
            EXPECT_EQ(t.cursor_visible(), std::string(type) == "vt100");
        }
    }
}

E2E_FOR_BOTH_BUILDS(CursorTest);

// What a user types reaches the command through the hand-off file as the bytes the terminal
// sent: in a Latin-1 locale (made by the test with localedef), and in UTF-8 a Japanese, a
// Cyrillic and a Vietnamese name (with combining marks).
class TypedNamesTest : public ProgramTest {};

TEST_P(TypedNamesTest, TypedCharactersReachTheCommandAsTheTerminalSentThem) {
    const std::string& locales = support::latin1_locale_path();
    ASSERT_FALSE(locales.empty()) << "localedef could not make " << support::latin1_locale_name;
    box.add_command("save-answer", "#!/bin/sh\nprintf '%s' \"$2\" > \"$1\"\n");
    const std::string script = box.write("menu.mnu",
                                         "#notime\n"
                                         "%Main,2,4\n"
                                         "Ask a name\n"
                                         " #ask NAME,Your name:\n"
                                         " save-answer name.txt %NAME%\n")
                                   .string();
    const struct {
        const char* locale;
        std::string typed;
    } cases[] = {{support::latin1_locale_name, "Zo\xeb \xe4\xdf \xbd"},
                 {"C.UTF-8", "山田 太郎"},
                 {"C.UTF-8", "Пётр Ильич Чайковский"},
                 {"C.UTF-8", "Nguye\u0302\u0303n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        fs::remove(box.work() / "name.txt");
        Terminal& t = run_corva({script}, {}, {{"LOCPATH", locales}, {"LANG", c.locale}});
        ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Ask a name"); }));
        t.press(Key::Enter);
        ASSERT_TRUE(t.wait_for_text("Your name:"));
        t.type(c.typed);
        t.settle();
        t.press(Key::Enter);
        ASSERT_TRUE(t.wait_until([&] { return box.exists("name.txt"); }));
        EXPECT_EQ(box.read("name.txt"), c.typed);
        term.reset();
    }
}

E2E_FOR_BOTH_BUILDS(TypedNamesTest);

}  // namespace
}  // namespace e2e
