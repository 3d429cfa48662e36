// The texts of the identity questions: splitting, the server-name rule, letter case, the
// bindery name reduction, dotted directory names and the "Who am I?" answer.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "netware/names.h"

namespace {

using netware::NameArgument;

// One row of the splitting table. The server_named flag is checked apart from the server text
// because "GUEST" and "/GUEST" both give an empty server, yet only the second one names a server.
struct SplitCase {
    const char* argument;
    bool server_named;
    const char* server;
    const char* name;
};

// Later slashes belong to the name, so "FS1/A/B" gives "FS1" and "A/B". Letter case is left as
// written here, and either half may come out empty.
TEST(SplitArgument, AtTheFirstSlash) {
    const SplitCase cases[] = {
        {"GUEST", false, "", "GUEST"},
        {"", false, "", ""},
        {"FS1/GUEST", true, "FS1", "GUEST"},
        {"fs1/guest", true, "fs1", "guest"},
        {"/GUEST", true, "", "GUEST"},
        {"FS1/A/B", true, "FS1", "A/B"},
        {"FS1/", true, "FS1", ""},
        {".CN=STAFF.O=CORP", false, "", ".CN=STAFF.O=CORP"},
    };
    for (const auto& c : cases) {
        const NameArgument split = netware::split_argument(c.argument);
        EXPECT_EQ(split.server_named, c.server_named) << c.argument;
        EXPECT_EQ(split.server, c.server) << c.argument;
        EXPECT_EQ(split.name, c.name) << c.argument;
    }
}

// Bytes outside ASCII pass through unchanged: in the third row only the t between them becomes T.
TEST(UpperCase, OnlyAsciiLetters) {
    const std::pair<std::string, std::string> cases[] = {
        {"fs1", "FS1"}, {"Web-01_x", "WEB-01_X"}, {"\xc3\xa9t\xe9", "\xc3\xa9T\xe9"}, {"", ""}};
    // The pair is bound by value because upper_case changes its argument in place and the table is
    // const.
    for (auto [in, out] : cases) {
        netware::upper_case(in);
        EXPECT_EQ(in, out);
    }
}

// Length counts as well: a trailing space or a missing last letter makes two names differ, while
// two empty names are the same.
TEST(SameName, AsciiLettersIgnoreCaseOtherBytesDoNot) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"SUPERVISOR", "supervisor", true},
        {"SUPERVISOR", "SuperVisor", true},
        {"jos\xc3\xa9", "JOS\xc3\xa9", true},
        {"jos\xc3\xa9", "JOS\xc3\x89", false},  // e acute against E acute: not ASCII
        {"ab", "ab ", false},
        {"ab", "a", false},
        {"a@", "A`", false},  // bit 5 alone does not make punctuation equal
        {"", "", true},
    };
    for (const auto& c : cases) EXPECT_EQ(netware::same_name(c.a, c.b), c.same) << c.a << " / " << c.b;
}

// The host name is cut at its first dot, so one that begins with a dot, like ".x", leaves an empty
// server name.
TEST(ServerNameOfHost, ShortNameInCapitals) {
    const std::pair<const char*, const char*> cases[] = {
        {"vm", "VM"}, {"fs1.example.com", "FS1"}, {"Web-01.lan", "WEB-01"}, {"", ""}, {".x", ""}};
    for (const auto& [host, server] : cases) EXPECT_EQ(netware::server_name_of_host(host), server) << host;
}

// One leading dot is dropped, the text ends at the next dot, and a type goes with the first equals
// sign. So "OU=A=B.C" becomes "OU=A=B" and then "A=B", while "..X" still starts with a dot after
// the first is dropped and gives an empty name. Letter case and slashes are kept.
TEST(ReduceToBinderyName, DirectoryNamesBecomeTheirLeafName) {
    const std::pair<const char*, const char*> cases[] = {
        {".CN=STAFF.OU=SALES.O=CORP", "STAFF"},
        {"CN=STAFF.OU=SALES", "STAFF"},
        {"STAFF.SALES", "STAFF"},
        {"STAFF", "STAFF"},
        {".STAFF", "STAFF"},
        {"cn=staff", "staff"},
        {"OU=A=B.C", "A=B"},
        {"CN=", ""},
        {"..X", ""},
        {"", ""},
        {"A/B.C", "A/B"},
    };
    for (const auto& [group, name] : cases) EXPECT_EQ(netware::reduce_to_bindery_name(group), name) << group;
}

struct DnCase {
    const char* name;
    const char* context;
    // Holds nullopt where the name cannot be resolved, which the comparison keeps distinct from an
    // empty name.
    std::optional<std::string> dn;
};

