// The directory-services build against a real OpenLDAP server of the test's own: the group
// question is a Compare of the user's groupMembership, the user-name question stays the
// host's, and without a directory the host's groups answer after the name reduction.
// Running as root, the session is cn=alice,ou=SALES,o=CORP (in STAFF); uid 1000 is bob (in
// ADMINS).
#ifdef CORVALIS_DIRECTORY_SERVICES

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "as_user.h"
#include "netware/directory_client.h"
#include "netware/names.h"
#include "netware/netware.h"
#include "support/netware_fixture.h"

namespace {

using support::command_output;

int is_group_member(std::string text) { return netware::is_group_member(text); }
int user_matches(std::string text) { return netware::user_matches(text); }

std::string host_server() {
    std::string name = command_output("uname -n");
    name = name.substr(0, name.find('.'));
    for (char& c : name) c = char(toupper(static_cast<unsigned char>(c)));
    return name;
}

const char* const ALICE_LEAVES_STAFF =
    "dn: cn=alice,ou=SALES,o=CORP\nchangetype: modify\ndelete: groupMembership\n"
    "groupMembership: cn=STAFF,ou=SALES,o=CORP\n";
const char* const ALICE_JOINS_STAFF =
    "dn: cn=alice,ou=SALES,o=CORP\nchangetype: modify\nadd: groupMembership\n"
    "groupMembership: cn=STAFF,ou=SALES,o=CORP\n";

class Directory : public ::testing::Test {
protected:
    void SetUp() override {
        if (getuid() != 0) GTEST_SKIP() << "the test directory knows root as alice";
        server = &support::shared_ldap_server();
        ASSERT_TRUE(server->running()) << "slapd did not start; see " << server->dir();
        netware::start_directory_services();
    }
    void TearDown() override { netware::reset_directory_services(); }
    support::LdapServer* server = nullptr;
};

TEST_F(Directory, StartUpObtainsEverything) {
    EXPECT_EQ(netware::directory_state(), netware::DS_READY);
    EXPECT_GE(netware::directory.context, 0);
    ASSERT_NE(netware::directory.request_buffer, nullptr);
    EXPECT_EQ(netware::directory.request_buffer->size, netware::REQUEST_BUFFER_SIZE);
    // The switch that keeps libldap from reading configuration files of its own is not
    // left for anything the program might start.
    EXPECT_EQ(std::getenv("LDAPNOINIT"), nullptr);
}

TEST_F(Directory, OwnNameIsTheMappedEntry) {
    std::string name;
    ASSERT_EQ(netware::own_directory_name(netware::directory.context, name), 0);
    // The server gives it normalised; it is the same name as the directory compares names.
    EXPECT_TRUE(netware::same_name(name, "cn=alice,ou=SALES,o=CORP")) << name;
}

TEST_F(Directory, GroupsTheDirectoryLists) {
    const struct {
        std::string argument;
        int answer;
    } cases[] = {
        {"STAFF.SALES", 1},
        {"staff.sales", 1},
        {".CN=STAFF.OU=SALES.O=CORP", 1},
        {".cn=staff.ou=sales.o=corp", 1},
        {"CN=STAFF.OU=SALES", 1},
        {".STAFF.SALES.CORP", 1},
        {"cn=STAFF,ou=SALES,o=CORP", 1},
        {"STAFF.SALES.", 0},  // one level up: cn=STAFF,ou=SALES, outside the tree
        {"ADMINS", 0},        // bob's group
        {".CN=ADMINS.O=CORP", 0},
        {"STAFF", 0},         // cn=STAFF,o=CORP is no group of alice's
        {"NOBODY.SALES", 0},
        {"A..B", 0},
        {"", 0},
        {"/STAFF.SALES", 0},        // the empty server
        {"OTHER/STAFF.SALES", 0},   // a server this host is not
    };
    for (const auto& c : cases) EXPECT_EQ(is_group_member(c.argument), c.answer) << c.argument;
}

TEST_F(Directory, HostGroupsDoNotCountWhileTheDirectoryAnswers) {
    const std::string group = support::words(command_output("id -Gn"))[0];
    EXPECT_EQ(is_group_member(group), 0) << group;
    // Naming the host as the server asks its accounts, with the group as written.
    EXPECT_EQ(is_group_member(host_server() + "/" + group), 1) << group;
    EXPECT_EQ(is_group_member(host_server() + "/CN=" + group), 0) << group;
    EXPECT_EQ(is_group_member(host_server() + "/STAFF.SALES"), 0);
}

TEST_F(Directory, UserNameIsTheHostsLoginName) {
    const std::string user = command_output("id -un");
    EXPECT_EQ(user_matches(user), 1);
    EXPECT_EQ(user_matches("alice"), user == "alice" ? 1 : 0);
    EXPECT_EQ(user_matches(host_server() + "/" + user), 1);
}

TEST_F(Directory, EveryQuestionAsksAgain) {
    EXPECT_EQ(is_group_member("STAFF.SALES"), 1);
    ASSERT_TRUE(server->modify(ALICE_LEAVES_STAFF));
    EXPECT_EQ(is_group_member("STAFF.SALES"), 0);
    ASSERT_TRUE(server->modify(ALICE_JOINS_STAFF));
    EXPECT_EQ(is_group_member("STAFF.SALES"), 1);
}

TEST_F(Directory, LogoutEndsTheDirectoryLogin) {
    EXPECT_EQ(is_group_member("STAFF.SALES"), 1);
    netware::logout_workstation();
    EXPECT_EQ(is_group_member("STAFF.SALES"), 0);
    netware::logout_workstation();  // nothing more to end, and nothing to report
    // The host's login is not the directory's.
    EXPECT_EQ(user_matches(command_output("id -un")), 1);
    netware::stop_directory_services();
    EXPECT_EQ(netware::directory_state(), netware::DS_READY);
}

TEST_F(Directory, StopReleasesOnceAndLeavesTheStateAlone) {
    netware::stop_directory_services();
    EXPECT_EQ(netware::directory_state(), netware::DS_READY);
    EXPECT_EQ(netware::directory.request_buffer, nullptr);
    EXPECT_LT(netware::directory.context, 0);
    netware::stop_directory_services();
    // Nothing left to ask with: the answer is 0, not a crash.
    EXPECT_EQ(is_group_member("STAFF.SALES"), 0);
    // A new start makes a new session.
    netware::start_directory_services();
    EXPECT_EQ(netware::directory_state(), netware::DS_READY);
    EXPECT_EQ(is_group_member("STAFF.SALES"), 1);
}

TEST_F(Directory, ADirectoryThatGoesAwayAnswersNoAndTheHostIsNotAsked) {
    const std::string group = support::words(command_output("id -Gn"))[0];
    server->stop();
    EXPECT_EQ(is_group_member("STAFF.SALES"), 0);
    EXPECT_EQ(is_group_member(group), 0);
    EXPECT_EQ(is_group_member(".CN=" + group + ".O=CORP"), 0);
    EXPECT_EQ(user_matches(command_output("id -un")), 1);
    ASSERT_TRUE(server->start());
}

TEST_F(Directory, NoDirectoryAtStartMeansTheHostAnswersReducedNames) {
    netware::reset_directory_services();
    server->stop();
    netware::start_directory_services();
    const uint16_t state = netware::directory_state();
    ASSERT_TRUE(server->start());
    // The client and the conversion are there; no context could be made.
    EXPECT_EQ(state, netware::DS_CLIENT | netware::DS_TABLES);

    const std::string group = support::words(command_output("id -Gn"))[0];
    EXPECT_EQ(is_group_member(group), 1);
    EXPECT_EQ(is_group_member(".CN=" + group + ".OU=SALES.O=CORP"), 1);
    EXPECT_EQ(is_group_member(group + ".SALES"), 1);
    EXPECT_EQ(is_group_member(host_server() + "/CN=" + group), 0);  // a named server: as written
    // Now that the directory is back, the answers stay the host's for this run.
    EXPECT_EQ(is_group_member("STAFF.SALES"), 0);
    EXPECT_EQ(user_matches(command_output("id -un")), 1);
}

TEST_F(Directory, WhereGroupMembershipIsUnknownMemberOfAnswers) {
    netware::reset_directory_services();
    // The same socket, so the same client configuration reaches it.
    ASSERT_TRUE(server->restart("", "memberof"));
    netware::start_directory_services();
    const int staff = is_group_member("STAFF.SALES");
    const int admins = is_group_member("ADMINS");
    const int staff_absolute = is_group_member(".CN=STAFF.OU=SALES.O=CORP");
    netware::reset_directory_services();
    ASSERT_TRUE(server->restart());
    EXPECT_EQ(staff, 1);
    EXPECT_EQ(admins, 0);
    EXPECT_EQ(staff_absolute, 1);
}

TEST_F(Directory, CompareRequestSteps) {
    const int32_t context = netware::directory.context;
    netware::RequestBuffer* buffer = netware::directory.request_buffer;
    std::string own;
    ASSERT_EQ(netware::own_directory_name(context, own), 0);
    uint8_t matched = 9;

    // Nothing put in yet.
    EXPECT_NE(netware::compare_attribute(context, own, buffer, matched), 0);
    ASSERT_EQ(netware::init_request_buffer(context, netware::DSV_COMPARE, buffer), 0);
    EXPECT_NE(netware::put_attribute_name(context, buffer, "Telephone Number"), 0);
    ASSERT_EQ(netware::put_attribute_name(context, buffer, "Group Membership"), 0);
    EXPECT_EQ(buffer->attribute, "groupMembership");
    EXPECT_NE(netware::put_attribute_value(context, buffer, 9, "STAFF.SALES"), 0);
    ASSERT_EQ(netware::put_attribute_value(context, buffer, netware::SYN_DIST_NAME, "STAFF.SALES"), 0);
    EXPECT_EQ(buffer->value, "CN=STAFF,OU=SALES,o=CORP");
    ASSERT_EQ(netware::compare_attribute(context, own, buffer, matched), 0);
    EXPECT_EQ(matched, 1);

    // A name too long for the buffer is refused rather than cut.
    EXPECT_NE(netware::put_attribute_value(context, buffer, netware::SYN_DIST_NAME,
                                           std::string(netware::REQUEST_BUFFER_SIZE, 'X')),
              0);
    // No session behind another handle, and no object for [Public].
    EXPECT_NE(netware::compare_attribute(context + 1, own, buffer, matched), 0);
    EXPECT_NE(netware::compare_attribute(context, netware::PUBLIC_NAME, buffer, matched), 0);
    // Someone else's memberships are not ours to read.
    EXPECT_NE(netware::compare_attribute(context, "cn=bob,ou=PEOPLE,o=CORP", buffer, matched), 0);
    // A false compare is an answer, not a failure.
    ASSERT_EQ(netware::init_request_buffer(context, netware::DSV_COMPARE, buffer), 0);
    ASSERT_EQ(netware::put_attribute_name(context, buffer, "Group Membership"), 0);
    ASSERT_EQ(netware::put_attribute_value(context, buffer, netware::SYN_DIST_NAME, ".CN=ADMINS.O=CORP"), 0);
    ASSERT_EQ(netware::compare_attribute(context, own, buffer, matched), 0);
    EXPECT_EQ(matched, 0);
}

TEST(DirectoryText, CodePageBytesBecomeUtf8) {
    netware::LocaleInfo locale;
    netware::locale_info(locale);
    ASSERT_EQ(netware::load_unicode_tables(locale.country_code, locale.code_page), 0);
    const std::pair<std::string, std::string> cases[] = {
        {"STAFF.SALES", "STAFF.SALES"},
        {"caf\x82", "caf\xc3\xa9"},                  // code page 437 e acute
        {"caf\xc3\xa9", "caf\xc3\xa9"},              // already UTF-8
        {"\x82\xc3\xa9\x9a", "\xc3\xa9\xc3\xa9\xc3\x9c"},
        {"\xc3", "\xe2\x94\x9c"},                    // a lone lead byte is a box character
        {"", ""},
    };
    for (const auto& [text, utf8] : cases) EXPECT_EQ(netware::to_directory_text(text), utf8) << text;
    netware::free_unicode_tables();
    EXPECT_EQ(netware::to_directory_text("STAFF"), std::nullopt);
}

// Other users of the directory, each in a copy of this program run under their uid.
TEST(DirectoryAsAnotherUser, BobAndStrangers) {
    if (getuid() != 0) GTEST_SKIP() << "changing user needs root";
    support::LdapServer& server = support::shared_ldap_server();
    ASSERT_TRUE(server.running());
    // carol (uid 2000) is in the directory with no groupMembership at all.
    ASSERT_TRUE(server.modify(
        "dn: cn=carol,ou=PEOPLE,o=CORP\nchangetype: add\nobjectClass: inetOrgPerson\n"
        "objectClass: corpGroupMember\ncn: carol\nsn: Carol\nuidNumber: 2000\n"));
    using netware_tests::Question;
    const std::vector<Question> questions = {
        {'m', "ADMINS"}, {'m', ".CN=ADMINS.O=CORP"}, {'m', "admins"}, {'m', "STAFF.SALES"}, {'m', "root"}};
    EXPECT_EQ(netware_tests::answers_as_user(1000, 1000, questions, true), (std::vector<int>{1, 1, 1, 0, 0}));
    // Unmapped identities and entries without memberships are members of nothing.
    EXPECT_EQ(netware_tests::answers_as_user(2000, 2000, questions, true), std::vector<int>(5, 0));
    EXPECT_EQ(netware_tests::answers_as_user(4242, 4242, questions, true), std::vector<int>(5, 0));
    ASSERT_TRUE(server.modify("dn: cn=carol,ou=PEOPLE,o=CORP\nchangetype: delete\n"));
}

}  // namespace

#endif
