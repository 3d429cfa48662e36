// The deployments the README documents, tried against the real programs as a new site
// would: a kiosk account whose shell is corva behind an sshd of the test's own (one account
// under the README's Match block, one without it), the README's su and setsid lines, a
// terminal type this host does not know, and a read-only image. The README's text is what
// runs: its sshd block and its command lines are read out of it, with the programs laid
// over /usr/bin, and the script and the accounts over /etc, in private mount namespaces: no
// account is added to the machine, nothing under its /etc changes, its sshd is not touched.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pwd.h>

#include <fcntl.h>

#include <fstream>
#include <sstream>

#include "tests/e2e/batch_run.h"
#include "tests/e2e/program_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const fs::path source_dir = CORVALIS_SOURCE_DIR;

// The exit code of the mount scripts where this kernel gives no private mounts.
constexpr int kNoMounts = 99;

std::vector<std::string> lines_of(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string text_of(const fs::path& file) {
    std::string text;
    for (const std::string& line : lines_of(file)) text += line + "\n";
    return text;
}

// The README's indented block that begins with the line `first`, without the block's indent.
std::vector<std::string> readme_block(const std::string& first) {
    const auto lines = lines_of(source_dir / "README.md");
    std::vector<std::string> block;
    for (size_t i = 0; i < lines.size() && block.empty(); ++i) {
        if (lines[i] != "    " + first) continue;
        block.push_back(first);
        for (size_t j = i + 1; j < lines.size() && lines[j].starts_with("        "); ++j)
            block.push_back(lines[j].substr(4));
    }
    return block;
}

// The README's indented command line that begins with `start`.
std::string readme_line(const std::string& start) {
    for (const std::string& line : lines_of(source_dir / "README.md"))
        if (line.starts_with("    " + start)) return line.substr(4);
    return {};
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

int run(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The script of a private mount namespace: the test's /usr/bin (corva and corvalis) and
// /etc (the site's script, the accounts) laid over the system's, and with "run" first a /run of its own
// (sshd's privilege separation directory); then the command.
const char* const lay_over = R"(
if [ "$1" = run ]; then
    shift
    mount -t tmpfs -o mode=755 tmpfs /run && mkdir -m 755 /run/sshd || exit 99
fi
root=$1
shift
mount -t overlay overlay -o "lowerdir=$root/usr/bin:/usr/bin" /usr/bin || exit 99
mount -t overlay overlay -o "lowerdir=$root/etc:/etc" /etc || exit 99
exec "$@"
)";

// The site's script: an option that writes a file in the user's home and says where the
// hand-off file was.
const char* const site_menu =
    "#notime\n"
    "%Main,2,4\n"
    "Write\n"
    " echo \"$t\" > \"$HOME/written.txt\"\n";

// An account of the test's own, in the passwd file laid over /etc.
struct Account {
    std::string name;
    uid_t uid = 0;
    fs::path home;
};

class DeploymentTest : public ProgramTest {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root for private mount namespaces";
        fs::permissions(box.root(), fs::perms(0755));
        // Installed as the README installs it.
        const fs::path bin = box.root() / "usr/bin";
        fs::create_directories(bin);
        for (const char* program : {"corva", "corvalis"}) {
            fs::copy_file(build_dir(GetParam()) / program, bin / program);
            fs::permissions(bin / program, fs::perms(0755));
        }
        box.write(box.root() / "etc/corvalis/menu.mnu", site_menu);
        // Accounts with numbers the machine does not use; their files are the test's.
        uid_t uid = 60100;
        while (::getpwuid(uid) || ::getpwuid(uid + 1) || ::getpwuid(uid + 2)) uid += 3;
        kiosk = {"kiosk", uid, box.root() / "kiosk"};
        plain = {"plain", uid + 1, box.root() / "plain"};
        session_tmp = box.root() / "session-tmp";
        fs::create_directories(session_tmp);
        fs::permissions(session_tmp, fs::perms(01777));
        // As useradd --shell /usr/bin/corva would add them, beside the machine's own
        // accounts (no password: su from root and sshd's keys need none).
        std::string passwd = text_of("/etc/passwd");
        std::string shadow;
        for (const Account* a : {&kiosk, &plain}) {
            fs::create_directories(a->home);
            passwd += a->name + ":x:" + std::to_string(a->uid) + ":" + std::to_string(kiosk.uid) +
                      "::" + a->home.string() + ":/usr/bin/corva\n";
            shadow += a->name + ":*:19000:0:99999:7:::\n";
        }
        const fs::path etc = box.root() / "etc";
        box.write(etc / "passwd", passwd);
        box.write(etc / "group", text_of("/etc/group") + "kiosk:x:" +
                                     std::to_string(kiosk.uid) + ":\n");
        box.write(etc / "shadow", "root:*:19000:0:99999:7:::\n" + shadow);
        fs::permissions(etc / "shadow", fs::perms(0600));
    }

    // Gives the account's home to it (after the test has put its files there).
    void own_home(const Account& a) const {
        ASSERT_EQ(run("chown -R " + std::to_string(a.uid) + ":" + std::to_string(kiosk.uid) + " " +
                      quoted(a.home.string())), 0);
    }

    // The command in a private mount namespace with the test's /usr/bin and /etc.
    std::vector<std::string> laid_over(const std::vector<std::string>& command, bool own_run = false) const {
        std::vector<std::string> argv = {"/usr/bin/unshare", "--mount", "/bin/sh", "-c", lay_over, "lay-over"};
        if (own_run) argv.push_back("run");
        argv.push_back(box.root().string());
        argv.insert(argv.end(), command.begin(), command.end());
        return argv;
    }

    Account kiosk, plain;
    fs::path session_tmp;  // TMPDIR of the accounts' sessions
};

// A line of the README run as a user types it, in a shell that then says how it ended and
// reads a line: the terminal afterwards is in its normal mode.
std::string then_read(const std::string& line) {
    return line + "; echo \"ended $?\"; read -r line; echo \"read: $line\"";
}

// ---------------------------------------------------------------------------- sshd

// An sshd of the test's own on the loopback: its own host key, port, configuration and
// accounts; started by the test and stopped with it.
class OwnSshd {
public:
    ~OwnSshd() { stop(); }
    // Starts sshd with the configuration (its port and host key are added); false with
    // the reason in `why` when it does not listen.
    bool start(const std::vector<std::string>& argv, const Sandbox& box,
               const std::string& configuration, std::string* why);
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    int port() const { return port_; }
    std::string log() const {
        std::ifstream in(log_);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    fs::path log_;
};

// A port nothing listens on now; sshd is started again on another should it be taken
// meanwhile.
int free_port() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

bool OwnSshd::start(const std::vector<std::string>& argv, const Sandbox& box,
                    const std::string& configuration, std::string* why) {
    const fs::path dir = box.root() / "sshd";
    fs::create_directories(dir);
    if (!fs::exists(dir / "host_key") &&
        run("ssh-keygen -q -t ed25519 -N '' -f " + quoted((dir / "host_key").string())) != 0) {
        *why = "ssh-keygen failed";
        return false;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = free_port();
        const fs::path config = dir / "sshd_config";
        box.write(config, "Port " + std::to_string(port_) +
                              "\nListenAddress 127.0.0.1\nHostKey " + (dir / "host_key").string() +
                              "\nPidFile none\n" + configuration);
        log_ = dir / ("log." + std::to_string(attempt));
        Launch l;
        l.argv = argv;
        l.argv.insert(l.argv.end(), {"/usr/sbin/sshd", "-D", "-e", "-f", config.string()});
        const Exec exec(l, box);
        const int out = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            const int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, STDIN_FILENO);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
            ::execve(exec.argv[0], exec.argv.data(), exec.envp.data());
            ::_exit(127);
        }
        ::close(out);
        const auto until = Clock::now() + default_timeout;
        while (Clock::now() < until) {
            if (log().find("Server listening on 127.0.0.1 port") != std::string::npos) return true;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                if (WIFEXITED(status) && WEXITSTATUS(status) == kNoMounts) {
                    *why = "no private mounts here";
                    return false;
                }
                break;  // the port was taken: another
            }
            ::usleep(20000);
        }
        stop();
    }
    *why = "sshd does not listen: " + log();
    return false;
}

