// The LDAP client configuration the directory-services build reads itself: the lines of a
// file, the files it will and will not read, and the order of the system file, LDAPCONF's
// file and the environment. Pure: no directory is asked here.
#ifdef CORVALIS_DIRECTORY_SERVICES

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "netware/directory_client.h"

namespace {

namespace fs = std::filesystem;

// What a test compares: keyword, text, number.
struct Seen {
    // Text settings leave the number out of their braces, so a case without one also expects the
    // parser to report 0.
    std::string keyword;
    std::string text;
    int number = 0;
    bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints readable
// settings instead of raw bytes.
void PrintTo(const Seen& s, std::ostream* out) { *out << s.keyword << " '" << s.text << "' " << s.number; }

// Flattens the parser's results for comparison: the keyword is reached through a pointer, so its
// name is copied out and compared as text.
std::vector<Seen> seen(const std::vector<netware::ClientSetting>& settings) {
    std::vector<Seen> out;
    for (const auto& s : settings) out.push_back({std::string(s.keyword->name), s.text, s.number});
    return out;
}

class ClientConfiguration : public ::testing::Test {
protected:
    // Clears the LDAP variables that could leak into a result, so each test sets just the ones it
    // needs. The skip comes before anything is saved or created.
    void SetUp() override {
        if (netware::client_keywords().empty()) GTEST_SKIP() << "built without libldap";
        char pattern[] = "/tmp/corvalis-ldapconf-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // The test process's own client configuration is put back afterwards.
        for (const char* name : {"LDAPNOINIT", "LDAPCONF", "LDAPRC", "LDAPURI", "LDAPBASE", "LDAPHOST",
                                 "LDAPPORT", "LDAPSIZELIMIT", "LDAPTLS_CERT", "LDAPTLS_REQCERT", "HOME"}) {
            const char* value = std::getenv(name);
            // nullopt keeps a variable that was unset apart from one that was empty, so TearDown
            // unsets the first and restores the second.
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            // HOME is saved because a test changes it, but it stays set until then.
            if (std::string(name) != "HOME") unsetenv(name);
        }
    }
    // GoogleTest also calls this after SetUp has skipped or failed, when there may be nothing
    // saved and no directory; hence the check for an empty path.
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    // The temporary stream is closed at the end of its statement, so the file is complete on disk
    // before its path is returned.
    std::string write(const std::string& name, const std::string& text) const {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    fs::path dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(ClientConfiguration, LinesOfAFile) {
    const std::string long_base = "o=" + std::string(5000, 'x');
    // Each row pairs a file's text with the settings expected from it, in file order. Lines that
    // give no setting are simply absent, and repeated keywords are all kept, so REFERRALS Yes then
    // off gives 1 and then 0. An unknown word for a switch still gives a setting with 0
    // (SASL_NOCANON maybe), while an unknown word for DEREF drops the line. A protocol version is
    // major times 256 plus minor: 3.3 gives 0x303. The row with a NUL passes an explicit length,
    // since construction from the bare literal would stop at the NUL.
    const struct {
        const char* what;
        std::string text;
        std::vector<Seen> settings;
    } cases[] = {
        {"keyword and value", "URI ldapi://%2Frun%2Fldapi\nBASE o=CORP\n",
         {{"URI", "ldapi://%2Frun%2Fldapi"}, {"BASE", "o=CORP"}}},
        {"any case, blanks, CR LF", "  uri\t ldap://a ldap://b  \r\nBase\to=CORP\r\n",
         {{"URI", "ldap://a ldap://b"}, {"BASE", "o=CORP"}}},
        {"the value is the rest of the line", "BASE ou=IT staff,o=\"Example, Inc\" # not a comment\n",
         {{"BASE", "ou=IT staff,o=\"Example, Inc\" # not a comment"}}},
        {"comments, blank lines, no value", "# URI ldap://c\n\n   \nURI\nURI   \n  # BASE o=X\n", {}},
        {"the last line needs no line feed", "BASE o=CORP", {{"BASE", "o=CORP"}}},
        {"unknown keywords", "URIS ldap://a\nBINDDN cn=x\nSASL_AUTHZID dn:x\n", {}},
        {"user-only keywords", "TLS_CERT /home/u/cert\nTLS_KEY /home/u/key\n", {}},
        {"a NUL byte spoils its line only", std::string("URI ldap://a\0ldap://b\nBASE o=CORP\n", 33),
         {{"BASE", "o=CORP"}}},
        {"a long line stays one line", "BASE " + long_base + " URI ldap://evil\n",
         {{"BASE", long_base + " URI ldap://evil"}}},
        {"numbers", "SIZELIMIT 12\nSIZELIMIT -1\nSIZELIMIT 12abc\nSIZELIMIT 99999999999\nTIMELIMIT 0\n",
         {{"SIZELIMIT", "12", 12}, {"TIMELIMIT", "0", 0}}},
        {"seconds are more than none", "TIMEOUT 0\nNETWORK_TIMEOUT 5\nTIMEOUT x\n",
         {{"NETWORK_TIMEOUT", "5", 5}}},
        {"switches", "REFERRALS Yes\nREFERRALS off\nSASL_NOCANON maybe\nSASL_NOCANON true\n",
         {{"REFERRALS", "Yes", 1}, {"REFERRALS", "off", 0}, {"SASL_NOCANON", "maybe", 0},
          {"SASL_NOCANON", "true", 1}}},
        {"keyword values", "DEREF Always\nDEREF sometimes\nTLS_REQCERT allow\nTLS_REQCERT demand\n"
                           "TLS_CRLCHECK peer\nSASL_CBINDING tls-endpoint\nTLS_REQSAN lots\n",
         // libldap's numbers: LDAP_DEREF_ALWAYS, LDAP_OPT_X_TLS_ALLOW and _DEMAND,
         // LDAP_OPT_X_TLS_CRL_PEER, LDAP_OPT_X_SASL_CBINDING_TLS_ENDPOINT
         {{"DEREF", "Always", 3}, {"TLS_REQCERT", "allow", 3}, {"TLS_REQCERT", "demand", 2},
          {"TLS_CRLCHECK", "peer", 1}, {"SASL_CBINDING", "tls-endpoint", 2}}},
        {"protocol versions", "TLS_PROTOCOL_MIN 3.3\nTLS_PROTOCOL_MAX 3\nTLS_PROTOCOL_MIN 3.x\nTLS_PROTOCOL_MIN .3\n",
         {{"TLS_PROTOCOL_MIN", "3.3", 0x303}, {"TLS_PROTOCOL_MAX", "3", 0x300}}},
    };
    // The expectation is not fatal, so one run reports every failing row, each by its description.
    for (const auto& c : cases) EXPECT_EQ(seen(netware::parse_client_configuration(c.text)), c.settings) << c.what;
}

TEST_F(ClientConfiguration, OnlyRegularFilesAreRead) {
    const std::string text = "URI ldap://a\nBASE o=CORP\n";
    EXPECT_EQ(netware::read_client_configuration_file(write("ldap.conf", text).c_str()), text);
    EXPECT_EQ(netware::read_client_configuration_file((dir / "missing").c_str()), "");
    EXPECT_EQ(netware::read_client_configuration_file(""), "");
    EXPECT_EQ(netware::read_client_configuration_file(nullptr), "");
    EXPECT_EQ(netware::read_client_configuration_file(dir.c_str()), "");
    // Neither waits for a writer nor reads without end.
    const std::string fifo = (dir / "fifo").string();
    // Nothing opens this FIFO for writing, so a plain blocking open for reading would hang the
    // test rather than fail it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(netware::read_client_configuration_file(fifo.c_str()), "");
    EXPECT_EQ(netware::read_client_configuration_file("/dev/zero"), "");
}

TEST_F(ClientConfiguration, AFileBeyondTheLimitIsCutAfterAWholeLine) {
    const size_t limit = netware::CLIENT_CONFIGURATION_LIMIT;
    const std::string first = "BASE o=CORP\n";
    // The line that crosses the limit would otherwise be read cut short.
    const std::string crossing = "URI ldap://" + std::string(limit, 'a') + "\n";
    // The first line is 12 bytes and the second is longer than the limit by itself, so the cut
    // falls inside the second and goes back to the line feed that ends the first.
    EXPECT_EQ(netware::read_client_configuration_file(write("long.conf", first + crossing).c_str()), first);
    // No line ends within the limit here, so there is no whole line to keep.
    EXPECT_EQ(netware::read_client_configuration_file(write("one.conf", std::string(limit + 10, '#')).c_str()), "");
    // The limit is inclusive: a file of exactly that many bytes, its line feed counted, comes back
    // whole.
    const std::string exact = std::string(limit - 1, '#') + "\n";
    EXPECT_EQ(netware::read_client_configuration_file(write("exact.conf", exact).c_str()), exact);
}

// Sources are appended, not merged: both BASE settings stay in the list, the system file's before
// the environment's, so whoever applies them in order ends with the later one.
TEST_F(ClientConfiguration, TheSystemFileThenLdapconfThenTheEnvironment) {
    // PORT gives no setting of its own in the expected list; it shows up only in the hosts named
    // after it, even those in another file.
    const std::string system = write("system.conf", "URI ldap://system\nBASE o=SYSTEM\nPORT 3890\n");
    // The hosts cover each form: a bare name and a bracketed address take the earlier port, those
    // with a port keep theirs, and an unbracketed ::1 is left as it is.
    setenv("LDAPCONF", write("named.conf", "URI ldap://named\nHOST a b:1 [::1] [::1]:5 ::1\n").c_str(), 1);
    setenv("LDAPBASE", "o=ENV", 1);
    setenv("LDAPTLS_CERT", "/home/u/cert", 1);  // user-only, from the user's environment
    // Not a number, so no SIZELIMIT is expected from the environment, just as from a file.
    setenv("LDAPSIZELIMIT", "lots", 1);
    // Files the user can write: never read, whatever their name.
    setenv("HOME", dir.c_str(), 1);
    setenv("LDAPRC", "own.rc", 1);
    for (const char* name : {"ldaprc", ".ldaprc", "own.rc", ".own.rc"}) write(name, "URI ldap://planted\n");
    const std::vector<Seen> expected = {
        {"URI", "ldap://system"},
        {"BASE", "o=SYSTEM"},
        {"URI", "ldap://named"},
        {"HOST", "a:3890 b:1 [::1]:3890 [::1]:5 ::1"},  // the earlier PORT where a host has none
        {"BASE", "o=ENV"},
        {"TLS_CERT", "/home/u/cert"},
    };
    EXPECT_EQ(seen(netware::client_configuration(system.c_str())), expected);

    // Without LDAPCONF the system file and the environment remain.
    unsetenv("LDAPCONF");
    unsetenv("LDAPTLS_CERT");
    // The environment's port takes the place of the system file's 3890 for the environment's host,
    // giving env:636. The same result with the system file missing shows that the port needs no
    // file.
    setenv("LDAPPORT", "636", 1);
    setenv("LDAPHOST", "env", 1);
    EXPECT_EQ(seen(netware::client_configuration(system.c_str())),
              (std::vector<Seen>{{"URI", "ldap://system"}, {"BASE", "o=SYSTEM"}, {"BASE", "o=ENV"},
                                 {"HOST", "env:636"}}));
    EXPECT_EQ(seen(netware::client_configuration((dir / "missing").c_str())),
              (std::vector<Seen>{{"BASE", "o=ENV"}, {"HOST", "env:636"}}));

    // LDAPNOINIT: no configuration at all.
    setenv("LDAPNOINIT", "", 1);
    // LDAPBASE, LDAPHOST and LDAPPORT are still set here, so an empty list shows that the
    // environment is ignored along with the files.
    EXPECT_TRUE(netware::client_configuration(system.c_str()).empty());
}

}  // namespace

#endif
