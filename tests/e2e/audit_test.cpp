// The system log through corva in a real terminal, both builds: each program is started in a
// private mount namespace whose /dev/log is a datagram socket of the test's, so the lines are
// read exactly as syslog(3) sends them (facility, level, ident, process id). One choice gives
// one line, the restart after its commands none; a refused password goes to the
// authentication log and its box drops what is typed for two seconds; nothing typed is ever
// in a line; the log is opened only when the first line comes. Needs root (skipped otherwise).
#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "tests/e2e/program_fixture.h"
#include "tests/support/log_socket.h"

namespace e2e {
namespace {

constexpr int LOG_USER_FACILITY = 1, LOG_AUTHPRIV_FACILITY = 10;
constexpr int LOG_NOTICE_LEVEL = 5, LOG_INFO_LEVEL = 6;

const char* const faketime_library = CORVALIS_FAKETIME_LIBRARY;

class AuditLog : public ProgramTest {
protected:
    void SetUp() override {
        if (auto why = support::dev_log_unavailable()) GTEST_SKIP() << *why;
        log = std::make_unique<support::LogSocket>(box.root() / "syslog");
        ASSERT_TRUE(log->bound());
    }
    Terminal& logged_corva(const std::string& script, std::map<std::string, std::string> env = {}) {
        Launch l;
        l.argv = log->wrap({"/bin/sh", corva().string(), script});
        l.env_add = std::move(env);
        return launch(std::move(l), {});
    }
    Terminal& logged_program(const std::vector<std::string>& args) {
        Launch l;
        std::vector<std::string> argv = {program().string()};
        argv.insert(argv.end(), args.begin(), args.end());
        l.argv = log->wrap(argv);
        l.env_add = {{"t", handoff_name()}};
        return launch(std::move(l), {});
    }
    // The lines that came since the last look, waiting up to a moment for `count` of them.
    std::vector<support::LogRecord> next_lines(size_t count) {
        std::vector<support::LogRecord> got;
        const auto until = Clock::now() + Millis(count ? 15000 : 500);
        while (Clock::now() < until && (got.size() < count || count == 0)) {
            auto more = log->take(Millis(100));
            got.insert(got.end(), more.begin(), more.end());
        }
        all.insert(all.end(), got.begin(), got.end());
        return got;
    }
    // The one line of a choice, with its facility, level and pairs.
    void expect_line(const std::vector<support::LogRecord>& lines, int facility, int level,
                     const std::map<std::string, std::string>& pairs) {
        ASSERT_EQ(lines.size(), 1u);
        const support::LogRecord& r = lines[0];
        EXPECT_EQ(r.facility, facility) << r.raw;
        EXPECT_EQ(r.level, level) << r.raw;
        EXPECT_EQ(r.ident, "corvalis") << r.raw;
        EXPECT_GT(r.pid, 0) << r.raw;
        auto got = r.pairs;
        EXPECT_EQ(got["user"], "root") << r.raw;
        EXPECT_EQ(got["tty"].rfind("/dev/pts/", 0), 0u) << r.raw;
        for (const auto& [key, value] : pairs) EXPECT_EQ(got[key], value) << key << " in " << r.raw;
    }

    std::unique_ptr<support::LogSocket> log;
    std::vector<support::LogRecord> all;
};

const std::string escape_title = "Main\x1b[2J";

std::string menu_script() {
    return "#notime\n"
           "%" + escape_title + ",2,4\n"
           "Hand off\n"
           " echo handed >> handed.txt\n"
           "Show a box\n"
           " #display\n"
           " \"Hello there\"\n"
           "Guarded\n"
           " #password Canary-Pass-9\n"
           " echo guarded > guarded.txt\n"
           "Log out\n"
           " #logout\n"
           "Ask\n"
           " #ask NAME,Name:\n"
           " printf '%s' %NAME% > answer.txt\n"
           "Leave\n"
           " #exit\n";
}

TEST_P(AuditLog, EachChoiceIsOneLineWithItsFacilityLevelAndPairs) {
    const std::string script = box.write("menu.mnu", menu_script()).string();
    const std::string menu = "Main\\x1b[2J";  // the title's escape byte, written escaped
    Terminal& t = logged_corva(script);
    auto choose = [&](const char* option, int downs) {
        t.press(Key::Home);
        for (int i = 0; i < downs; ++i) t.press(Key::Down);
        ASSERT_TRUE(t.wait_until([&] { return highlighted(t, option); })) << option;
        t.press(Key::Enter);
    };
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Hand off"); }));
    EXPECT_TRUE(next_lines(0).empty());  // starting logs nothing

    // A hand-off: one line; the restart after its commands adds none.
    choose("Hand off", 0);
    ASSERT_TRUE(t.wait_until([&] { return box.read("handed.txt") == "handed\n"; }));
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Hand off"); }));
    expect_line(next_lines(1), LOG_USER_FACILITY, LOG_INFO_LEVEL,
                {{"script", script}, {"menu", menu}, {"option", "Hand off"}, {"action", "handoff"}});
    EXPECT_TRUE(next_lines(0).empty()) << "the resumed start logged";

    // Built-in commands only.
    choose("Show a box", 1);
    ASSERT_TRUE(t.wait_for_text("Hello there"));
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_until([&] { return !t.contains("Hello there"); }));
    expect_line(next_lines(1), LOG_USER_FACILITY, LOG_INFO_LEVEL,
                {{"option", "Show a box"}, {"action", "builtin"}});

