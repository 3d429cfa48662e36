// "#password $pam$": the user's own password, checked through PAM, in both real programs
// through corva in a real terminal, with the audit lines read from the test's own /dev/log.
// No system stack is ever used: pam_wrapper (preloaded) gives the programs the test's own
// service files, pam_matrix the test's own password file, and a module of the tests' own sends
// messages, asks a second question or refuses the account. The first option chosen shows that
// module's message before anything is asked: were the test's services not in use, the box
// asking for a password would come first and the test stops there, typing nothing. Needs root
// for the private /dev/log (skipped otherwise).
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "tests/e2e/program_fixture.h"
#include "tests/support/log_socket.h"

namespace e2e {
namespace {

constexpr int LOG_USER_FACILITY = 1, LOG_AUTHPRIV_FACILITY = 10;
constexpr const char* right_password = "Canary-Root-5";
constexpr const char* stack_in_use = "The test stack is in use";

class PamPassword : public ProgramTest {
protected:
    void SetUp() override {
        if (std::string(CORVALIS_PAM_TEST_MODULE).empty())
            GTEST_SKIP() << "pam_wrapper, pam_matrix or libpam's headers are not installed";
        if (auto why = support::dev_log_unavailable()) GTEST_SKIP() << *why;
        take_wrapper_lock();
        log = std::make_unique<support::LogSocket>(box.root() / "syslog");
        ASSERT_TRUE(log->bound());
        services = box.root() / "pam.d";
        std::filesystem::create_directories(services);
        const std::string passdb = (box.root() / "passdb").string();
        std::ofstream(passdb) << user() << ":" << right_password << ":corvalis\n";
        const std::string matrix = std::string("auth required ") + CORVALIS_PAM_MATRIX + " passdb=" + passdb + "\n";
        const std::string own = CORVALIS_PAM_TEST_MODULE;
        service("corvalis", matrix + "account required " + own + "\n");
        service("corvalis-info", "auth required " + own + " [info=" + stack_in_use + "]\n" + matrix +
                                     "account required " + own + "\n");
        service("corvalis-expired", matrix + "account required " + own + " expired\n");
        service("corvalis-code", matrix + "auth required " + own + " code=424242\naccount required " + own + "\n");
    }
    // pam_wrapper copies the services into /tmp/pam.X (62 names in all) and removes its copy
    // only in the process's destructors, which a program killed at a test's end never runs.
    // Once the session has ended, every copy whose process has ended goes, as pam_wrapper
    // itself removes a stale copy when it meets one.
    void TearDown() override {
        ProgramTest::TearDown();
        term.reset();  // the session's processes ended
        for (const auto& dir : wrapper_copies()) {
            std::ifstream pid_file(dir / "pid");
            pid_t pid = 0;
            if (!(pid_file >> pid) || pid <= 0) continue;
            if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
        if (wrapper_lock >= 0) ::close(wrapper_lock);
    }
    // pam_wrapper picks its /tmp/pam.X by looking for a free or stale name, and a copy whose
    // process has not yet written its pid looks stale: two programs starting PAM at once can
    // take the same copy, or remove each other's. One test of this kind runs at a time on the
    // machine (both builds, other checkouts), held by a lock beside pam_wrapper's own names.
    void take_wrapper_lock() {
        wrapper_lock = ::open("/tmp/corvalis-pam-wrapper.lock", O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        ASSERT_GE(wrapper_lock, 0) << std::strerror(errno);
        ASSERT_EQ(::flock(wrapper_lock, LOCK_EX), 0) << std::strerror(errno);
    }
    static std::set<std::filesystem::path> wrapper_copies() {
        std::set<std::filesystem::path> found;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/tmp", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.size() == 5 && name.rfind("pam.", 0) == 0) found.insert(entry.path());
        }
        return found;
    }
    // The account the programs run as, whose own password is asked.
    static std::string user() {
        const passwd* pw = ::getpwuid(::getuid());
        return pw ? pw->pw_name : "root";
    }
    void service(const std::string& name, const std::string& text) const {
        std::ofstream(services / name) << text;
    }
    // corva, its /dev/log the test's, its PAM the test's.
    Terminal& pam_corva(const std::string& script, std::map<std::string, std::string> env) {
        Launch l;
        l.argv = log->wrap({"/bin/sh", corva().string(), script});
        l.env_add = std::move(env);
        return launch(std::move(l), {});
    }
    std::map<std::string, std::string> wrapped() const {
        return {{"LD_PRELOAD", CORVALIS_PAM_WRAPPER},
                {"PAM_WRAPPER", "1"},
                {"PAM_WRAPPER_SERVICE_DIR", services.string()}};
    }
    std::vector<support::LogRecord> next_lines(size_t count) {
        std::vector<support::LogRecord> got;
        const auto until = Clock::now() + Millis(count ? 15000 : 300);
        while (Clock::now() < until && (got.size() < count || count == 0)) {
            auto more = log->take(Millis(100));
            got.insert(got.end(), more.begin(), more.end());
        }
        all.insert(all.end(), got.begin(), got.end());
        return got;
    }
    void expect_line(int facility, const std::map<std::string, std::string>& pairs) {
        const auto lines = next_lines(1);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].facility, facility) << lines[0].raw;
        auto got = lines[0].pairs;
        for (const auto& [key, value] : pairs) EXPECT_EQ(got[key], value) << key << " in " << lines[0].raw;
        if (!pairs.count("method")) {
            EXPECT_EQ(got.count("method"), 0u) << lines[0].raw;
        }
    }
    void choose(Terminal& t, const char* option, int downs) {
        t.press(Key::Home);
        for (int i = 0; i < downs; ++i) t.press(Key::Down);
        ASSERT_TRUE(t.wait_until([&] { return highlighted(t, option); })) << option;
        t.press(Key::Enter);
    }
    // The refusal box, held, then dismissed; nothing ran.
    void refused(Terminal& t, const char* option) {
        ASSERT_TRUE(t.wait_for_text("This password is not authorized.")) << option;
        expect_line(LOG_AUTHPRIV_FACILITY, {{"option", option}, {"action", "password-refused"}, {"method", "pam"}});
        ASSERT_TRUE(t.wait_for_text("Press any key to continue."));
        t.press(Key::Enter);
        ASSERT_TRUE(t.wait_until([&] { return !t.contains("Action aborted."); }));
        ASSERT_TRUE(t.wait_until([&] { return highlighted(t, option); }));
    }
    std::string ran() const { return box.read(box.work() / "ran.txt").value_or(""); }
    // Enter on the typed answer opens the option: its command runs, its line says how.
    void accepted(Terminal& t, const char* option, const std::string& ran_after) {
        t.press(Key::Enter);
        ASSERT_TRUE(t.wait_until([&] { return ran() == ran_after; })) << option;
        expect_line(LOG_USER_FACILITY,
                    {{"option", option}, {"action", "handoff"}, {"password", "accepted"}, {"method", "pam"}});
        ASSERT_TRUE(t.wait_until([&] { return highlighted(t, option); }));
    }

