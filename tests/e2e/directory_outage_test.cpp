// A directory that does not answer, through corva in a real terminal, both builds: the
// directory's address is served by a listener of the test's that accepts and never answers
// (the client's waits set to a second). The first start waits once and falls back to the
// host's groups; the starts after each option go there at once while the session's mark is
// young, and ask the directory again once it has aged. A mark that is a link, or whose time
// lies ahead, is not taken. The bindery build never asks.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "support/hanging_listener.h"
#include "tests/e2e/program_fixture.h"

namespace e2e {
namespace {

class DirectoryOutage : public ProgramTest {
protected:
    void SetUp() override { ASSERT_TRUE(directory.listening()); }
    bool directory_build() const { return GetParam() == "directory"; }

    // The client configuration names the silent directory, with waits of one second.
    std::map<std::string, std::string> configuration() const {
        const std::string conf = (box.root() / "ldap.conf").string();
        std::ofstream(conf) << "URI " << directory.uri() << "\nBASE o=CORP\nTIMEOUT 1\nNETWORK_TIMEOUT 1\n";
        return {{"LDAPCONF", conf}};
    }
    // The mark in corva's private directory (the one directory corva made under TMPDIR).
    std::filesystem::path mark() const {
        for (const auto& entry : std::filesystem::directory_iterator(box.tmp()))
            if (entry.path().filename().string().rfind("corva.", 0) == 0)
                return entry.path() / "directory-outage";
        return {};
    }
    std::optional<time_t> mark_time() const {
        struct stat st;
        if (::lstat(mark().c_str(), &st) != 0) return std::nullopt;
        return st.st_mtime;
    }
    void set_mark_time(time_t when) const {
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, mark().c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    // Enter on "Run": its command runs, and the menu is started again and shown.
    void run_option(Terminal& t, int& runs) {
        t.press(Key::Enter);
        ++runs;
        const std::string expected = [&] {
            std::string s;
            for (int i = 0; i < runs; ++i) s += "ran\n";
            return s;
        }();
        ASSERT_TRUE(t.wait_until([&] { return box.read(box.work() / "ran.txt") == expected; }));
        ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Run"); }));
    }

    support::HangingListener directory;
};

const char* const script_text =
    "#notime\n"
    "%Main,2,4\n"
    "#if_member STAFF.SALES\n"
    "Sales\n"
    " echo sales\n"
    "#endif\n"
    "Run\n"
    " echo ran >> ran.txt\n"
    "Leave\n"
    " #exit\n";

TEST_P(DirectoryOutage, OneWaitThenTheHostsGroupsUntilTheMarkHasAged) {
    const std::string script = box.write("menu.mnu", script_text).string();
    Terminal& t = run_corva({script}, {}, configuration());
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Run"); }));
    EXPECT_FALSE(t.contains("Sales"));  // the host's groups: root is not in STAFF
    int runs = 0;
    if (!directory_build()) {
        run_option(t, runs);
        EXPECT_EQ(directory.connections(), 0);
        EXPECT_FALSE(mark_time());
        return;
    }
    EXPECT_EQ(directory.connections(), 1);
    ASSERT_TRUE(mark_time()) << "no mark in " << mark();

    // The starts after each option go to the host's groups without asking.
    for (int i = 0; i < 2; ++i) run_option(t, runs);
    EXPECT_EQ(directory.connections(), 1);
    EXPECT_FALSE(t.contains("Sales"));

    // Aged past the minute: asked again, still silent, marked afresh.
    const time_t now = ::time(nullptr);
    set_mark_time(now - 120);
    run_option(t, runs);
    EXPECT_EQ(directory.connections(), 2);
    ASSERT_TRUE(mark_time());
    EXPECT_GE(*mark_time(), now - 5);
    run_option(t, runs);
    EXPECT_EQ(directory.connections(), 2);

    // A time ahead is not taken: asked again.
    set_mark_time(now + 3600);
    run_option(t, runs);
    EXPECT_EQ(directory.connections(), 3);

    // A link in the mark's place is not taken either, nor followed when marking.
    const std::filesystem::path elsewhere = box.root() / "elsewhere";
    std::ofstream(elsewhere) << "";
    std::filesystem::remove(mark());
    std::filesystem::create_symlink(elsewhere, mark());
    run_option(t, runs);
    EXPECT_EQ(directory.connections(), 4);
    EXPECT_TRUE(std::filesystem::is_symlink(mark()));
    EXPECT_EQ(box.read(elsewhere), std::optional<std::string>(""));
}

// The script's retry time: 0 remembers nothing, every start asks.
TEST_P(DirectoryOutage, ARetryOfNoSecondsAsksEveryStart) {
    if (!directory_build()) GTEST_SKIP() << "the bindery build has no directory";
    const std::string script = box.write("menu.mnu", std::string("#directory retry=0\n") + script_text).string();
    Terminal& t = run_corva({script}, {}, configuration());
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Run"); }));
    int runs = 0;
    run_option(t, runs);
    EXPECT_EQ(directory.connections(), 2);
    EXPECT_FALSE(mark_time());
}

}  // namespace

E2E_FOR_BOTH_BUILDS(DirectoryOutage);

}  // namespace e2e
