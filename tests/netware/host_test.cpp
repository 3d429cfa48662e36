// The identity questions answered by the host's own accounts, checked against what `id`
// and `uname` say. In the directory-services build these are the answers when the directory
// could not be set up (the client alone, without context or buffer).
#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <string>

#include "as_user.h"
#include "netware/netware.h"
#include "support/netware_fixture.h"

#ifdef CORVALIS_DIRECTORY_SERVICES
#include "netware/directory_client.h"
#endif

namespace {

using support::command_output;

struct Host {
    std::string user = command_output("id -un");
    std::set<std::string> groups = [] {
        const auto list = support::words(command_output("id -Gn " + support::shell_word(command_output("id -un"))));
        return std::set<std::string>(list.begin(), list.end());
    }();
    std::string server = [] {
        std::string name = command_output("uname -n");
        name = name.substr(0, name.find('.'));
        for (char& c : name) c = char(toupper(static_cast<unsigned char>(c)));
        return name;
    }();
};

std::string lower(std::string s) {
    for (char& c : s) c = char(tolower(static_cast<unsigned char>(c)));
    return s;
}
std::string upper(std::string s) {
    for (char& c : s) c = char(toupper(static_cast<unsigned char>(c)));
    return s;
}

// A group of the system that the user is not in, if there is one.
std::string group_not_in(const Host& host) {
    for (const auto& name : support::words(command_output("getent group | cut -d: -f1")))
        if (!host.groups.count(name)) {
            bool differs_by_case_only = false;
            for (const auto& g : host.groups) differs_by_case_only |= lower(g) == lower(name);
            if (!differs_by_case_only) return name;
        }
    return {};
}

int user_matches(std::string text) { return netware::user_matches(text); }
int is_group_member(std::string text) { return netware::is_group_member(text); }

class HostIdentity : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(host.user.empty());
        ASSERT_FALSE(host.groups.empty());
        netware::client_init();
#ifdef CORVALIS_DIRECTORY_SERVICES
        // The client without a directory: the host's accounts answer.
        netware::reset_directory_services();
        netware::directory.state = netware::DS_CLIENT | netware::DS_TABLES;
#endif
    }
    void TearDown() override {
#ifdef CORVALIS_DIRECTORY_SERVICES
        netware::reset_directory_services();
#endif
    }
    Host host;
};

TEST_F(HostIdentity, ClientInitSucceedsAndRemembersItsResult) {
    EXPECT_EQ(netware::client_init(), 0);
    EXPECT_EQ(netware::client_init(), 0);
}