    std::filesystem::path services;
    int wrapper_lock = -1;
    std::unique_ptr<support::LogSocket> log;
    std::vector<support::LogRecord> all;
};

const char* const script_text =
    "#notime\n"
    "%Main,2,4\n"
    "Info\n"
    " #password $pam$corvalis-info\n"
    " echo info >> ran.txt\n"
    "Plain\n"
    " #password $pam$\n"
    " echo plain >> ran.txt\n"
    "Expired\n"
    " #password $pam$corvalis-expired\n"
    " echo expired >> ran.txt\n"
    "Code\n"
    " #password $pam$corvalis-code\n"
    " echo code >> ran.txt\n"
    "Unknown\n"
    " #password $pam$corvalis-nothing\n"
    " echo unknown >> ran.txt\n";

TEST_P(PamPassword, TheUsersOwnPasswordThroughTheServicesStack) {
    const std::string script = box.write("menu.mnu", script_text).string();
    Terminal& t = pam_corva(script, wrapped());
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Info"); }));

    // A module's message first, in an error box; then the password; the option runs.
    choose(t, "Info", 0);
    ASSERT_TRUE(t.wait_until([&] { return t.contains(stack_in_use) || t.contains("Please enter password:"); }));
    if (!t.contains(stack_in_use)) {
        t.press(Key::Escape);
        FAIL() << "the test's PAM services are not in use; nothing was typed";
    }
    EXPECT_TRUE(t.contains("Press any key to continue."));
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_for_text("Please enter password:"));
    t.type(right_password);
    ASSERT_TRUE(t.wait_for_text("XXXXXXXXXXXXX"));
    accepted(t, "Info", "info\n");