class SshDeploymentTest : public DeploymentTest {
protected:
    void SetUp() override {
        DeploymentTest::SetUp();
        if (IsSkipped()) return;
        if (!fs::exists("/usr/sbin/sshd")) GTEST_SKIP() << "openssh-server is not installed";
        // The client's key, which both accounts take.
        key = box.root() / "client_key";
        ASSERT_EQ(run("ssh-keygen -q -t ed25519 -N '' -f " + quoted(key.string())), 0);
        for (const Account* a : {&kiosk, &plain}) {
            fs::create_directories(a->home / ".ssh");
            fs::copy_file(key.string() + ".pub", a->home / ".ssh/authorized_keys");
            fs::permissions(a->home / ".ssh", fs::perms(0700));
            box.write(a->home / "secret.txt", "not to be taken\n");
            own_home(*a);
        }
        // The test's own part of the configuration, then the README's block as it stands.
        std::string configuration = "UsePAM no\n"
                                    "SetEnv LANG=C.UTF-8 TMPDIR=" + session_tmp.string() + "\n"
                                    "Subsystem sftp /usr/lib/openssh/sftp-server\n";
        const auto block = readme_block("Match User kiosk");
        ASSERT_GT(block.size(), 1u) << "no Match block in the README";
        for (const std::string& line : block) configuration += line + "\n";
        std::string why;
        if (!sshd.start(laid_over({}, true), box, configuration, &why)) {
            if (why == "no private mounts here") GTEST_SKIP() << why;
            FAIL() << why;
        }
    }
    void TearDown() override {
        if (HasFailure()) std::cerr << "---- sshd\n" << sshd.log();
        ProgramTest::TearDown();
    }

