// Test helpers for the identity questions: running a shell command and reading its output,
// a throw-away OpenLDAP server (the fixture in tests/netware/ldap-test, run as an ordinary
// process on an ldapi:// socket in a temporary directory), the client configuration pointed
// at it through the environment, and running this test program again as another user.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace support {

// Standard output of a shell command, without its last line feed.
inline std::string command_output(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    const int rc = pclose(pipe);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

inline std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

inline std::string shell_word(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

inline std::string ldap_fixture_dir() {
    return std::string(CORVALIS_SOURCE_DIR) + "/tests/netware/ldap-test";
}

// The directory's base, which the group texts of the tests are relative to.
inline constexpr const char* LDAP_TEST_BASE = "o=CORP";

// A slapd of our own. The scratch directory is short (a socket path must fit in 108 bytes)
// and searchable by every user, so that a test run as another uid reaches the socket.
class LdapServer {
public:
    LdapServer() {
        char pattern[] = "/tmp/corvalis-ldap-XXXXXX";
        if (mkdtemp(pattern)) dir_ = pattern;
        if (!dir_.empty()) chmod(dir_.c_str(), 0755);
    }
    ~LdapServer() {
        stop();
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }
    LdapServer(const LdapServer&) = delete;
    LdapServer& operator=(const LdapServer&) = delete;

    // Loads the fixture's data (plus the extra LDIF text) afresh and starts the server; a
    // variant ("memberof") is another configuration and data of the fixture.
    bool start(const std::string& extra_ldif = "", const std::string& variant = "") {
        if (dir_.empty()) return false;
        std::string command = "LDAP_TEST_VARIANT=" + shell_word(variant) + " " +
                              shell_word(ldap_fixture_dir() + "/start") + " " + shell_word(dir_);
        if (!extra_ldif.empty()) {
            const std::string file = dir_ + "/extra.ldif";
            std::ofstream(file) << extra_ldif;
            command += " " + shell_word(file);
        }
        int status = 0;
        uri_ = command_output(command + " 2>>" + shell_word(dir_ + "/start.err"), &status);
        running_ = status == 0 && uri_.rfind("ldapi://", 0) == 0;
        return running_;
    }
    void stop() {
        if (!running_) return;
        command_output(shell_word(ldap_fixture_dir() + "/stop") + " " + shell_word(dir_));
        running_ = false;
    }
    bool restart(const std::string& extra_ldif = "", const std::string& variant = "") {
        stop();
        return start(extra_ldif, variant);
    }

    // The client configuration the program reads: a file named by LDAPCONF, with nothing of
    // the user's environment in the way. Set before the first session is made: the
    // configuration is read once per process.
    void configure_client() const {
        const std::string conf = dir_ + "/ldap.conf";
        std::ofstream(conf) << "URI " << uri_ << "\nBASE " << LDAP_TEST_BASE << "\n";
        chmod(conf.c_str(), 0644);
        for (const char* name : {"LDAPURI", "LDAPBASE", "LDAPHOST", "LDAPPORT", "LDAPSASL_MECH",
                                 "LDAPBINDDN", "LDAPNOINIT", "LDAPSASL_AUTHZID"})
            unsetenv(name);
        setenv("LDAPCONF", conf.c_str(), 1);
    }

    // ldapmodify as the directory's administrator; true when it succeeded.
    bool modify(const std::string& ldif) const {
        const std::string file = dir_ + "/modify.ldif";
        std::ofstream(file) << ldif;
        int status = 0;
        command_output("LDAPNOINIT=1 ldapmodify -x -D cn=admin,o=CORP -w secret -H " + shell_word(uri_) +
                           " -f " + shell_word(file) + " >/dev/null 2>&1",
                       &status);
        return status == 0;
    }

    const std::string& uri() const { return uri_; }
    const std::string& dir() const { return dir_; }
    bool running() const { return running_; }

private:
    std::string dir_;
    std::string uri_;
    bool running_ = false;
};

// One server for the whole test process, started on first use: libldap takes its
// configuration only once per process.
inline LdapServer& shared_ldap_server() {
    static LdapServer server;
    static const bool started = [] {
        const bool ok = server.start();
        if (ok) server.configure_client();
        return ok;
    }();
    (void)started;
    return server;
}

// This test program run again as another user, with only `test_filter`; its standard output.
inline std::string run_as_user(unsigned uid, unsigned gid, const std::string& test_filter,
                               const std::vector<std::pair<std::string, std::string>>& env,
                               int* status = nullptr) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string command;
    for (const auto& [name, value] : env) command += name + "=" + shell_word(value) + " ";
    command += "setpriv --reuid=" + std::to_string(uid) + " --regid=" + std::to_string(gid) +
               " --clear-groups " + shell_word(self) + " --gtest_filter=" + shell_word(test_filter) +
               " 2>&1";
    return command_output(command, status);
}

}  // namespace support