    // A refused password: the authentication log, and a box that drops keys for two seconds.
    choose("Guarded", 2);
    ASSERT_TRUE(t.wait_for_text("Please enter password:"));
    t.type("Wrong-Canary-1");
    ASSERT_TRUE(t.wait_for_text("XXXXXXXXXXXXXX"));
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_for_text("This password is not authorized."));
    const auto shown = Clock::now();
    // Dismiss, move down, choose: typed during the hold, none of it may count.
    t.press(Key::Enter);
    t.press(Key::Down);
    t.press(Key::Enter);
    expect_line(next_lines(1), LOG_AUTHPRIV_FACILITY, LOG_NOTICE_LEVEL,
                {{"option", "Guarded"}, {"action", "password-refused"}});
    ASSERT_TRUE(t.wait_for_text("Press any key to continue."));
    EXPECT_GE(Clock::now() - shown, Millis(1500));
    EXPECT_TRUE(t.contains("This password is not authorized."));
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_until([&] { return !t.contains("Action aborted."); }));
    EXPECT_TRUE(highlighted(t, "Guarded"));
    EXPECT_FALSE(box.exists("guarded.txt"));

    // An accepted password is part of the option's own line.
    choose("Guarded", 2);
    ASSERT_TRUE(t.wait_for_text("Please enter password:"));
    t.type("canary-pass-9");
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_until([&] { return box.exists("guarded.txt"); }));
    expect_line(next_lines(1), LOG_USER_FACILITY, LOG_INFO_LEVEL,
                {{"option", "Guarded"}, {"action", "handoff"}, {"password", "accepted"}});

    // A logout.
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Guarded"); }));
    choose("Log out", 3);
    expect_line(next_lines(1), LOG_USER_FACILITY, LOG_INFO_LEVEL,
                {{"option", "Log out"}, {"action", "logout"}});

    // A typed answer reaches its command and never the log.
    choose("Ask", 4);
    ASSERT_TRUE(t.wait_for_text("Name:"));
    t.type("Canary-Answer-7");
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_until([&] { return box.read("answer.txt") == "Canary-Answer-7"; }));
    expect_line(next_lines(1), LOG_USER_FACILITY, LOG_INFO_LEVEL,
                {{"option", "Ask"}, {"action", "handoff"}});

    // "#exit" ends corva, with its line.
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Ask"); }));
    choose("Leave", 5);
    ASSERT_TRUE(t.wait_exit());
    expect_line(next_lines(1), LOG_USER_FACILITY, LOG_INFO_LEVEL,
                {{"option", "Leave"}, {"action", "exit"}});

    for (const auto& r : all) {
        for (const char* never : {"Canary", "canary", "Wrong", "echo", "printf", "answer.txt"})
            EXPECT_EQ(r.raw.find(never), std::string::npos) << r.raw;
        for (char b : r.raw) EXPECT_FALSE(uint8_t(b) < 0x20 || b == 0x7f) << r.raw;
    }
}