    // The client's options: the test's key, no configuration or known hosts of the machine.
    std::vector<std::string> client(const char* program, const char* port_option) const {
        return {std::string("/usr/bin/") + program, "-F", "/dev/null", "-i", key.string(),
                "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=no",
                "-o", "UserKnownHostsFile=/dev/null", "-o", "LogLevel=ERROR",
                port_option, std::to_string(sshd.port())};
    }
    static std::string at(const Account& a) { return a.name + "@127.0.0.1"; }
    bool nothing_left() const { return fs::is_empty(session_tmp); }

    fs::path key;
    OwnSshd sshd;
};

// ssh -t: the menu, with and without the README's block and whatever command the client
// asks for; the option runs, leaving ends the session, and the command never runs.
TEST_P(SshDeploymentTest, WithATerminalTheMenuComesUpAndNothingElseRuns) {
    for (const Account* a : {&kiosk, &plain}) {
        for (const std::string command : {"", "touch \"$HOME/canary\"; sh"}) {
            SCOPED_TRACE(a->name + " " + (command.empty() ? "ssh -t" : "ssh -t with a command"));
            fs::remove(a->home / "written.txt");
            Launch l;
            l.argv = client("ssh", "-p");
            l.argv.insert(l.argv.end(), {"-t", at(*a)});
            if (!command.empty()) l.argv.push_back(command);
            Terminal& t = launch(std::move(l), {});
            ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Write"); }));
            t.press(Key::Enter);
            ASSERT_TRUE(t.wait_until([&] { return box.exists(a->home / "written.txt"); }));
            EXPECT_EQ(box.read(a->home / "written.txt")->rfind(session_tmp.string() + "/corva.", 0), 0u);
            ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Write"); }));
            ASSERT_TRUE(leave_through_exit_question(t));
            ASSERT_TRUE(t.wait_exit());
            EXPECT_EQ(t.exit_code(), 1);
            EXPECT_FALSE(box.exists(a->home / "canary"));
            EXPECT_TRUE(nothing_left());
        }
    }
}

