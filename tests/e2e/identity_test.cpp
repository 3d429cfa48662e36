// Menus that differ by user and group, in both real programs in a real terminal: the
// directory-services build asks a slapd of the test's own (root is alice there, a member of
// STAFF.SALES), the bindery build asks the host's accounts; without a directory the
// directory-services build falls back to the host's groups after cutting names down.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "support/netware_fixture.h"
#include "tests/e2e/program_fixture.h"

namespace e2e {
namespace {

using support::command_output;

struct HostIdentity {
    std::string user = command_output("id -un");
    std::string group = support::words(command_output("id -Gn"))[0];
    std::string server = [] {
        std::string name = command_output("uname -n");
        name = name.substr(0, name.find('.'));
        for (char& c : name) c = char(toupper(static_cast<unsigned char>(c)));
        return name;
    }();
};

std::string upper(std::string s) {
    for (char& c : s) c = char(toupper(static_cast<unsigned char>(c)));
    return s;
}

class IdentityMenus : public ProgramTest {
protected:
    void SetUp() override {
        if (getuid() != 0) GTEST_SKIP() << "the test directory knows root as alice";
        ASSERT_TRUE(server.start()) << "slapd did not start in " << server.dir();
    }
    bool directory_build() const { return GetParam() == "directory"; }

    // The LDAP client configuration the program finds through LDAPCONF.
    std::map<std::string, std::string> client_configuration(const std::string& uri) const {
        const std::string conf = (box.root() / "ldap.conf").string();
        std::ofstream(conf) << "URI " << uri << "\nBASE " << support::LDAP_TEST_BASE << "\n";
        return {{"LDAPCONF", conf}};
    }

    // One line per question, shown only where the answer allows it.
    std::string script(const std::string& body) const {
        return "%Identity\n" + body + "Leave\n #exit\n";
    }

    support::LdapServer server;
    HostIdentity host;
};

std::string section(const std::string& condition, const std::string& line) {
    return "#" + condition + "\n" + line + "\n echo " + line + "\n#endif\n";
}

TEST_P(IdentityMenus, LinesTheDirectoryOrTheHostAllows) {
    const std::string body =
        section("if_member STAFF.SALES", "Sales staff") +
        section("if_member !staff.sales", "Not staff") +
        section("if_member .CN=ADMINS.O=CORP", "Administrators") +
        section("if_member " + upper(host.group), "Host group") +
        section("if_member " + host.server + "/" + host.group, "Server group") +
        section("if_member OTHER" + host.server + "/" + host.group, "Other server") +
        section("if_username " + upper(host.user), "Named user") +
        section("if_username !" + host.user, "Someone else") +
        section("if_username " + host.server + "/" + host.user, "User on server") +
        section("if_username /" + host.user, "Empty server");
    const std::string file = box.write("identity.mnu", script(body)).string();
    Terminal& t = run_program({file}, {}, client_configuration(server.uri()));
    ASSERT_TRUE(t.wait_for_text("Leave"));

    const bool dir = directory_build();
    const struct {
        const char* line;
        bool shown;
    } lines[] = {
        {"Sales staff", dir},
        {"Not staff", !dir},
        {"Administrators", false},
        {"Host group", !dir},  // while the directory answers, the host's groups do not count
        {"Server group", true},
        {"Other server", false},
        {"Named user", true},
        {"Someone else", false},
        {"User on server", true},
        {"Empty server", false},
    };
    for (const auto& l : lines) EXPECT_EQ(t.contains(std::string(l.line) + " "), l.shown) << l.line;
}

TEST_P(IdentityMenus, WithoutADirectoryTheHostsGroupsAnswer) {
    const std::string body =
        section("if_member STAFF.SALES", "Sales staff") +
        section("if_member .CN=" + host.group + ".OU=SALES.O=CORP", "Group by directory name") +
        section("if_member " + host.group, "Plain host group") +
        section("if_member " + host.server + "/CN=" + host.group, "Typed on server") +
        section("if_username " + host.user, "Named user");
    const std::string file = box.write("identity.mnu", script(body)).string();
    server.stop();
    Terminal& t = run_program({file}, {}, client_configuration(server.uri()));
    ASSERT_TRUE(t.wait_for_text("Leave"));

    const bool dir = directory_build();
    const struct {
        const char* line;
        bool shown;
    } lines[] = {
        {"Sales staff", false},
        {"Group by directory name", dir},  // the bindery build passes the name unchanged
        {"Plain host group", true},
        {"Typed on server", false},
        {"Named user", true},
    };
    for (const auto& l : lines) EXPECT_EQ(t.contains(std::string(l.line) + " "), l.shown) << l.line;
}

TEST_P(IdentityMenus, RunTimeConditionsAskAgain) {
    const std::string out = (box.work() / "out.txt").string();
    const std::string body =
        "Check\n"
        " #if_member STAFF.SALES\n"
        "  echo staff >> " + out + "\n"
        " #else\n"
        "  echo other >> " + out + "\n"
        " #endif\n"
        " #if_member " + host.server + "/" + upper(host.group) + "\n"
        "  echo host-group >> " + out + "\n"
        " #endif\n"
        " #if_username !" + host.user + "\n"
        "  echo stranger >> " + out + "\n"
        " #endif\n"
        " #if_username " + host.server + "/" + upper(host.user) + "\n"
        "  echo named >> " + out + "\n"
        " #endif\n"
        " #exit\n" +
        section("if_member STAFF.SALES", "Sales staff");
    const std::string file = box.write("identity.mnu", script(body)).string();
    Terminal& t = run_corva({file}, {}, client_configuration(server.uri()));
    ASSERT_TRUE(t.wait_for_text("Leave"));
    const bool dir = directory_build();
    EXPECT_EQ(t.contains("Sales staff"), dir);

    // Between loading and choosing, alice leaves STAFF: the option asks again.
    ASSERT_TRUE(server.modify("dn: cn=alice,ou=SALES,o=CORP\nchangetype: modify\n"
                              "delete: groupMembership\ngroupMembership: cn=STAFF,ou=SALES,o=CORP\n"));
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_code(), 2);  // the commands ran, then the option's #exit
    EXPECT_EQ(box.read(out), std::optional<std::string>("other\nhost-group\nnamed\n"));
}

TEST_P(IdentityMenus, LogoutEndsTheDirectoryLoginOnly) {
    const std::string out = (box.work() / "out.txt").string();
    const std::string body =
        "Log out\n"
        " #logout\n"
        " #if_member STAFF.SALES\n"
        "  echo staff >> " + out + "\n"
        " #else\n"
        "  echo not-staff >> " + out + "\n"
        " #endif\n"
        " #if_username " + host.user + "\n"
        "  echo named >> " + out + "\n"
        " #endif\n"
        " #exit\n" +
        section("if_member STAFF.SALES", "Sales staff");
    const std::string file = box.write("identity.mnu", script(body)).string();
    Terminal& t = run_corva({file}, {}, client_configuration(server.uri()));
    ASSERT_TRUE(t.wait_for_text("Leave"));
    EXPECT_EQ(t.contains("Sales staff"), directory_build());
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_code(), 2);
    EXPECT_TRUE(t.error_output().empty()) << t.error_output();
    // The directory no longer knows who this is; the host still does.
    EXPECT_EQ(box.read(out), std::optional<std::string>("not-staff\nnamed\n"));
}