// Each trailing dot removes one leading component of the context: from "ou=SALES,o=CORP" one dot
// leaves "o=CORP", two leave nothing, and a third has nothing to remove, so the name fails. A
// comma that is quoted or escaped does not end a component. A leading dot leaves the context out,
// and the last of several untyped parts then becomes O instead of OU.
TEST(DottedNameToDn, ResolvedAgainstTheContext) {
    // The contexts are written with a small "o=" so that an expected value shows its source:
    // "O=CORP" was built from the name, "o=CORP" was appended from the context.
    const DnCase cases[] = {
        // absolute, typed and typeless
        {".CN=STAFF.OU=SALES.O=CORP", "o=CORP", "CN=STAFF,OU=SALES,O=CORP"},
        {".STAFF.SALES.CORP", "o=CORP", "CN=STAFF,OU=SALES,O=CORP"},
        {".STAFF", "o=CORP", "CN=STAFF"},
        // relative: leftmost CN, the rest OU, then the context
        {"STAFF.SALES", "o=CORP", "CN=STAFF,OU=SALES,o=CORP"},
        {"STAFF", "o=CORP", "CN=STAFF,o=CORP"},
        {"staff.sales", "o=CORP", "CN=staff,OU=sales,o=CORP"},
        {"CN=STAFF.OU=SALES", "o=CORP", "CN=STAFF,OU=SALES,o=CORP"},
        {"STAFF.OU=SALES", "o=CORP", "CN=STAFF,OU=SALES,o=CORP"},
        {"STAFF.SALES", "", "CN=STAFF,OU=SALES"},
        // trailing dots go up from the context
        {"ADMINS.", "ou=SALES,o=CORP", "CN=ADMINS,o=CORP"},
        {"ADMINS..", "ou=SALES,o=CORP", "CN=ADMINS"},
        {"ADMINS.", "ou=SALES, o=CORP", "CN=ADMINS,o=CORP"},
        {"ADMINS.", "ou=\"A,B\",o=CORP", "CN=ADMINS,o=CORP"},
        {"ADMINS.", "ou=A\\,B,o=CORP", "CN=ADMINS,o=CORP"},
        {"ADMINS...", "ou=SALES,o=CORP", std::nullopt},
        {"ADMINS.", "", std::nullopt},
        {".ADMINS.", "o=CORP", std::nullopt},
        // escapes and characters an LDAP name must escape
        {"A\\.B.SALES", "o=CORP", "CN=A.B,OU=SALES,o=CORP"},
        {"SMITH\\, JOHN", "o=CORP", "CN=SMITH\\, JOHN,o=CORP"},
        {"a<b>;c\"", "o=CORP", "CN=a\\<b\\>\\;c\\\",o=CORP"},
        {"#1", "o=CORP", "CN=\\#1,o=CORP"},
        {" X ", "o=CORP", "CN=\\ X\\ ,o=CORP"},
        {"CN=A\\=B", "o=CORP", "CN=A\\=B,o=CORP"},
        {"CN=A+UID=B.SALES", "o=CORP", "CN=A+UID=B,OU=SALES,o=CORP"},
        // an LDAP name is taken as written
        {"cn=STAFF,ou=SALES,o=CORP", "o=CORP", "cn=STAFF,ou=SALES,o=CORP"},
        // texts that name nothing
        {"", "o=CORP", std::nullopt},
        {".", "o=CORP", std::nullopt},
        {"A..B", "o=CORP", std::nullopt},
        {"=X", "o=CORP", std::nullopt},
        {"C N=X", "o=CORP", std::nullopt},
        {"CN=", "o=CORP", std::nullopt},
        {"A+B", "o=CORP", std::nullopt},
        {"A\\", "o=CORP", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(netware::dotted_name_to_dn(c.name, c.context), c.dn) << c.name << " in " << c.context;
}

// The "dn:" prefix is matched in any letter case and removed. An empty identity, with or without
// the prefix, is "[Public]"; another form such as "u:alice", or a text too short for the prefix,
// gives no name.
TEST(OwnNameFromAuthzid, DistinguishedNamesAndAnonymous) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"dn:cn=alice,ou=sales,o=corp", "cn=alice,ou=sales,o=corp"},
        {"DN:cn=x", "cn=x"},
        {"", "[Public]"},
        {"dn:", "[Public]"},
        {"u:alice", std::nullopt},
        {"d", std::nullopt},
    };
    for (const auto& [authzid, name] : cases) EXPECT_EQ(netware::own_name_from_authzid(authzid), name) << authzid;
}

// Asterisk, parentheses, backslash and the zero byte each become a backslash and two hex digits,
// so a name cannot act as a wildcard or close the filter around it. Other bytes, including UTF-8
// ones, stay as they are.
TEST(LdapFilterValue, ANameIsOnlyEverAValue) {
    // The names are std::string because one contains a zero byte: its explicit length of 8 keeps
    // the "byte" part, which a plain C string would lose after "nul".
    const std::pair<std::string, std::string> cases[] = {
        {"alice", "alice"},
        {"a*", "a\\2a"},
        {"*)(uid=*", "\\2a\\29\\28uid=\\2a"},
        {"back\\slash", "back\\5cslash"},
        {std::string("nul\0byte", 8), "nul\\00byte"},
        {"é", "é"},
        {"", ""},
    };
    for (const auto& [name, value] : cases) EXPECT_EQ(netware::ldap_filter_value(name), value) << name;
}

}  // namespace