TEST_P(AuditLog, ExitMenuAndTheTimersExitAreLinesToo) {
    // "Exit Menu?" answered Yes.
    const std::string script = box.write("menu.mnu", "#notime\n%Main,2,4\nOne\n echo one\n").string();
    {
        Terminal& t = logged_corva(script);
        ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "One"); }));
        t.press(Key::Escape);
        ASSERT_TRUE(t.wait_for_text("Exit Menu?"));
        t.press(Key::Enter);
        ASSERT_TRUE(t.wait_exit());
        expect_line(next_lines(1), LOG_USER_FACILITY, LOG_INFO_LEVEL,
                    {{"menu", "Main"}, {"option", ""}, {"action", "exit"}});
    }
    // The idle timer's option, run fast by libfaketime (a minute in two seconds).
    if (!*faketime_library || !std::filesystem::exists(faketime_library))
        GTEST_SKIP() << "libfaketime is not installed";
    const std::string timed =
        box.write("timed.mnu", "#timer 1\n #exit\n%Main,2,4\nOne\n echo one\n").string();
    Terminal& t = logged_corva(timed, {{"LD_PRELOAD", faketime_library},
                                       {"FAKETIME", "@2026-01-01 10:00:00 x30"}});
    ASSERT_TRUE(t.wait_exit(Millis(30000)));
    EXPECT_EQ(t.exit_code(), 1);
    expect_line(next_lines(1), LOG_USER_FACILITY, LOG_INFO_LEVEL,
                {{"menu", "Main"}, {"option", ""}, {"key", "timer"}, {"action", "exit"}});
}

// Sockets the process holds, from /proc.
int open_sockets(pid_t pid) {
    int count = 0;
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        std::error_code e;
        const auto target = std::filesystem::read_symlink(entry.path(), e);
        if (!e && target.string().rfind("socket:", 0) == 0) ++count;
    }
    return count;
}

TEST_P(AuditLog, TheLogIsOpenedOnlyWhenTheFirstLineComes) {
    const std::string script =
        box.write("menu.mnu", "#notime\n%Main,2,4\nBox\n #display\n \"Hi\"\n").string();
    Terminal& t = logged_program({script});
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Box"); }));
    t.settle();
    EXPECT_EQ(open_sockets(t.pid()), 0);
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_for_text("Hi"));
    t.press(Key::Enter);
    ASSERT_EQ(next_lines(1).size(), 1u);
    EXPECT_EQ(open_sockets(t.pid()), 1);
}

// --hash-password in a real terminal: no echo; its hash then opens its own "#password", and
// only for that password, letter case and all.
TEST_P(AuditLog, AHashFromHashPasswordOpensItsOwnPassword) {
    Launch l;
    l.argv = {program().string(), "--hash-password"};
    Terminal& h = launch(std::move(l), {});
    ASSERT_TRUE(h.wait_until([&] { return h.error_output().find("Password: ") != std::string::npos; }));
    h.type("Kiosk Pass 5");
    h.press(Key::Enter);
    ASSERT_TRUE(h.wait_exit());
    EXPECT_EQ(h.exit_code(), 0) << h.error_output();
    EXPECT_FALSE(h.contains("Kiosk")) << h.screen_text();
    const auto at = h.find("$y$");
    ASSERT_TRUE(at.has_value()) << h.screen_text();
    std::string hash = h.row_text(at->second).substr(size_t(at->first));
    hash.erase(hash.find_last_not_of(' ') + 1);
    ASSERT_GT(hash.size(), 40u) << hash;

    const std::string script = box.write("menu.mnu", "#notime\n%Main,2,4\nGuarded\n #password " +
                                                         hash + "\n echo opened > opened.txt\n")
                                   .string();
    Terminal& t = logged_corva(script);
    for (const char* typed : {"kiosk pass 5", "Kiosk Pass 5"}) {
        ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Guarded"); }));
        t.press(Key::Enter);
        ASSERT_TRUE(t.wait_for_text("Please enter password:"));
        t.type(typed);
        t.press(Key::Enter);
        if (typed[0] == 'k') {
            ASSERT_TRUE(t.wait_for_text("Press any key to continue."));
            t.press(Key::Enter);
            ASSERT_TRUE(t.wait_until([&] { return !t.contains("Action aborted."); }));
            EXPECT_FALSE(box.exists("opened.txt"));
        }
    }
    ASSERT_TRUE(t.wait_until([&] { return box.read("opened.txt") == "opened\n"; }));
    const auto lines = log->wait_for(2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].pairs.at("action"), "password-refused");
    EXPECT_EQ(lines[1].pairs.at("action"), "handoff");
    EXPECT_EQ(lines[1].pairs.at("password"), "accepted");
}

E2E_FOR_BOTH_BUILDS(AuditLog);

}  // namespace
}  // namespace e2e