// Without a terminal: no shell, no command, no file moved either way; the one-line report
// and the session's end.
TEST_P(SshDeploymentTest, WithoutATerminalNothingRunsAndNoFileMoves) {
    const fs::path here = box.work();
    box.write(here / "upload.txt", "sent\n");
    box.write(here / "batch", "put " + (here / "upload.txt").string() + "\nget secret.txt " +
                                  (here / "got-by-sftp.txt").string() + "\n");
    for (const Account* a : {&kiosk, &plain}) {
        const struct {
            const char* name;
            std::vector<std::string> argv;
            bool report;  // the one line reaches the client
        } cases[] = {
            {"ssh host command", [&] {
                 auto v = client("ssh", "-p");
                 v.insert(v.end(), {at(*a), "touch \"$HOME/canary\"; sh"});
                 return v;
             }(), true},
            {"ssh -T", [&] {
                 auto v = client("ssh", "-p");
                 v.insert(v.end(), {"-T", at(*a)});
                 return v;
             }(), true},
            {"scp up", [&] {
                 auto v = client("scp", "-P");
                 v.insert(v.end(), {(here / "upload.txt").string(), at(*a) + ":"});
                 return v;
             }(), false},
            {"scp -O up", [&] {
                 auto v = client("scp", "-P");
                 v.insert(v.end(), {"-O", (here / "upload.txt").string(), at(*a) + ":"});
                 return v;
             }(), false},
            {"scp down", [&] {
                 auto v = client("scp", "-P");
                 v.insert(v.end(), {at(*a) + ":secret.txt", (here / "got-by-scp.txt").string()});
                 return v;
             }(), false},
            {"sftp", [&] {
                 auto v = client("sftp", "-P");
                 v.insert(v.end(), {"-b", (here / "batch").string(), at(*a)});
                 return v;
             }(), false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(a->name + " " + c.name);
            Launch l;
            l.argv = c.argv;
            const BatchResult r = run_batch(l, box);
            EXPECT_NE(r.code(), 0);
            if (c.report) {
                EXPECT_NE(r.err.find("Corvalis needs a terminal"), std::string::npos) << r.err;
            }
            EXPECT_FALSE(box.exists(a->home / "canary"));
            EXPECT_FALSE(box.exists(a->home / "upload.txt"));
            EXPECT_FALSE(box.exists(here / "got-by-scp.txt"));
            EXPECT_FALSE(box.exists(here / "got-by-sftp.txt"));
            EXPECT_TRUE(nothing_left());
        }
    }
}

E2E_FOR_BOTH_BUILDS(SshDeploymentTest);

// The manual shows the same block and lines as the README.
TEST(DeploymentText, TheManualShowsTheReadmesBlockAndLines) {
    const auto manual = lines_of(source_dir / "man/corvalis.1");
    const auto block = readme_block("Match User kiosk");
    ASSERT_GT(block.size(), 1u);
    auto at = std::find(manual.begin(), manual.end(), block.front());
    ASSERT_NE(at, manual.end()) << block.front();
    for (const std::string& line : block) {
        ASSERT_NE(at, manual.end());
        EXPECT_EQ(*at++, line);
    }
    for (const char* start : {"su -s /bin/sh kiosk -c ", "setsid -w "}) {
        const std::string line = readme_line(start);
        ASSERT_FALSE(line.empty()) << start;
        EXPECT_NE(std::find(manual.begin(), manual.end(), line), manual.end()) << line;
    }
}

// ---------------------------------------------------------------------------- su, setsid

class NoControllingTerminalTest : public DeploymentTest {
protected:
    // The controlling terminal (its device number, 0 for none) of the corvalis whose
    // TMPDIR is this test's, as /proc tells; -1 when there is none.
    int controlling_terminal_of_menu() const {
        const std::string mark = "TMPDIR=" + session_tmp.string();
        for (const auto& entry : fs::directory_iterator("/proc")) {
            std::ifstream comm(entry.path() / "comm");
            std::string name;
            if (!std::getline(comm, name) || name != "corvalis") continue;
            std::ifstream environ(entry.path() / "environ");
            std::string variable;
            bool ours = false;
            while (std::getline(environ, variable, '\0')) ours = ours || variable == mark;
            if (!ours) continue;
            // Field 7 of stat, after the name in parentheses.
            std::ifstream stat(entry.path() / "stat");
            std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            std::istringstream fields(all.substr(all.rfind(')') + 2));
            std::string state;
            int parent = 0, group = 0, session = 0, tty = -1;
            fields >> state >> parent >> group >> session >> tty;
            return tty;
        }
        return -1;
    }

    // The README's line in a private namespace with the test's accounts (su asks the
    // system's own PAM stack, which lets root in).
    Terminal& start_line(const std::string& start) {
        const std::string line = readme_line(start);
        EXPECT_FALSE(line.empty()) << start;
        Launch l;
        l.argv = laid_over({"/bin/sh", "-c", then_read(line)});
        l.env_add["TMPDIR"] = session_tmp.string();
        return launch(std::move(l), {});
    }
};

// su -c and setsid start the menu in a session without a controlling terminal: it draws on
// the terminal it was given, the option runs, leaving gives the terminal back in its normal
// mode; a hang-up ends it with nothing left behind.
TEST_P(NoControllingTerminalTest, SuAndSetsidDrawOnTheTerminalTheyWereGiven) {
    const struct {
        const char* start;
        fs::path home;  // where the option writes
    } cases[] = {
        {"su -s /bin/sh kiosk -c ", kiosk.home},
        {"setsid -w ", box.home()},
    };
    own_home(kiosk);
    for (const auto& c : cases) {
        for (const bool hang_up : {false, true}) {
            SCOPED_TRACE(std::string(c.start) + (hang_up ? " and a hang-up" : ""));
            fs::remove(c.home / "written.txt");
            Terminal& t = start_line(c.start);
            ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Write") || !t.running(); }));
            if (!t.running() && t.exit_code() == kNoMounts) GTEST_SKIP() << "no private mounts here";
            ASSERT_TRUE(t.running()) << t.error_output();
            EXPECT_EQ(controlling_terminal_of_menu(), 0) << "the menu has a controlling terminal";
            if (hang_up) {
                ASSERT_FALSE(fs::is_empty(session_tmp));
                t.hang_up();
                // corva ends once corvalis has, and takes its directory with it.
                EXPECT_TRUE(t.wait_until([&] { return fs::is_empty(session_tmp); }));
                continue;
            }
            t.press(Key::Enter);
            ASSERT_TRUE(t.wait_until([&] { return box.exists(c.home / "written.txt"); }));
            ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Write"); }));
            ASSERT_TRUE(leave_through_exit_question(t));
            ASSERT_TRUE(t.wait_for_output("ended 1"));
            EXPECT_TRUE(t.cooked());
            EXPECT_FALSE(t.alternate_screen());
            EXPECT_TRUE(t.cursor_visible());
            const size_t before = t.transcript().size();
            t.type("typed\r");
            EXPECT_TRUE(t.wait_for_output("read: typed", before));
            EXPECT_TRUE(fs::is_empty(session_tmp));
        }
    }
}

E2E_FOR_BOTH_BUILDS(NoControllingTerminalTest);

// ---------------------------------------------------------------------------- terminal types

class TerminalTypeTest : public ProgramTest {};

// Kitty, foot and WezTerm name types Debian's base terminfo lacks: the menu, its sub-menu
// and the shadow are drawn cell for cell as under xterm-256color, when the terminal answers.
TEST_P(TerminalTypeTest, TypesThisHostLacksAreDrawnAsXtermIs) {
    const std::string script = box.write("menu.mnu",
                                         "#notime\n#shadow\n%Main Menu,255,255,0\nFirst\n true\n"
                                         "Second\n %Sub\n%Sub\nThird\n true\n")
                                   .string();
    const auto drawn = [&](const std::string& type, std::unique_ptr<Terminal>& t) {
        Launch l;
        l.argv = {"/bin/sh", corva().string(), script};
        l.env_add = {{"TERM", type}};
        t = std::make_unique<Terminal>(80, 25);
        t->start(l, box);
        return t->wait_until([&] { return highlighted(*t, "First"); });
    };
    std::unique_ptr<Terminal> xterm;
    ASSERT_TRUE(drawn("xterm-256color", xterm));
    xterm->settle();
    xterm->press(Key::Down);
    xterm->press(Key::Enter);
    ASSERT_TRUE(xterm->wait_until([&] { return highlighted(*xterm, "Third"); }));
    xterm->settle();
    for (const char* type : {"xterm-kitty", "foot", "wezterm", "corvalis-no-such-type"}) {
        SCOPED_TRACE(type);
        if (run(std::string("infocmp ") + type) == 0)
            std::cout << "[   NOTE   ] " << type << " is known here: drawn by its own description\n";
        std::unique_ptr<Terminal> t;
        ASSERT_TRUE(drawn(type, t)) << t->screen_text() << t->error_output();
        t->settle();
        t->press(Key::Down);
        t->press(Key::Enter);
        ASSERT_TRUE(t->wait_until([&] { return highlighted(*t, "Third"); }));
        t->settle();
        EXPECT_TRUE(same_picture(*t, *xterm));
        t->press(Key::Escape);
        ASSERT_TRUE(t->wait_until([&] { return highlighted(*t, "Second"); }));
        ASSERT_TRUE(leave_through_exit_question(*t));
        ASSERT_TRUE(t->wait_exit());
        EXPECT_TRUE(clean_terminal(*t));
        EXPECT_EQ(box.leftovers().size(), 1u) << "the reference's directory, and no other";
    }
}

// TERM=dumb, and an unknown type on a terminal that never answers, end with the one line.
TEST_P(TerminalTypeTest, DumbAndSilentTerminalsEndWithTheOneLine) {
    const std::string script = box.write("menu.mnu", "#notime\n%Main\nFirst\n true\n").string();
    const struct {
        const char* type;
        bool answers;
    } cases[] = {{"dumb", true}, {"xterm-kitty", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Launch l;
        l.argv = {"/bin/sh", corva().string(), script};
        l.env_add = {{"TERM", c.type}};
        Terminal t(80, 25);
        t.answer_queries(c.answers);
        t.start(l, box);
        ASSERT_TRUE(t.wait_exit());
        EXPECT_EQ(t.exit_code(), 1);
        EXPECT_EQ(t.error_output(),
                  std::string("Corvalis cannot use the terminal type \"") + c.type + "\".\n");
        EXPECT_TRUE(box.leftovers().empty());
    }
}

E2E_FOR_BOTH_BUILDS(TerminalTypeTest);

// ---------------------------------------------------------------------------- read-only image

class ReadOnlyImageTest : public ProgramTest {};

// A read-only root: TMPDIR read-only or missing, XDG_RUNTIME_DIR given or not. The private
// directory goes to the first place that can be written; where none can, one line names
// them all.
TEST_P(ReadOnlyImageTest, ThePrivateDirectoryGoesWhereItCanBeWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private mount namespace";
    const fs::path read_only = box.root() / "read-only", runtime = box.root() / "runtime",
                   runtime_read_only = box.root() / "runtime-read-only", missing = box.root() / "missing";
    for (const fs::path& d : {read_only, runtime, runtime_read_only}) fs::create_directories(d);
    const std::string script = box.write("menu.mnu", site_menu).string();
    // Root writes wherever the modes say no: read-only mounts, and /tmp too in the last case.
    const char* mounts = R"(
mount -t tmpfs -o ro tmpfs "$1" && mount -t tmpfs -o ro tmpfs "$2" || exit 99
if [ "$3" = all ]; then
    mount --bind /tmp /tmp && mount -o remount,bind,ro /tmp || exit 99
fi
shift 3
exec "$@"
)";
    const struct {
        const char* name;
        fs::path tmpdir;    // empty: not set
        fs::path runtime;   // likewise
        bool all_read_only;
        std::string place;  // where the hand-off file was; empty: corva ends at once
    } cases[] = {
        {"read_only_tmpdir", read_only, runtime, false, runtime.string()},
        {"read_only_tmpdir_alone", read_only, {}, false, "/tmp"},
        {"missing_tmpdir", missing, runtime, false, runtime.string()},
        {"runtime_without_tmpdir", {}, runtime, false, runtime.string()},
        {"nowhere", read_only, runtime_read_only, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(box.home() / "written.txt");
        Launch l;
        l.argv = {"/usr/bin/unshare", "--mount", "/bin/sh", "-c", mounts, "mounts", read_only.string(),
                  runtime_read_only.string(), c.all_read_only ? "all" : "some", "/bin/sh",
                  corva().string(), script};
        if (c.tmpdir.empty()) l.env_remove.push_back("TMPDIR");
        else l.env_add["TMPDIR"] = c.tmpdir.string();
        if (!c.runtime.empty()) l.env_add["XDG_RUNTIME_DIR"] = c.runtime.string();
        Terminal& t = launch(std::move(l), {});
        if (c.place.empty()) {
            ASSERT_TRUE(t.wait_exit());
            if (t.exit_code() == kNoMounts) GTEST_SKIP() << "no private mounts here";
            EXPECT_EQ(t.exit_code(), 1);
            EXPECT_EQ(t.error_output(), "corva: cannot make a private directory in " + read_only.string() +
                                            ", " + runtime_read_only.string() + ", /tmp\n");
            continue;
        }
        ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Write") || !t.running(); }));
        if (!t.running() && t.exit_code() == kNoMounts) GTEST_SKIP() << "no private mounts here";
        t.press(Key::Enter);
        ASSERT_TRUE(t.wait_until([&] { return box.exists(box.home() / "written.txt"); }));
        EXPECT_EQ(box.read(box.home() / "written.txt")->rfind(c.place + "/corva.", 0), 0u)
            << *box.read(box.home() / "written.txt");
        ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Write"); }));
        ASSERT_TRUE(leave_through_exit_question(t));
        ASSERT_TRUE(t.wait_exit());
        EXPECT_EQ(t.exit_code(), 1);
        EXPECT_TRUE(fs::is_empty(runtime));
    }
}

E2E_FOR_BOTH_BUILDS(ReadOnlyImageTest);

}  // namespace
}  // namespace e2e
