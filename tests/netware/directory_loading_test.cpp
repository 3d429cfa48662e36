// When the directory-services build loads libldap: not when the program is started, and not
// for a menu that asks no group question; only when a group question first needs the
// directory. Each case runs the real start-up in a fresh copy of this test program and reads
// what its process has mapped.
#ifdef CORVALIS_DIRECTORY_SERVICES

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/main_loop.h"
#include "netware/directory_client.h"
#include "platform/headless.h"
#include "support/netware_fixture.h"

namespace {

namespace fs = std::filesystem;

// True when a file of this process's mappings is the library of that name.
bool library_mapped(const std::string& soname) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.compare(slash + 1, soname.size(), soname) == 0) return true;
    }
    return false;
}

// In the child: starts the program on the script as corva would and reports on standard
// error whether the library is mapped once the first menu is up.
[[noreturn]] void start_and_report(const std::string& script) {
    char pattern[] = "/tmp/corvalis-loading-XXXXXX";
    if (!mkdtemp(pattern)) std::_Exit(2);
    const fs::path dir = pattern;
    std::string file = (dir / "menu.mnu").string();
    std::ofstream(file) << script;
    setenv("t", (dir / "corva.tmp").c_str(), 1);
    // No directory to reach, whatever the machine's client configuration says.
    setenv("LDAPURI", "ldapi://%2Fnonexistent%2Fcorvalis%2Fldapi", 1);
    setenv("LDAPCONF", "/dev/null", 1);

    platform::Headless host;
    platform::set_host(&host);
    char program[] = "corvalis";
    char* argv[] = {program, file.data(), nullptr};
    app::start_up(2, argv);
    const bool mapped = library_mapped(netware::directory_library_name());
    fs::remove_all(dir);
    std::fprintf(stderr, "library %s\n", mapped ? "loaded" : "not loaded");
    std::fflush(stderr);
    std::_Exit(0);
}

std::string section(const std::string& condition) {
    return "#" + condition + "\nShown\n echo shown\n#endif\n";
}

TEST(DirectoryLoading, OnlyAGroupQuestionLoadsTheLibrary) {
    const std::string name = netware::directory_library_name();
    if (name.empty()) GTEST_SKIP() << "built without libldap";
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, not a fork of this one
    const std::string user = support::command_output("id -un");
    const struct {
        const char* what;
        std::string body;
        bool loaded;
    } cases[] = {
        {"no conditions", "", false},
        {"user-name questions", section("if_username " + user) + section("if_username !nobody"), false},
        {"other conditions", section("if_exist /") + section("if %TERM%==xterm"), false},
        {"a group question in an option not run", "Check\n #if_member STAFF\n  echo staff\n #endif\n", false},
        {"a group question while loading", section("if_member STAFF"), true},
        {"a negated one", section("if_member !STAFF"), true},
    };
    for (const auto& c : cases) {
        const std::string script = "%Main\nFirst\n echo first\n" + c.body;
        EXPECT_EXIT(start_and_report(script), ::testing::ExitedWithCode(0),
                    c.loaded ? "library loaded" : "library not loaded")
            << c.what;
    }
}

// The program itself: the dynamic loader maps no LDAP library when it starts.
TEST(DirectoryLoading, TheProgramDoesNotLinkTheLibrary) {
    const std::string name = netware::directory_library_name();
    if (name.empty()) GTEST_SKIP() << "built without libldap";
    const std::string program = std::string(CORVALIS_BINARY_DIR) + "/corvalis";
    int status = -1;
    const std::string objects =
        support::command_output("LD_TRACE_LOADED_OBJECTS=1 " + support::shell_word(program), &status);
    ASSERT_EQ(status, 0) << objects;
    EXPECT_NE(objects.find("libc.so"), std::string::npos) << objects;
    EXPECT_EQ(objects.find(name), std::string::npos) << objects;
    EXPECT_EQ(objects.find("libldap"), std::string::npos) << objects;
}

}  // namespace

#endif