TEST_F(HostIdentity, UserNameInAnyLetterCase) {
    const struct {
        std::string argument;
        int answer;
    } cases[] = {
        {host.user, 1},
        {upper(host.user), 1},
        {lower(host.user), 1},
        {host.user + "x", 0},
        {host.user.substr(0, host.user.size() - 1), 0},
        {"", 0},
        {host.server + "/" + host.user, 1},
        {lower(host.server) + "/" + upper(host.user), 1},
        {host.server + "X/" + host.user, 0},  // a server this host is not
        {"/" + host.user, 0},                // the empty server
        {host.server + "/" + host.user + "/x", 0},
        {"x/" + host.server + "/" + host.user, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(user_matches(c.argument), c.answer) << c.argument;
}

TEST_F(HostIdentity, GroupsOfTheUserInAnyLetterCase) {
    for (const auto& group : host.groups) {
        EXPECT_EQ(is_group_member(group), 1) << group;
        EXPECT_EQ(is_group_member(upper(group)), 1) << group;
        EXPECT_EQ(is_group_member(host.server + "/" + group), 1) << group;
        EXPECT_EQ(is_group_member(lower(host.server) + "/" + upper(group)), 1) << group;
        EXPECT_EQ(is_group_member(host.server + "X/" + group), 0) << group;
        EXPECT_EQ(is_group_member("/" + group), 0) << group;
    }
    EXPECT_EQ(is_group_member("no-such-group-here"), 0);
    EXPECT_EQ(is_group_member(""), 0);
    const std::string other = group_not_in(host);
    if (!other.empty()) {
        EXPECT_EQ(is_group_member(other), 0) << other;
    }
}

TEST_F(HostIdentity, DirectoryNamesOfGroups) {
    const std::string group = *host.groups.begin();
#ifdef CORVALIS_DIRECTORY_SERVICES
    // Without a directory the name is cut down to a bindery name, unless a server is named.
    const int reduced = 1;
#else
    // The bindery gets the text as written.
    const int reduced = 0;
#endif
    EXPECT_EQ(is_group_member(".CN=" + group + ".OU=SALES.O=CORP"), reduced);
    EXPECT_EQ(is_group_member("CN=" + upper(group) + ".OU=SALES"), reduced);
    EXPECT_EQ(is_group_member(group + ".SALES"), reduced);
    EXPECT_EQ(is_group_member(host.server + "/CN=" + group), 0);
    EXPECT_EQ(is_group_member(host.server + "/" + group + ".SALES"), 0);
}

TEST_F(HostIdentity, ArgumentMayBeWrittenInto) {
    std::string text = lower(host.server) + "/" + host.user;
    EXPECT_EQ(netware::user_matches(text), 1);
    std::string group = lower(host.server) + "/" + *host.groups.begin();
    EXPECT_EQ(netware::is_group_member(group), 1);
}

#ifdef CORVALIS_DIRECTORY_SERVICES
TEST_F(HostIdentity, ClientThatFailedAnswersNothing) {
    netware::directory.state = 0;
    EXPECT_EQ(user_matches(host.user), 0);
    EXPECT_EQ(is_group_member(*host.groups.begin()), 0);
    EXPECT_EQ(is_group_member(host.server + "/" + *host.groups.begin()), 0);
}

TEST_F(HostIdentity, EveryFallbackStateAsksTheHost) {
    for (const uint16_t state : {uint16_t{1}, uint16_t{3}, uint16_t{7}}) {
        netware::directory.state = state;
        EXPECT_EQ(user_matches(upper(host.user)), 1) << state;
        EXPECT_EQ(is_group_member(".CN=" + *host.groups.begin() + ".O=CORP"), 1) << state;
        EXPECT_EQ(is_group_member(host.server + "/CN=" + *host.groups.begin()), 0) << state;
    }
}
#endif

TEST_F(HostIdentity, DirectoryStateOfTheBuild) {
    EXPECT_EQ(netware::has_directory_services(),
#ifdef CORVALIS_DIRECTORY_SERVICES
              true
#else
              false
#endif
    );
#ifndef CORVALIS_DIRECTORY_SERVICES
    netware::start_directory_services();
    EXPECT_EQ(netware::directory_state(), 0);
    netware::stop_directory_services();
    netware::logout_workstation();
    EXPECT_EQ(user_matches(host.user), 1);
#endif
}

// Another user: the answers follow the real user id, and its groups come from the system's
// group database, not from the groups the process happens to hold.
TEST(HostIdentityAsAnotherUser, NobodyAndAnUnknownUid) {
    if (getuid() != 0) GTEST_SKIP() << "changing user needs root";
    const std::string nobody = command_output("id -un 65534 2>/dev/null");
    const std::string nobody_group = command_output("id -gn 65534 2>/dev/null");
    if (nobody.empty() || nobody_group.empty()) GTEST_SKIP() << "no user 65534 here";
    const Host host;
    using netware_tests::Question;
    // The directory-services build starts as it always does, against a directory that is
    // not there, so the host answers.
    const bool start = netware::has_directory_services();
    const std::vector<std::pair<std::string, std::string>> no_directory = {
        {"LDAPURI", "ldapi://%2Fnonexistent%2Fcorvalis%2Fldapi"}, {"LDAPCONF", "/dev/null"}};
    const std::vector<Question> questions = {
        {'u', nobody}, {'u', upper(nobody)}, {'u', host.user == nobody ? "x" : host.user},
        {'m', nobody_group}, {'m', upper(nobody_group)}, {'m', host.server + "/" + nobody_group},
        {'m', "root"},
    };
    const std::vector<int> expected = {1, 1, 0, 1, 1, 1, nobody_group == "root" ? 1 : 0};
    EXPECT_EQ(netware_tests::answers_as_user(65534, 65534, questions, start, no_directory), expected);

    // A uid the account database does not know is nobody at all.
    const std::vector<Question> unknown = {{'u', "root"}, {'u', ""}, {'m', "root"}, {'m', nobody_group}};
    if (command_output("getent passwd 4242").empty()) {
        EXPECT_EQ(netware_tests::answers_as_user(4242, 4242, unknown, start, no_directory),
                  std::vector<int>(4, 0));
    }
}

}  // namespace