// A user who can write files in their home or working directory plants LDAP client
// configurations pointing at a directory of their own, where they are in ADMINS. The site's
// configuration is the system file, bound over /etc/ldap/ldap.conf in a private mount
// namespace of the program alone. Only the site's files and the environment count.
TEST_P(IdentityMenus, GroupsComeOnlyFromTheSitesConfiguration) {
    int status = -1;
    command_output("unshare --mount --propagation private sh -c "
                   "'mount --bind /etc/ldap/ldap.conf /etc/ldap/ldap.conf' 2>/dev/null",
                   &status);
    if (status != 0)
        GTEST_SKIP() << "no private mount namespace to put the site's configuration in";
    support::LdapServer planted;
    ASSERT_TRUE(planted.start()) << "slapd did not start in " << planted.dir();
    // There alice is in ADMINS and no longer in STAFF.SALES.
    ASSERT_TRUE(planted.modify("dn: cn=alice,ou=SALES,o=CORP\nchangetype: modify\n"
                               "replace: groupMembership\ngroupMembership: cn=ADMINS,o=CORP\n"));
    const std::string site = (box.root() / "site-ldap.conf").string();
    std::ofstream(site) << "URI " << server.uri() << "\nBASE " << support::LDAP_TEST_BASE << "\n";
    const std::string users = "URI " + planted.uri() + "\nBASE " + support::LDAP_TEST_BASE + "\n";
    for (const auto& name : {box.home() / "ldaprc", box.home() / ".ldaprc", box.work() / "ldaprc",
                             box.work() / ".ldaprc", box.home() / "own.rc"})
        box.write(name, users);
    const std::string file = box.write("identity.mnu", script(section("if_member STAFF.SALES", "Sales staff") +
                                                              section("if_member ADMINS", "Administrators")))
                                 .string();

    const bool dir = directory_build();
    const struct {
        const char* what;
        std::map<std::string, std::string> env;
        bool site_answers;
        bool planted_answers;
    } cases[] = {
        {"planted files only", {}, dir, false},
        {"LDAPRC names one", {{"LDAPRC", "own.rc"}}, dir, false},
        {"LDAPCONF names one", {{"LDAPCONF", (box.home() / ".ldaprc").string()}}, false, dir},
        {"LDAPURI names its server", {{"LDAPURI", planted.uri()}}, false, dir},
        {"LDAPNOINIT: no configuration at all", {{"LDAPNOINIT", "1"}}, false, false},
    };
    for (const auto& c : cases) {
        Launch l;
        l.argv = {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                  "mount --bind \"$0\" /etc/ldap/ldap.conf && exec \"$@\"", site, program().string(), file};
        l.env_add = c.env;
        l.env_add["t"] = handoff_name();
        Terminal& t = launch(std::move(l), {});
        ASSERT_TRUE(t.wait_for_text("Leave")) << c.what << "\n" << t.screen_text() << t.error_output();
        EXPECT_EQ(t.contains("Sales staff "), c.site_answers) << c.what;
        EXPECT_EQ(t.contains("Administrators "), c.planted_answers) << c.what;
    }
}

E2E_FOR_BOTH_BUILDS(IdentityMenus);

}  // namespace
}  // namespace e2e
