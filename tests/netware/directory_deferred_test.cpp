// The directory-services build as the program starts it: the start-up steps wait for the
// first question that needs the directory, run then once, and every answer is the one a
// start that ran them at once would give. Against the test's own OpenLDAP server, where
// root is cn=alice,ou=SALES,o=CORP (in STAFF).
#ifdef CORVALIS_DIRECTORY_SERVICES

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "netware/directory_client.h"
#include "netware/netware.h"
#include "support/netware_fixture.h"

namespace {

using support::command_output;

// These wrappers take the text by value, so tests can pass literals and temporaries and the call
// gets a named string of its own to work on.
int is_group_member(std::string text) { return netware::is_group_member(text); }
int user_matches(std::string text) { return netware::user_matches(text); }

// Each test begins with the start-up steps deferred and ends with the directory state reset, but
// the server is shared. A test that stops it must start it again, or later tests fail in SetUp.
class DeferredDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        if (getuid() != 0) GTEST_SKIP() << "the test directory knows root as alice";
        server = &support::shared_ldap_server();
        ASSERT_TRUE(server->running()) << "slapd did not start; see " << server->dir();
        netware::defer_directory_services();
    }
    void TearDown() override { netware::reset_directory_services(); }
    support::LdapServer* server = nullptr;
    // These run their commands when the fixture is constructed, before SetUp, so they are also
    // filled in for a skipped test.
    const std::string user = command_output("id -un");
    const std::string host_group = support::words(command_output("id -Gn"))[0];
};

TEST_F(DeferredDirectory, NothingIsObtainedAtStart) {
    EXPECT_TRUE(netware::directory.deferred);
    // Reads the field directly on purpose: directory_state() would itself settle the deferred
    // start.
    EXPECT_EQ(netware::directory.state, 0);
    EXPECT_LT(netware::directory.context, 0);
    EXPECT_EQ(netware::directory.request_buffer, nullptr);
}

TEST_F(DeferredDirectory, UserNameQuestionsLeaveItDeferred) {
    EXPECT_EQ(user_matches(user), 1);
    EXPECT_EQ(user_matches("x" + user), 0);
    EXPECT_TRUE(netware::directory.deferred);
    EXPECT_EQ(netware::directory.state, 0);
}

// The first question runs the steps. The second must find the same context and buffer, even though
// its answer is no.
TEST_F(DeferredDirectory, TheFirstGroupQuestionSettlesItOnce) {
    EXPECT_EQ(is_group_member("STAFF.SALES"), 1);
    EXPECT_FALSE(netware::directory.deferred);
    EXPECT_EQ(netware::directory.state, netware::DS_READY);
    const int32_t context = netware::directory.context;
    netware::RequestBuffer* const buffer = netware::directory.request_buffer;
    EXPECT_EQ(is_group_member("ADMINS"), 0);
    EXPECT_EQ(netware::directory.context, context) << "one session for the run";
    EXPECT_EQ(netware::directory.request_buffer, buffer);
}

TEST_F(DeferredDirectory, ReadingTheStateSettlesIt) {
    EXPECT_EQ(netware::directory_state(), netware::DS_READY);
    EXPECT_FALSE(netware::directory.deferred);
}

// Every answer, asked first of a deferred start and then of one that ran its steps at once.
TEST_F(DeferredDirectory, AnswersAreThoseOfAStartedDirectory) {
    // The host's name up to the first dot, in capitals: "build1.corp" gives "BUILD1". Without a
    // dot the whole name is kept.
    const std::string server_name = [] {
        std::string name = command_output("uname -n");
        name = name.substr(0, name.find('.'));
        for (char& c : name) c = char(toupper(static_cast<unsigned char>(c)));
        return name;
    }();
    const std::vector<std::pair<char, std::string>> questions = {
        {'u', user},
        {'m', "STAFF.SALES"},
        {'m', ".CN=STAFF.OU=SALES.O=CORP"},
        {'m', "ADMINS"},
        {'m', host_group},
        {'m', server_name + "/" + host_group},
        {'m', "/STAFF.SALES"},
        {'u', server_name + "/" + user},
    };
    auto ask_all = [&] {
        std::vector<int> answers;
        for (const auto& [kind, text] : questions)
            answers.push_back(kind == 'u' ? user_matches(text) : is_group_member(text));
        return answers;
    };
    // The first pass starts deferred and settles at its first group question; the explicit start
    // then comes before the second pass, so the order of these calls matters.
    const std::vector<int> deferred = ask_all();
    netware::start_directory_services();
    EXPECT_EQ(deferred, ask_all());
    // Comparing the passes alone would miss an error common to both, so the answers are also
    // fixed. With the directory ready, the host's own group matches only when the server name
    // qualifies it: 0 without, 1 with.
    EXPECT_EQ(deferred, (std::vector<int>{1, 1, 1, 0, 0, 1, 0, 1}));
}

// The logout settles the deferred start itself. Afterwards the state is still ready, but group
// membership is gone while the user name still matches.
TEST_F(DeferredDirectory, ALogoutBeforeAnyGroupQuestionEndsTheLoginItWouldHaveHad) {
    netware::logout_workstation();
    EXPECT_FALSE(netware::directory.deferred);
    EXPECT_EQ(netware::directory.state, netware::DS_READY);
    EXPECT_EQ(is_group_member("STAFF.SALES"), 0);
    EXPECT_EQ(user_matches(user), 1);
}

TEST_F(DeferredDirectory, WithoutADirectoryAtTheFirstGroupQuestionTheHostAnswers) {
    server->stop();
    // The answer and state are taken while the server is down, and it is restarted before either
    // is checked, so the shared server is back for later tests.
    const int reduced = is_group_member(".CN=" + host_group + ".O=CORP");
    const uint16_t state = netware::directory.state;
    ASSERT_TRUE(server->start());
    EXPECT_EQ(reduced, 1);
    EXPECT_EQ(state, netware::DS_CLIENT | netware::DS_TABLES);
    // Settled for the run: the directory that came back is not asked.
    EXPECT_EQ(is_group_member("STAFF.SALES"), 0);
}

TEST_F(DeferredDirectory, TheEndBeforeAnyQuestionReleasesNothingAndLeavesNothingToObtain) {
    netware::stop_directory_services();
    // With the deferral cleared, the group question below can no longer trigger the start-up
    // steps: it answers 0, and context and buffer stay unobtained.
    EXPECT_FALSE(netware::directory.deferred);
    EXPECT_EQ(netware::directory.state, 0);
    EXPECT_EQ(is_group_member("STAFF.SALES"), 0);
    EXPECT_LT(netware::directory.context, 0);
    EXPECT_EQ(netware::directory.request_buffer, nullptr);
}

TEST_F(DeferredDirectory, TheEndReleasesWhatTheFirstQuestionObtained) {
    ASSERT_EQ(is_group_member("STAFF.SALES"), 1);
    netware::stop_directory_services();
    // The state value outlives the release, so it alone does not show that a session is open; the
    // context and buffer do.
    EXPECT_EQ(netware::directory.state, netware::DS_READY);
    EXPECT_LT(netware::directory.context, 0);
    EXPECT_EQ(netware::directory.request_buffer, nullptr);
    EXPECT_EQ(netware::to_directory_text("STAFF"), std::nullopt) << "the tables are released";
}

}  // namespace

#endif
