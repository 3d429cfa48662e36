// The options that need no terminal, run as a validation step runs them (no terminal,
// standard input from /dev/null): --help, --version, corva --help, and --check with its
// errors and warnings.
#include <sys/stat.h>

#include <filesystem>

#include "tests/e2e/batch_run.h"
#include "tests/e2e/program_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Starts the build under test through run_batch and compares its exit code, standard output and
// standard error, in the loader and warning tests as whole strings, so an extra line fails as
// surely as a missing one. run() and check() work in the fixture's own box. The tables of cases
// build their Launch by hand instead, because each case gets a fresh Sandbox that holds nothing
// but its own files. Scripts are named by relative names there, which is why the expected messages
// begin with a bare "m.mnu".
class NoTerminalTest : public ProgramTest {
protected:
    // The program comes first in argv and the arguments follow in the order given, all in the
    // fixture's box, so files written by a test stay visible to its later runs.
    BatchResult run(const std::vector<std::string>& args) {
        Launch l;
        l.argv.push_back(program().string());
        l.argv.insert(l.argv.end(), args.begin(), args.end());
        return run_batch(l, box);
    }
    // "--check" goes in front of whatever is passed, so a caller puts "--strict" before the script
    // name and a display word after it.
    BatchResult check(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"--check"};
        all.insert(all.end(), args.begin(), args.end());
        return run(all);
    }
    // The test parameter is the build's name; a value other than "directory" is treated as the
    // bindery build in the expectations.
    bool directory_build() const { return GetParam() == "directory"; }
};