    // Wrong; longer than the box takes (cut to 36, so wrong); a control character inside.
    for (const std::string& typed : {std::string("Wrong-Canary-1"), right_password + std::string(30, 'x'),
                                    std::string("Canary-\x01Root-5")}) {
        choose(t, "Plain", 1);
        ASSERT_TRUE(t.wait_for_text("Please enter password:"));
        t.type(typed);
        t.press(Key::Enter);
        refused(t, "Plain");
    }
    // Escape leaves without a refusal.
    choose(t, "Plain", 1);
    ASSERT_TRUE(t.wait_for_text("Please enter password:"));
    t.type("Canary-Escaped");
    t.press(Key::Escape);
    ASSERT_TRUE(t.wait_until([&] { return !t.contains("Please enter password:"); }));
    expect_line(LOG_USER_FACILITY, {{"option", "Plain"}, {"action", "cancelled"}});
    // Nothing was lost: the right password still opens it.
    choose(t, "Plain", 1);
    ASSERT_TRUE(t.wait_for_text("Please enter password:"));
    t.type(right_password);
    accepted(t, "Plain", "info\nplain\n");

    // The right password of an account the account stack refuses.
    choose(t, "Expired", 2);
    ASSERT_TRUE(t.wait_for_text("Please enter password:"));
    t.type(right_password);
    t.press(Key::Enter);
    refused(t, "Expired");

    // A second question gets a box of its own, with the module's prompt.
    choose(t, "Code", 3);
    ASSERT_TRUE(t.wait_for_text("Please enter password:"));
    t.type(right_password);
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_for_text("One-time code:"));
    t.type("424242");
    ASSERT_TRUE(t.wait_for_text("XXXXXX"));
    accepted(t, "Code", "info\nplain\ncode\n");

    // A service with no file (and no "other" to stand for it): refused, nothing asked.
    choose(t, "Unknown", 4);
    refused(t, "Unknown");
    EXPECT_EQ(ran(), "info\nplain\ncode\n");

    // Nothing typed reached a line; nothing PAM said reached the terminal behind the screen.
    for (const auto& r : all)
        for (const char* never : {"Canary", "424242", "Wrong", "xxxx"}) EXPECT_EQ(r.raw.find(never), std::string::npos) << r.raw;
    EXPECT_EQ(t.transcript().find("Password: "), std::string::npos);
    EXPECT_EQ(t.transcript().find("PWRAP"), std::string::npos);
}

// libpam cannot be loaded (an empty file stands first in the loader's path): a clear box, no
// password asked, nothing run.
TEST_P(PamPassword, WithoutTheLibraryAClearBoxAndNothingRuns) {
    const std::filesystem::path shadow = box.root() / "no-pam";
    std::filesystem::create_directories(shadow);
    std::ofstream(shadow / "libpam.so.0") << "";
    const std::string script = box.write("menu.mnu", script_text).string();
    Terminal& t = pam_corva(script, {{"LD_LIBRARY_PATH", shadow.string()}});
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Info"); }));
    choose(t, "Plain", 1);
    ASSERT_TRUE(t.wait_for_text("The system's password check is not available."));
    EXPECT_TRUE(t.contains("Action aborted."));
    EXPECT_FALSE(t.contains("Please enter password:"));
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Plain"); }));
    expect_line(LOG_USER_FACILITY, {{"option", "Plain"}, {"action", "cancelled"}});
    EXPECT_EQ(ran(), "");
}

}  // namespace

E2E_FOR_BOTH_BUILDS(PamPassword);

}  // namespace e2e
