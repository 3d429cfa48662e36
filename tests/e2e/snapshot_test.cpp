// corvalis --snapshot, both builds, without a terminal: its picture equals, cell for cell and
// colour for colour, what the real program shows in the terminal emulator after the same keys
// (the ANSI rows fed to an emulator of their own), for scripts of every kind; an option that
// would hand off stops at the screen before it, with nothing written to t; the SVG is well
// formed (xmllint) and shows its rows as text when headless Chromium opens it; --user answers
// the conditions for another account of the host or of the test's directory, for the snapshot
// and for --check; the README's picture is what the program draws today; bad input is one
// line and exit code 2, and no file.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/netware_fixture.h"
#include "tests/e2e/batch_run.h"
#include "tests/e2e/program_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const char* const faketime_library = CORVALIS_FAKETIME_LIBRARY;

// The clock of both pictures: a snapshot's --time, the real program's faked time.
constexpr const char* snapshot_time = "2027-01-03T09:30";
constexpr const char* faked_time = "@2027-01-03 09:30:00";

std::string installed(const char* program) {
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
        if (::access((std::string(dir) + program).c_str(), X_OK) == 0) return dir + std::string(program);
    return {};
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What a user sees in a cell: the character and its colours. A blank shows its background
// only; the right half of a wide character nothing of its own (the emulator keeps there the
// colours of whatever stood in the cell before).
struct Seen {
    std::string text;
    int fg, bg;
    bool operator==(const Seen&) const = default;
};

Seen seen(const CellView& c) {
    if (c.text.empty()) return Seen{"", -1, -1};
    return Seen{c.text, c.text == " " ? -1 : c.fg, c.bg};
}

::testing::AssertionResult same_cells(const Terminal& snapshot, const Terminal& live) {
    for (int row = 0; row < live.rows(); ++row)
        for (int column = 0; column < live.columns(); ++column) {
            const Seen sa = seen(snapshot.cell(column, row)), sb = seen(live.cell(column, row));
            if (!(sa == sb))
                return ::testing::AssertionFailure()
                       << "cell " << column << "," << row << ": the snapshot shows \"" << sa.text << "\" "
                       << sa.fg << "/" << sa.bg << ", the terminal \"" << sb.text << "\" " << sb.fg << "/"
                       << sb.bg << "\nsnapshot: " << snapshot.row_text(row) << "\nterminal: " << live.row_text(row);
        }
    return ::testing::AssertionSuccess();
}

// The rows of a picture in ANSI colours as a terminal shows them: the line ends a terminal
// would make of them, without the last (which would scroll the screen).
void show_ansi(Terminal& t, std::string rows) {
    if (!rows.empty() && rows.back() == '\n') rows.pop_back();
    std::string bytes;
    for (char c : rows) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    t.feed(bytes);
}

// The keys of a --keys text as the terminal sends them: the names these tests use, and
// quoted text typed.
void press_keys(Terminal& t, std::string_view keys) {
    static const std::map<std::string, Key, std::less<>> names = {
        {"Enter", Key::Enter}, {"Esc", Key::Escape}, {"Up", Key::Up},   {"Down", Key::Down},
        {"Tab", Key::Tab},     {"F1", Key::F1},      {"F10", Key::F10}, {"Backspace", Key::Backspace}};
    std::istringstream in{std::string(keys)};
    for (std::string word; in >> word;) {
        if (word.front() == '"') {
            while (word.size() < 2 || word.back() != '"') {
                std::string more;
                if (!(in >> more)) break;
                word += " " + more;
            }
            t.type(word.substr(1, word.size() - 2));
        } else {
            t.press(names.at(word));
        }
        // Each key once the screen has answered the one before (a lone Esc needs its pause).
        t.settle();
    }
}

bool one_line(const std::string& text) {
    return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

class SnapshotTest : public ProgramTest {
protected:
    BatchResult snapshot(const std::vector<std::string>& args, std::map<std::string, std::string> env = {}) {
        Launch l;
        l.argv = {program().string(), "--snapshot"};
        l.argv.insert(l.argv.end(), args.begin(), args.end());
        l.env_add = std::move(env);
        return run_batch(l, box);
    }
    BatchResult check(const std::vector<std::string>& args) {
        Launch l;
        l.argv = {program().string(), "--check"};
        l.argv.insert(l.argv.end(), args.begin(), args.end());
        return run_batch(l, box);
    }
};

// Scripts of each kind, the keys that lead somewhere in them, and where the live terminal is
// known to be ready for the keys.
struct SameAsTerminal {
    const char* name;
    const char* script;  // empty: the example
    const char* word;    // the display word, or ""
    const char* keys;
    const char* ready;   // a text of the first screen
};

const char* const choice_script =
    "#shadow\n"
    "%Print,5,4\n"
    "Report\n"
    " #ask Q,Which printer?\n"
    " \"Ground floor\"=lp1\n"
    " \"Upstairs, no queue\"\n"
    " \"First floor\"=lp2\n"
    " lpr -P %Q% report.txt\n";

const char* const backdrop_script =
    "#backdrop file=@DIR@/backdrop.txt\n"
    "#backdrop color=0,2\n"
    "#header message=Backdrop\n"
    "%Main\n"
    "One\n"
    " echo one\n"
    "Two\n"
    " #display\n"
    " \"A box on the backdrop.\"\n";

// Wide characters over two cells, combining marks with their letters.
const char* const wide_script =
    "#header message=Menü für alle\n"
    "%菜单,4,5\n"
    "中文的选项\n"
    " echo zh\n"
    "Cafe\xcc\x81 au lait\n"
    " #ask DRINK,Welches Getränk?\n"
    " echo %DRINK%\n";

const SameAsTerminal same_as_terminal[] = {
    {"ExampleFirstScreen", "", "", "", "Main Menu"},
    {"SubMenu", "", "", "Down Down Enter", "Main Menu"},
    {"AskBoxWithTypedText", "", "", "Down Down Down Enter \"Bob Smith\"", "Main Menu"},
    {"HelpDisplayBox", "", "", "F1", "Main Menu"},
    {"ExitQuestion", "", "", "Esc", "Main Menu"},
    {"ChoiceList", choice_script, "", "Enter Down", "Print"},
    {"BackdropFile", backdrop_script, "", "Down Enter", "Backdrop"},
    {"Monochrome", "", "mono", "Down Down Enter Down", "Main Menu"},
    {"WideCharactersAndMarks", wide_script, "", "Down Enter \"茶 é\"", "alle"},
};

TEST_P(SnapshotTest, CellsAndColoursAsTheProgramShowsThemAfterTheSameKeys) {
    if (!*faketime_library || !fs::exists(faketime_library)) GTEST_SKIP() << "libfaketime is not installed";
    box.write("backdrop.txt", "Corvalis backdrop\n  second line, indented\n\tafter a tab\n");
    for (const SameAsTerminal& c : same_as_terminal) {
        SCOPED_TRACE(c.name);
        std::string script = example_script().string();
        if (*c.script) {
            std::string text = c.script;
            if (const size_t at = text.find("@DIR@"); at != std::string::npos) text.replace(at, 5, box.work().string());
            script = box.write("menu.mnu", text).string();
        }
        std::vector<std::string> args = {script};
        if (*c.word) args.push_back(c.word);

        // The real program, its clock at the snapshot's minute.
        Launch l;
        l.argv = {program().string()};
        l.argv.insert(l.argv.end(), args.begin(), args.end());
        l.env_add = {{"t", handoff_name()},
                     {"LD_PRELOAD", faketime_library},
                     {"FAKETIME", faked_time},
                     {"FAKETIME_DONT_FAKE_MONOTONIC", "1"}};
        Terminal& live = launch(l, Size{});
        ASSERT_TRUE(live.wait_for_text(c.ready));
        live.settle();
        press_keys(live, c.keys);

        std::vector<std::string> snapshot_args = {"--format", "ansi", "--time", snapshot_time, "--keys", c.keys};
        snapshot_args.insert(snapshot_args.end(), args.begin(), args.end());
        const BatchResult shot = snapshot(snapshot_args);
        ASSERT_EQ(shot.code(), 0) << shot.err;
        EXPECT_EQ(shot.err, "");
        Terminal picture(80, 25);
        show_ansi(picture, shot.out);
        EXPECT_TRUE(same_cells(picture, live));
        EXPECT_FALSE(box.exists(handoff_name()));
    }
}

TEST_P(SnapshotTest, AHandOffStopsAtTheScreenBeforeItAndNothingIsWrittenToT) {
    const std::string t = handoff_name();
    // "Show the date": its commands would go to corva.
    const BatchResult shot =
        snapshot({"--format", "text", "--keys", "Enter Down", example_script().string()}, {{"t", t}});
    EXPECT_EQ(shot.code(), 0);
    EXPECT_TRUE(one_line(shot.err)) << shot.err;
    EXPECT_NE(shot.err.find("hands its commands to corva here"), std::string::npos) << shot.err;
    EXPECT_NE(shot.err.find("1 key after it not typed"), std::string::npos) << shot.err;
    EXPECT_NE(shot.out.find("Show the date"), std::string::npos) << shot.out;
    EXPECT_FALSE(fs::exists(t));
    EXPECT_FALSE(fs::exists(fs::path(t).replace_extension("BAT")));
    EXPECT_TRUE(box.leftovers().empty());

    // Leaving the menu ends it there too, and says so: the question has closed, the menu stands.
    const BatchResult left = snapshot({"--format", "text", "--keys", "Esc Enter", example_script().string()});
    EXPECT_EQ(left.code(), 0);
    EXPECT_TRUE(one_line(left.err)) << left.err;
    EXPECT_NE(left.err.find("the menu ends here"), std::string::npos) << left.err;
    EXPECT_EQ(left.out.find("Exit Menu?"), std::string::npos) << left.out;
    EXPECT_NE(left.out.find("Main Menu"), std::string::npos) << left.out;
}

TEST_P(SnapshotTest, TheSameRequestGivesTheSameBytesInEveryFormat) {
    for (const char* format : {"svg", "html", "text", "ansi"}) {
        SCOPED_TRACE(format);
        const std::vector<std::string> args = {"--format", format, "--time", snapshot_time, "--keys",
                                               "Down Down Enter", example_script().string()};
        const BatchResult first = snapshot(args), second = snapshot(args);
        ASSERT_EQ(first.code(), 0) << first.err;
        EXPECT_EQ(first.out, second.out);
        EXPECT_NE(first.out.find("Who is here"), std::string::npos);
    }
    // --output: the same bytes in a file, with the mode of any new file.
    const fs::path file = box.work() / "menu.svg";
    const BatchResult written =
        snapshot({"--time", snapshot_time, "--output", file.string(), example_script().string()});
    ASSERT_EQ(written.code(), 0) << written.err;
    EXPECT_EQ(written.out, "");
    EXPECT_EQ(read_file(file), snapshot({"--time", snapshot_time, example_script().string()}).out);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// Bad input: one line on standard error, exit code 2, nothing on standard output and no file.
struct BadRequest {
    const char* name;
    std::vector<std::string> args;  // before the script
    const char* says;
};

TEST_P(SnapshotTest, BadInputIsOneLineAndCodeTwoAndNoFile) {
    const BadRequest cases[] = {
        {"unknown key name", {"--keys", "Down Dwon Enter"}, "unknown key name Dwon"},
        {"unclosed text", {"--keys", "\"Bob"}, "no closing quote"},
        {"size too small", {"--size", "20x8"}, "too small: the first menu needs 19x14"},
        {"size beyond the fields", {"--size", "300x20"}, "--size 300x20"},
        {"unknown user", {"--user", "no-such-user-of-corvalis"}, "no-such-user-of-corvalis"},
        {"unknown format", {"--format", "png"}, "the formats are"},
        {"a day that does not exist", {"--time", "2027-02-30T10:00"}, "--time"},
        {"unknown option", {"--colour"}, "unknown option --colour"},
    };
    const fs::path file = box.work() / "never.svg";
    for (const BadRequest& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--output", file.string(), example_script().string()});
        const BatchResult r = snapshot(args, {{"LDAPNOINIT", "1"}});
        EXPECT_EQ(r.code(), 2);
        EXPECT_TRUE(one_line(r.err)) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(file));
    }
    EXPECT_TRUE(box.leftovers().empty());
    for (const auto& entry : fs::directory_iterator(box.work())) ADD_FAILURE() << "left: " << entry.path();

    // A script that has an error: its report, code 1, no picture.
    const std::string broken = box.write("broken.mnu", "%Main\nOne\n #space\n#palette 300\n").string();
    const BatchResult r = snapshot({broken});
    EXPECT_EQ(r.code(), 1);
    EXPECT_NE(r.err.find("broken.mnu:4: "), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_P(SnapshotTest, TheSvgIsWellFormedAndChromiumShowsItsRowsAsText) {
    const std::vector<std::string> request = {"--time", snapshot_time, "--keys", "Down Down Down Enter \"Ann & <Bob>\"",
                                              example_script().string()};
    std::vector<std::string> svg_args = {"--output", (box.work() / "menu.svg").string()};
    svg_args.insert(svg_args.end(), request.begin(), request.end());
    ASSERT_EQ(snapshot(svg_args).code(), 0);
    std::vector<std::string> text_args = {"--format", "text"};
    text_args.insert(text_args.end(), request.begin(), request.end());
    const BatchResult text = snapshot(text_args);
    ASSERT_EQ(text.code(), 0);
    ASSERT_NE(text.out.find("Ann & <Bob>"), std::string::npos) << text.out;

    const std::string xmllint = installed("xmllint");
    if (xmllint.empty()) GTEST_SKIP() << "xmllint is not installed (libxml2-utils; sh tools/test.sh installs it as root)";
    Launch lint;
    lint.argv = {xmllint, "--noout", (box.work() / "menu.svg").string()};
    const BatchResult linted = run_batch(lint, box);
    EXPECT_EQ(linted.code(), 0) << linted.out << linted.err;
    EXPECT_EQ(linted.err, "");

    const std::string chromium = installed("chromium");
    if (chromium.empty()) GTEST_SKIP() << "chromium is not installed (sh tools/test.sh installs it as root)";
    // A page that opens the picture as a browser does and writes out what it lays out: each
    // row's text, and whether every character stands in its cell.
    box.write("page.html",
              "<!DOCTYPE html><html><body><pre id=\"rows\">not loaded</pre>\n"
              "<object id=\"picture\" type=\"image/svg+xml\" data=\"menu.svg\"></object>\n"
              "<script>\n"
              "document.getElementById('picture').addEventListener('load', function () {\n"
              "  const svg = this.contentDocument, out = [];\n"
              "  if (!svg || svg.documentElement.localName !== 'svg') {\n"
              "    document.getElementById('rows').textContent = 'no picture'; return; }\n"
              "  let placed = true;\n"
              "  for (const t of svg.querySelectorAll('text')) {\n"
              "    out.push(t.textContent);\n"
              "    for (let i = 0; i < t.getNumberOfChars(); ++i)\n"
              "      if (Math.round(t.getStartPositionOfChar(i).x) !== i * 10) placed = false;\n"
              "  }\n"
              "  out.push(placed ? 'every character in its cell' : 'characters out of place');\n"
              "  document.getElementById('rows').textContent = out.join('\\n');\n"
              "});\n"
              "</script></body></html>\n");
    Launch l;
    l.argv = {chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
              "--disable-background-networking", "--disable-component-update", "--disable-sync",
              "--user-data-dir=" + (box.root() / "chromium").string(), "--allow-file-access-from-files",
              "--dump-dom", "file://" + (box.work() / "page.html").string()};
    if (::geteuid() == 0) l.argv.insert(l.argv.begin() + 1, "--no-sandbox");
    const BatchResult page = run_batch(l, box, Millis{120000});
    ASSERT_EQ(page.code(), 0) << page.err;
    const size_t open = page.out.find("<pre id=\"rows\">"), close = page.out.find("</pre>");
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos) << page.out;
    std::string shown = page.out.substr(open + 15, close - open - 15);
    // The page's own text comes back with its markup characters escaped.
    for (const auto& [escaped, plain] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
        for (size_t at; (at = shown.find(escaped)) != std::string::npos;) shown.replace(at, std::string(escaped).size(), plain);
    std::istringstream rows(shown), expected(text.out);
    std::string row, want;
    int n = 0;
    while (std::getline(expected, want)) {
        ASSERT_TRUE(std::getline(rows, row)) << "row " << n << " missing:\n" << shown;
        row.erase(row.find_last_not_of(' ') + 1);
        EXPECT_EQ(row, want) << "row " << n;
        ++n;
    }
    EXPECT_EQ(n, 25);
    ASSERT_TRUE(std::getline(rows, row));
    EXPECT_EQ(row, "every character in its cell");
}

TEST_P(SnapshotTest, TheReadmePictureIsWhatTheProgramDrawsToday) {
    const fs::path picture = fs::path(CORVALIS_SOURCE_DIR) / "examples" / "example.svg";
    ASSERT_TRUE(fs::exists(picture));
    // As the README says it is made.
    const BatchResult drawn = snapshot({"--time", snapshot_time, example_script().string()}, {{"USER", "alice"}});
    ASSERT_EQ(drawn.code(), 0) << drawn.err;
    EXPECT_TRUE(drawn.out == read_file(picture))
        << "examples/example.svg is not what the program draws; make it again with\n"
           "  USER=alice build/corvalis --snapshot --time 2027-01-03T09:30 --output examples/example.svg "
           "examples/example.mnu";
    const std::string readme = read_file(fs::path(CORVALIS_SOURCE_DIR) / "README.md");
    EXPECT_LT(readme.find("examples/example.svg"), readme.find("\n## ")) << "the README does not open with it";
}

// --user against the host's accounts (the directory-services build with no directory): root
// is in the group root, nobody is not; both at load time and in an option's commands.
TEST_P(SnapshotTest, AsAnotherUserOfTheHost) {
    if (!::getpwnam("nobody") || !::getpwnam("root")) GTEST_SKIP() << "no accounts root and nobody";
    const std::string script = box.write("users.mnu",
                                         "%Users\n"
                                         "#if_member root\n"
                                         "Staff only\n"
                                         " %Staff\n"
                                         "#endif\n"
                                         "Who am I\n"
                                         " #if_username root\n"
                                         " #display\n"
                                         " \"You are root.\"\n"
                                         " #else\n"
                                         " #display\n"
                                         " \"You are someone else.\"\n"
                                         " #endif\n"
                                         "%Staff\n"
                                         "Ledger\n"
                                         " ledger\n")
                                   .string();
    const std::map<std::string, std::string> no_directory = {{"LDAPNOINIT", "1"}};
    struct Row {
        const char* user;
        bool staff;
        const char* answer;
    };
    for (const Row& row : {Row{"root", true, "You are root."}, Row{"nobody", false, "You are someone else."}}) {
        SCOPED_TRACE(row.user);
        const BatchResult menu = snapshot({"--format", "text", "--user", row.user, script}, no_directory);
        ASSERT_EQ(menu.code(), 0) << menu.err;
        EXPECT_EQ(menu.out.find("Staff only") != std::string::npos, row.staff) << menu.out;
        const std::string keys = row.staff ? "Down Enter" : "Enter";
        const BatchResult r = snapshot({"--format", "text", "--user", row.user, "--keys", keys, script}, no_directory);
        ASSERT_EQ(r.code(), 0) << r.err;
        EXPECT_NE(r.out.find(row.answer), std::string::npos) << r.out;

        // The check loads the script for the user too: the Staff menu is opened only where
        // the user can see the line that opens it.
        Launch l;
        l.argv = {program().string(), "--check", "--user", row.user, script};
        l.env_add = no_directory;
        const BatchResult checked = run_batch(l, box);
        EXPECT_EQ(checked.code(), 0) << checked.err;
        EXPECT_EQ(checked.err.find("nothing opens menu \"Staff\"") != std::string::npos, !row.staff) << checked.err;
    }
    const BatchResult unknown = check({"--user", "no-such-user-of-corvalis", script});
    EXPECT_EQ(unknown.code(), 1);
    EXPECT_TRUE(one_line(unknown.err)) << unknown.err;
}

E2E_FOR_BOTH_BUILDS(SnapshotTest);

// --user in the directory-services build against the test's slapd, where root is alice, a
// member of STAFF.SALES: alice sees the staff section. The directory lets a user read only
// its own memberships, so bob cannot be asked about (a clear error); where it lets every user
// read them, bob is answered for: an administrator, not staff.
class SnapshotDirectoryUsers : public SnapshotTest {
protected:
    void SetUp() override {
        if (::getuid() != 0) GTEST_SKIP() << "the test directory knows root as alice";
    }
    std::map<std::string, std::string> client(const support::LdapServer& server) const {
        const std::string conf = (box.root() / "ldap.conf").string();
        std::ofstream(conf) << "URI " << server.uri() << "\nBASE " << support::LDAP_TEST_BASE << "\n";
        return {{"LDAPCONF", conf}};
    }
    std::string script() const {
        return box.write("directory.mnu",
                         "%Directory\n"
                         "#if_member STAFF.SALES\n"
                         "Sales staff\n"
                         " echo staff\n"
                         "#endif\n"
                         "#if_member .CN=ADMINS.O=CORP\n"
                         "Administrators\n"
                         " echo admins\n"
                         "#endif\n"
                         "Leave\n"
                         " #exit\n")
            .string();
    }
    support::LdapServer server;
};

TEST_P(SnapshotDirectoryUsers, WhereTheDirectoryLetsTheCallerAsk) {
    ASSERT_TRUE(server.start()) << "slapd did not start in " << server.dir();
    const auto env = client(server);
    const BatchResult alice = snapshot({"--format", "text", "--user", "alice", script()}, env);
    ASSERT_EQ(alice.code(), 0) << alice.err;
    EXPECT_NE(alice.out.find("Sales staff"), std::string::npos) << alice.out;
    EXPECT_EQ(alice.out.find("Administrators"), std::string::npos) << alice.out;

    const BatchResult bob = snapshot({"--format", "text", "--user", "bob", script()}, env);
    EXPECT_EQ(bob.code(), 2);
    EXPECT_TRUE(one_line(bob.err)) << bob.err;
    EXPECT_NE(bob.err.find("does not let cn=alice,ou=sales,o=corp read the group memberships of cn=bob"),
              std::string::npos)
        << bob.err;
    EXPECT_EQ(bob.out, "");

    const BatchResult carol = snapshot({"--format", "text", "--user", "carol*", script()}, env);
    EXPECT_EQ(carol.code(), 2);
    EXPECT_NE(carol.err.find("has no entry for carol*"), std::string::npos) << carol.err;

    ASSERT_TRUE(server.restart("", "readable"));
    const BatchResult readable = snapshot({"--format", "text", "--user", "bob", script()}, env);
    ASSERT_EQ(readable.code(), 0) << readable.err;
    EXPECT_EQ(readable.out.find("Sales staff"), std::string::npos) << readable.out;
    EXPECT_NE(readable.out.find("Administrators"), std::string::npos) << readable.out;
}

INSTANTIATE_TEST_SUITE_P(Builds, SnapshotDirectoryUsers, ::testing::Values("directory"), build_label);

}  // namespace
}  // namespace e2e