// Each run must leave standard error empty as well as exit with 0, so a complaint about the absent
// terminal would show up here.
TEST_P(NoTerminalTest, HelpAndVersionNeedNoTerminal) {
    const BatchResult help = run({"--help"});
    EXPECT_EQ(help.code(), 0);
    EXPECT_EQ(help.err, "");
    // rfind with position 0 can match at the very start and nowhere else, so this is a test for a
    // prefix; text before the usage line fails it.
    EXPECT_EQ(help.out.rfind("Usage: corvalis SCRIPT [mono|color]\n", 0), 0u) << help.out;
    // The parts may stand anywhere and in any order. The blanks around "t" and the digits are part
    // of the search, so a letter or digit inside some other word does not satisfy it.
    for (const char* part : {"--check [--strict] [--user NAME] SCRIPT", "--snapshot [--size 80x25]",
                             "mono", "color", "  t ", "TERM", "LANG", "  0  ", "  1  ", "  2  ",
                             "  3  ", "corvalis.mnu(5)", "--hash-password", "Shift-Tab"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    // Only the directory-services build reads the LDAP client settings.
    EXPECT_EQ(help.out.find("LDAPURI") != std::string::npos, directory_build());

    const BatchResult version = run({"--version"});
    EXPECT_EQ(version.code(), 0);
    EXPECT_EQ(version.err, "");
    // The whole output is compared, line end included, so a change of version number or build name
    // has to be made here too.
    EXPECT_EQ(version.out, directory_build() ? "corvalis 1.78 (directory-services build)\n"
                                             : "corvalis 1.78 (bindery build)\n");

    // corva is handed to /bin/sh as a script, so run(), which puts program() first, cannot start
    // it.
    Launch l;
    l.argv = {"/bin/sh", corva().string(), "--help"};
    const BatchResult corva_help = run_batch(l, box);
    EXPECT_EQ(corva_help.code(), 0);
    EXPECT_EQ(corva_help.out.rfind("Usage: corva [SCRIPT [mono|color]]\n", 0), 0u) << corva_help.out;
    EXPECT_TRUE(box.leftovers().empty()) << "corva --help made its directory";

    // Without a terminal a start still fails as it always did, naming no option.
    const BatchResult start = run({box.write("m.mnu", "%M\nA\n echo\n").string()});
    // code() gives -1 for a process ended by a signal, so the 1 also shows that the start gave up
    // by itself and was not killed at the timeout. The wording on standard error is left open
    // here.
    EXPECT_EQ(start.code(), 1);
    EXPECT_EQ(start.out, "");
}

// Every error of the loader, in the one-line form, with exit code 1 and nothing else said.
TEST_P(NoTerminalTest, ErrorsAreOneLineNamingFileAndLine) {
    // One row: the files to write, the single line expected, and words to add to the command line.
    // An empty file list means the script does not exist at all.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // name and bytes
        // Kept without its line end; the comparison in the loop adds one.
        const char* report;
        // The default lets rows leave this out; the row with the wrong display word is the one
        // that fills it.
        std::vector<std::string> extra = {};  // after the script name
    };
    std::string twenty_keys = "%M\nA\n echo\n";
    for (int k = 0; k < 20; ++k) twenty_keys += "#key " + std::to_string(65 + k) + "\n echo\n";
    std::string fifty_one_lines = "#language\n";
    for (int k = 0; k < 51; ++k) fifty_one_lines += " text\n";
    // Lines count from 1 within the file that holds the faulty line: a failing include inside
    // inner.mnu is reported as inner.mnu:3, not at the "#include" of m.mnu. Errors about the
    // script as a whole, such as a missing file or no menu at all, carry the file name without a
    // line, and the wrong display word carries the program's name.
    const Case cases[] = {
        {"a 20th #key", {{"m.mnu", twenty_keys}}, "m.mnu:42: Memory allocation error."},
        {"a missing include", {{"m.mnu", "%M\nA\n echo\n#include gone\n"}},
         "m.mnu:4: Unable to open file. (gone)"},
        {"an include that fails inside an included file",
         {{"m.mnu", "%M\nA\n echo\n#include inner\n"}, {"inner.mnu", "; inner\nB\n#include gone\n"}},
         "inner.mnu:3: Unable to open file. (gone)"},
        {"an unknown directive", {{"m.mnu", "%M\nA\n echo\n#bogus\n"}}, "m.mnu:4: Syntax Error."},
        {"a saver without its word", {{"m.mnu", "#saver msg=x\n"}}, "m.mnu:1: Syntax Error."},
        {"'!' without '='", {{"m.mnu", "#if A!B\n"}}, "m.mnu:1: Syntax Error."},
        {"a number above 255", {{"m.mnu", "%M,300\n"}}, "m.mnu:1: Illegal or Missing Value."},
        {"F11", {{"m.mnu", "#f11=X\n"}}, "m.mnu:1: Illegal or Missing Value."},
        {"an empty saver text", {{"m.mnu", "#saver message\n"}}, "m.mnu:1: Illegal or Missing Value."},
        {"a 51st language line", {{"m.mnu", fifty_one_lines}}, "m.mnu:52: Illegal or Missing Value."},
        {"an include without a name", {{"m.mnu", "#include\n"}},
         "m.mnu:1: Illegal or Missing Value."},
        {"an item before any heading", {{"m.mnu", "; x\nItem\n"}},
         "m.mnu:2: Unexpected menu structure."},
        {"a command right after a heading", {{"m.mnu", "%M\n echo\n"}},
         "m.mnu:2: Unexpected menu structure."},
        {"a script that includes itself", {{"m.mnu", "%M\nA\n echo\n#include m.mnu\n"}},
         "m.mnu:4: Unable to open file."},
        {"a missing script", {}, "m.mnu: Unable to open file."},
        {"no menu at all", {{"m.mnu", "; nothing\n"}},
         "m.mnu: Unable to display menu script. (no menu: a heading line begins with %)"},
        {"a first menu with nothing to choose", {{"m.mnu", "%M\nA divider\n"}},
         "m.mnu:1: Unable to display menu script. (The menu has no choosable options.)"},
        {"a wrong display word", {{"m.mnu", "%M\nA\n echo\n"}}, "corvalis: Bad command line parameter",
         {"blue"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new sandbox for each row keeps the files of one from reaching the next. The missing
        // script depends on this: an m.mnu left by an earlier row would be found and loaded.
        const Sandbox local;
        for (const auto& [name, bytes] : c.files) local.write(name, bytes);
        Launch l;
        l.argv = {program().string(), "--check", "m.mnu"};
        l.argv.insert(l.argv.end(), c.extra.begin(), c.extra.end());
        const BatchResult r = run_batch(l, local);
        EXPECT_EQ(r.code(), 1);
        EXPECT_EQ(r.out, "");
        // Comparing everything on standard error also proves that loading stops at the first
        // error, since a second message would make the strings differ.
        EXPECT_EQ(r.err, std::string(c.report) + "\n");
    }
}

// Each warning on a small script: what a start shows only later, or never. Exit code 0,
// or 1 with --strict.
TEST_P(NoTerminalTest, WarningsTellWhatAStartWouldShowLater) {
    // Builds runs of a character that takes several bytes in UTF-8, which the count-and-char
    // constructor of std::string cannot do.
    const auto repeat = [](const std::string& text, int n) {
        std::string out;
        for (int k = 0; k < n; ++k) out += text;
        return out;
    };
    // The warning for "#floppy" depends on the machine the test runs on, so its row expects
    // nothing where a drive is found by either path.
    const bool floppy_here = fs::exists("/dev/fd0") || fs::exists("/sys/block/fd0");
    struct Case {
        const char* what;
        std::string script;
        // An empty string means that no warning may come, and it also decides the exit code
        // expected with --strict.
        std::string warnings;  // the lines expected on standard error
    };
    std::string big_menu = "%M\n";
    for (int k = 1; k <= 18; ++k) big_menu += "Line " + std::to_string(k) + "\n echo\n";
    std::string big_box = "%M\nA\n #display\n";
    for (int k = 1; k <= 23; ++k) big_box += " \"line\"\n";
    // Has a menu that can be shown and nothing to warn about, so each warning in a row built on it
    // comes from the text added after it.
    const std::string ok = "%M\nA\n echo\n";  // a first menu that starts
    // Repeated keys go opposite ways: a second "#f2" replaces the first, while the first "#key"
    // stays in force. "#key 97,3" counts as a repeat of "#key 97", as the second number matters
    // after a 0. Menu titles match in either letter case, so "%t" repeats "%T". In the kiosk row,
    // "vi notes; echo "a; sh"" must stay silent: the semicolon inside quotes starts no new
    // command, so "sh" there is plain text. The last row repeats a shell and a full path to vim
    // without "#kiosk" and expects silence.
    const Case cases[] = {
        {"a label that names no menu", "%M\nA\n %Nowhere\n",
         "m.mnu:3: warning: \"%Nowhere\" opens no menu: no menu has the title \"Nowhere\"; "
         "choosing it shows \"Unable to locate menu labeled:\"\n"},
        {"a menu nothing opens", ok + "%Lost\nB\n echo\n",
         "m.mnu:4: warning: nothing opens menu \"Lost\": no option has the command %Lost\n"},
        {"a menu opened only from one never shown",
         ok + "%Lost\nB\n %Deeper\n%Deeper\nC\n echo\n",
         "m.mnu:4: warning: nothing opens menu \"Lost\": no option has the command %Lost\n"
         "m.mnu:7: warning: menu \"Deeper\" is opened only from menus that are never shown\n"},
        {"a second menu of the same title", "%M\nA\n %T\n%T\nB\n echo\n%t\nC\n echo\n",
         "m.mnu:7: warning: menu \"t\" is never opened: the menu at m.mnu:4 has the same title, "
         "and a label opens the first\n"},
        {"a menu too large for 80 x 25", big_menu,
         "m.mnu:1: warning: menu \"M\" (18 lines, 10 columns wide) is too large for 80 x 25: at most "
         "17 lines and 78 columns with the frame; it shows \"The menu is too large.\"\n"},
        {"a sub-menu with nothing to choose", "%M\nA\n %S\n%S\nJust a divider\n",
         "m.mnu:4: warning: menu \"S\" has no option to choose: opening it shows \"The menu has no "
         "choosable options.\"\n"},
        {"a #display box too large", big_box,
         "m.mnu:3: warning: the #display box (23 lines, the longest 4 columns) does not fit on "
         "80 x 25: it shows \"The box is too large.\"\n"},
        {"a display box too large", ok + "#display\n \"" + std::string(78, 'x') + "\"\n",
         "m.mnu:4: warning: the display box (1 lines, the longest 78 columns) does not fit on "
         "80 x 25: it shows \"The box is too large.\"\n"},
        // Widths in cells: a Japanese character takes two.
        {"a menu of wide characters too wide for 80 x 25", "%M\n" + repeat("日", 38) + "\n echo\n",
         "m.mnu:1: warning: menu \"M\" (1 lines, 79 columns wide) is too large for 80 x 25: at most "
         "17 lines and 78 columns with the frame; it shows \"The menu is too large.\"\n"},
        {"a display box of wide characters", ok + "#display\n \"" + repeat("日", 39) + "\"\n",
         "m.mnu:4: warning: the display box (1 lines, the longest 78 columns) does not fit on "
         "80 x 25: it shows \"The box is too large.\"\n"},
        {"an #if without #endif", ok + "#if_exist /\nB\n echo\n",
         "m.mnu:4: warning: #if_exist without #endif: the section runs to the end of the file\n"},
        {"sections left open in an included file, one inside the other", ok + "#include inner\n",
         "inner.mnu:1: warning: #if_exist without #endif: the section runs to the end of the file\n"
         "inner.mnu:3: warning: #if_exist without #endif: the section runs to the end of the file\n"},
        {"a stray #else and #endif", ok + "#else\nB\n#endif\n#endif\n",
         "m.mnu:4: warning: #else without #if: the lines after it are skipped up to the next #endif\n"
         "m.mnu:7: warning: #endif without #if\n"},
        {"a function key defined twice", ok + "#f2=One\n echo\n#f2=Two\n echo\n",
         "m.mnu:6: warning: F2 is defined again: this definition replaces the one at m.mnu:4\n"},
        {"a #key defined twice", ok + "#key 0,45\n echo\n#key 0,45\n echo\n#key 97\n echo\n#key 97,3\n echo\n",
         "m.mnu:6: warning: #key 0,45 is defined again: the definition at m.mnu:4 is the one that runs\n"
         "m.mnu:10: warning: #key 97 is defined again: the definition at m.mnu:8 is the one that runs\n"},
        {"#key forms that never run", ok + "#key=Alt-X\n echo\n#key 13\n echo\n#key 0,72\n echo\n",
         "m.mnu:4: warning: #key names no key: it takes a character code, or 0 and a scan code "
         "(#key 0,45 is Alt-X); see corvalis.mnu(5)\n"
         "m.mnu:6: warning: #key 13 never runs: Enter is taken before any #key\n"
         "m.mnu:8: warning: #key 0,72 never runs: Up is taken before any #key\n"},
        {"a name no #ask sets", "%M\nA\n #ask NAME,Name:\n echo %NAME% %CORVA_NO_SUCH% %HOME% 50% off\n"
                                "B\n echo %name%\n",
         "m.mnu:4: warning: %CORVA_NO_SUCH% is set by no earlier #ask of this option and is not in the "
         "environment: it stays as written\n"
         "m.mnu:6: warning: %name% is set by no earlier #ask of this option and is not in the "
         "environment: it stays as written\n"},
        {"#space on drives Linux never reads", "%M\nA\n #space D: 100\n #space C:100\n #space C: 100\n echo\n",
         "m.mnu:3: warning: #space on drive D: always passes: no drive but A:, B: and C: is ever "
         "readable on Linux\n"
         "m.mnu:4: warning: #space needs a drive letter, a colon and a blank before the amount "
         "(#space C: 500): the option stops with \"Invalid drive label.\"\n"},
        {"#floppy without a floppy drive", "%M\nA\n #floppy DISK\n echo %DISK%\n",
         floppy_here ? "" : "m.mnu:3: warning: #floppy: this machine has no floppy drive; the option "
                            "stops at \"No Formated Floppy Diskette Was Found.\"\n"},
        {"palette numbers with no row",
         "#palette 12=1,2\n#default palette=10\n#display,1,1,11\n \"x\"\n%M,1,1,12\nA\n #display,,,13\n "
         "\"y\"\n #ask N,Name:,1,1,14\n echo\n",
         "m.mnu:1: warning: palette 12 has no row (palettes are 0 to 9): #palette changes palette 0\n"
         "m.mnu:2: warning: palette 10 has no row (palettes are 0 to 9): the setting keeps its value\n"
         "m.mnu:3: warning: palette 11 has no row (palettes are 0 to 9): the box is drawn in palette 9\n"
         "m.mnu:5: warning: palette 12 has no row (palettes are 0 to 9): the default palette is used\n"
         "m.mnu:7: warning: palette 13 has no row (palettes are 0 to 9): the box keeps its default "
         "palette\n"
         "m.mnu:9: warning: palette 14 has no row (palettes are 0 to 9): the box keeps its default "
         "palette\n"},
        {"colours separated by blanks", "#palette=1 15 1 14\n" + ok,
         "m.mnu:1: warning: #palette takes its seven colours separated by commas: of \"1 15 1 14\" only "
         "the first number is read\n"},
        {"a number that ends the menu when the option runs", "%M\nA\n #display,300\n \"x\"\n",
         "m.mnu:3: warning: 300 is above 255: choosing the option ends the menu with \"Illegal or "
         "Missing Value.\"\n"},
        {"what a kiosk cannot close",
         "#kiosk\n#nocomments\n%M\nShell\n LANG=C bash\nMail\n cd; ssh mail.example\n"
         "Editor\n /usr/bin/vim notes\nOther\n env -i vi notes\nFine\n vi notes; echo \"a; sh\"\n"
         "Not handed over\n #ask F,File:\n nano %F%\n",
         "m.mnu:5: warning: #kiosk: \"bash\" starts a shell: whoever chooses the option can run any "
         "command there\n"
         "m.mnu:7: warning: #kiosk: \"ssh\" starts a login elsewhere: whoever chooses the option can "
         "run any command there\n"
         "m.mnu:9: warning: #kiosk: \"/usr/bin/vim\" starts vim unrestricted: write vim alone, the "
         "name corva starts in its restricted mode\n"
         "m.mnu:11: warning: #kiosk: \"env -i vi\" starts vi unrestricted: write vi alone, the name "
         "corva starts in its restricted mode\n"},
        {"the same commands without the kiosk", "%M\nShell\n bash\nEditor\n /usr/bin/vim notes\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Sandbox local;
        local.write("m.mnu", c.script);
        // Written for every row, though one row includes it. Its first condition is false, so the
        // second "#if_exist" stands in a skipped section; both are expected in the warnings, which
        // shows that openings are followed through skipped lines too.
        local.write("inner.mnu", "#if_exist /no/such/path\nB\n#if_exist /\n");
        Launch l;
        l.argv = {program().string(), "--check", "m.mnu"};
        const BatchResult r = run_batch(l, local);
        // Without --strict, warnings leave the exit code at 0; the second run below uses the same
        // files, so the option is the one difference between the two.
        EXPECT_EQ(r.code(), 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.warnings);
        l.argv = {program().string(), "--check", "--strict", "m.mnu"};
        const BatchResult strict = run_batch(l, local);
        // A row without warnings must pass --strict as well, so the option cannot fail a script
        // for any other reason.
        EXPECT_EQ(strict.code(), c.warnings.empty() ? 0 : 1);
        EXPECT_EQ(strict.err, c.warnings);
    }
}

// --hash-password without a terminal takes the first line of standard input; what the
// password box could never take is refused.
TEST_P(NoTerminalTest, HashPasswordTakesTheFirstLineAndRefusesWhatTheBoxCannotTake) {
    // The doubled backslashes reach printf as escapes: "\\n" becomes one line end and "\\t" a tab.
    // An empty first line and no input at all are different cases with different messages, and a
    // last line without a line end is still taken. The 37 letters are one above the limit of 36.
    const struct {
        std::string input;  // given to printf
        std::string err;    // none: a hash on standard output
    } cases[] = {
        {"Kiosk Pass 5\\nsecond line\\n", ""},
        {"no line end", ""},
        {"\\n", "corvalis: an empty password\n"},
        {std::string(37, 'p'), "corvalis: more than 36 characters: the password box takes no more\n"},
        {"tab\\there", "corvalis: a control character, which the password box cannot take\n"},
        {"", "corvalis: no password given\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        Launch l;
        // The first argument after the -c text becomes $0 and the next $1, so the program's path
        // and the input need no quoting inside the command. The input is printf's format, so a row
        // must not hold a '%' unless it is doubled.
        l.argv = {"/bin/sh", "-c", "printf \"$1\" | \"$0\" --hash-password", program().string(), c.input};
        const BatchResult r = run_batch(l, box);
        // A pipeline ends with the status of its last command, so this is the program's exit code
        // and not printf's.
        EXPECT_EQ(r.code(), c.err.empty() ? 0 : 1);
        EXPECT_EQ(r.err, c.err);
        if (c.err.empty()) {
            EXPECT_EQ(r.out.rfind("$y$", 0), 0u) << r.out;
            // The first line end must be the last character, which means exactly one line. Empty
            // output would satisfy this comparison too, since both sides become npos; the prefix
            // test above is what rules it out.
            EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
        } else {
            EXPECT_EQ(r.out, "");
        }
    }
}

// A password is only a casual guard in a file others can read, and none in one they can
// write; in the owner's own file nothing is said.
TEST_P(NoTerminalTest, PasswordsWarnAboutWhoCanReadOrWriteTheScript) {
    // Mode 0660 expects the warning about writing alone: the one about reading is for files that
    // anyone can read, which the group's read bit does not make true.
    struct Case {
        fs::perms mode;
        std::string warnings;
    };
    const Case cases[] = {
        {fs::perms(0600), ""},
        {fs::perms(0644),
         "m.mnu:3: warning: #password in a script that anyone can read (mode 0644): the password is "
         "only a casual guard; write a hash of it there (corvalis --hash-password)\n"},
        {fs::perms(0660),
         "m.mnu:3: warning: #password in a script that users other than its owner can write (mode "
         "0660): they can change the password\n"},
    };
    for (const Case& c : cases) {
        // The trace shows the mode in decimal, so a failure at 0644 is labelled 420.
        SCOPED_TRACE(std::to_string(int(c.mode)));
        const Sandbox local;
        const fs::path script = local.write("m.mnu", "%M\nA\n #password letmein\n echo\n#include inner\n");
        const fs::path inner = local.write("inner.mnu", "; nothing\n");
        fs::permissions(script, c.mode);
        // The included file is pinned to a private mode so that the script's own mode is the one
        // thing that varies; otherwise the mode it was created with could add a warning.
        fs::permissions(inner, fs::perms(0600));
        Launch l;
        l.argv = {program().string(), "--check", "m.mnu"};
        const BatchResult r = run_batch(l, local);
        EXPECT_EQ(r.code(), 0);
        EXPECT_EQ(r.err, c.warnings);
    }
    // An included file others can write changes what the options do, the password's too.
    const Sandbox local;
    // The roles are now swapped: the script is private and the file it includes is open to
    // writing. The warning names inner.mnu without a line, because it concerns the whole file and
    // not a directive in it.
    const fs::path script = local.write("m.mnu", "%M\nA\n #password letmein\n echo\n#include inner\n");
    const fs::path inner = local.write("inner.mnu", "; nothing\n");
    fs::permissions(script, fs::perms(0600));
    fs::permissions(inner, fs::perms(0666));
    Launch l;
    l.argv = {program().string(), "--check", "m.mnu"};
    EXPECT_EQ(run_batch(l, local).err,
              "inner.mnu: warning: users other than its owner can write this file of a script with "
              "#password (mode 0666): they can change what the options do\n");
    // So does one of a kiosk: it can offer a shell.
    local.write("m.mnu", "#kiosk\n%M\nA\n echo\n#include inner\n");
    // The script is written anew without "#password", so the warning can come from "#kiosk" alone.
    // inner.mnu is not rewritten and keeps its mode 0666 from above.
    fs::permissions(script, fs::perms(0600));
    EXPECT_EQ(run_batch(l, local).err,
              "inner.mnu: warning: users other than its owner can write this file of a kiosk script "
              "(mode 0666): they can change what the options do\n");
}

// A hash may stand in a file anyone reads; one libxcrypt cannot read is an error, since every
// password would be refused there. A plain password draws the warning wherever others read it.
TEST_P(NoTerminalTest, PasswordHashesAreCheckedAndAllowedWhereOthersRead) {
    // A whole SHA-512 crypt string, marked by "$6$". The prefix, salt and separator take 20
    // characters, so the row cut to 30 keeps 10 of the digest: it still looks like a hash but can
    // match nothing.
    const std::string hash = "$6$saltsaltsalt1234$SVp5e9YqOIyWn3IQ.lXw0JUcMXKivEORw7aGLK9De7Zv/3O9."
                             "gyrNVX4Q0efEXEzwI1pdGXp.mzdKxmdLnFvr.";
    const struct {
        std::string lines;
        std::string err;  // none: the check passes, --strict included
    } cases[] = {
        {" #password " + hash + "\n", ""},
        {" #password $y$j9T$Mq1X0tqY8zCkQqZb5nE4u/$5trmYemMHxSEKlzrgQzlUCQe9lUBQIt9LuB7hrIq1I0\n", ""},
        {" #password " + hash.substr(0, 30) + "\n",
         "m.mnu:3: #password holds a hash that libxcrypt cannot read: every password is refused\n"},
        {" #password $zz$abc$def\n",
         "m.mnu:3: #password holds a hash that libxcrypt cannot read: every password is refused\n"},
        // The user's own password through PAM: no secret in the file; a service without its
        // file under /etc/pam.d is told, a name that is no service's is an error.
        {" #password $pam$corvalis-no-such-service\n",
         "m.mnu:3: warning: #password $pam$corvalis-no-such-service: there is no "
         "/etc/pam.d/corvalis-no-such-service; PAM checks the password with its \"other\" service "
         "instead\n"},
        {" #password $pam$../shadow\n",
         "m.mnu:3: #password $pam$../shadow: not a PAM service name (letters, digits, '.', '_' and "
         "'-'): every password is refused\n"},
        // The warning stands at the plain one, after a hash.
        {" #password " + hash + "\n echo\nB\n #password letmein\n",
         "m.mnu:6: warning: #password in a script that anyone can read (mode 0644): the password is "
         "only a casual guard; write a hash of it there (corvalis --hash-password)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        const Sandbox local;
        const fs::path script = local.write("m.mnu", "%M\nA\n" + c.lines + " echo\n");
        // Readable by anyone on purpose: at this mode a plain password draws a warning, so silence
        // in the first two rows shows that hashes are exempt.
        fs::permissions(script, fs::perms(0644));
        Launch l;
        l.argv = {program().string(), "--check", "--strict", "m.mnu"};
        const BatchResult r = run_batch(l, local);
        // With --strict a warning and an error both end in 1, so the word "warning:" in the
        // compared text is what tells them apart.
        EXPECT_EQ(r.code(), c.err.empty() ? 0 : 1);
        EXPECT_EQ(r.err, c.err);
    }
}

// What is fine draws no warning: the example, and a script that uses every kind of line.
TEST_P(NoTerminalTest, AGoodScriptDrawsNoWarning) {
    // With --strict a single warning would turn the exit code to 1, so the example script is held
    // to having none.
    const BatchResult example = check({"--strict", example_script().string()});
    EXPECT_EQ(example.code(), 0);
    EXPECT_EQ(example.err, "");
    EXPECT_EQ(example.out, "");

    box.write("clean.mnu",
              "#header message=Menu for %USER%\n#shadow\n#quickselect\n#palette 3=7,5,1,15,15,5,15\n"
              "#f1=Help\n #display,10,5,3\n \"Help for %USER%\"\n#key 0,45\n #exit\n#timer 10\n"
              "#display,2,19,2\n \"Welcome\"\n#if %CORVA_UNSET%\n#else\n#endif\n"
              "#if_exist /\n#include_if_exist more\n#endif\n"
              "%Main Menu,10,4,2\nEdit\n #ask FILE,File name:,10,10,2\n vi \"%FILE%\"\n"
              "Pick\n #ask DRV,Drive:\n \"First\"=a\n \"Second\"=b\n echo %DRV%\n"
              "-\nTools\n %Tools\nSpace\n #space C: 1\n #if %CORVA_UNSET%\n echo set\n #endif\n"
              " df\n\n%Tools\nBack\n #display\n \"Tools\"\nLeave\n #exit\n");
    fs::permissions(box.work() / "clean.mnu", fs::perms(0600));
    const BatchResult clean = check({"--strict", "clean.mnu", "color"});
    EXPECT_EQ(clean.code(), 0);
    EXPECT_EQ(clean.err, "");
    // The display word is accepted in capitals too. This run is not strict, so the empty standard
    // error is what shows that no warning came.
    const BatchResult mono = check({"clean.mnu", "MONO"});
    EXPECT_EQ(mono.code(), 0);
    EXPECT_EQ(mono.err, "");
    // The same menus in a kiosk: their editor and programs are what it closes.
    box.write("kiosk.mnu", "#kiosk\n" + *box.read("clean.mnu"));
    // A kiosk's files draw a warning when users other than the owner can write them, so the mode
    // is set rather than left to how the file was created.
    fs::permissions(box.work() / "kiosk.mnu", fs::perms(0600));
    const BatchResult kiosk = check({"--strict", "kiosk.mnu"});
    EXPECT_EQ(kiosk.code(), 0);
    EXPECT_EQ(kiosk.err, "");
}

// The check asks the user's questions as a start would: a section for a user who is not
// this one is not read.
TEST_P(NoTerminalTest, TheCheckLoadsForTheUserWhoRunsIt) {
    // "!corva_nobody" holds for a user of any other name, so "needed" is read and the "#else" part
    // skipped. If the condition were judged the wrong way, the absent "gone" would end the check
    // with an error and exit code 1.
    box.write("m.mnu",
              "%M\nA\n echo\n#if_username !corva_nobody\n#include needed\n#else\n#include gone\n#endif\n");
    // Adds a second option to the menu already open in m.mnu; on its own it would fail, having an
    // item before any heading.
    box.write("needed.mnu", "B\n echo\n");
    const BatchResult r = check({"m.mnu"});
    EXPECT_EQ(r.code(), 0);
    EXPECT_EQ(r.err, "");
}

// Three wrong command lines: no script, one word too many after the display word, and "--strict"
// without "--check" before it.
TEST_P(NoTerminalTest, CommandLineMistakesOfTheCheck) {
    // The first row spells out its type so that the list's element type can be deduced; the bare
    // braces after it could not supply one.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--check"}, {"--check", "a", "mono", "extra"}, {"--strict", "a"}}) {
        const BatchResult r = run(args);
        EXPECT_EQ(r.code(), 1);
        // The usage text is searched for anywhere, so a message may come before it.
        EXPECT_NE(r.err.find("Usage: corvalis"), std::string::npos) << r.err;
    }
}

// GoogleTest runs TEST_P bodies once for each parameter a suite is instantiated with, so a test
// added to this class runs for both builds without being listed here.
E2E_FOR_BOTH_BUILDS(NoTerminalTest);

}  // namespace
}  // namespace e2e
