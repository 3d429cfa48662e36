// --help, --version, --check, --snapshot and --hash-password: answered on standard output
// (the check on standard error) without a terminal, before anything of a start is done.
#include "app/options.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "app/check.h"
#include "app/snapshot.h"
#include "netware/netware.h"
#include "platform/passwords.h"
#include "platform/text.h"

#ifndef CORVALIS_VERSION
// Used when the build defines no version itself. It must stay a string literal, because --version
// joins it to the words around it as adjacent literals.
#define CORVALIS_VERSION "unknown"
#endif

namespace app {
namespace {

// Shared by --help, where it opens the text, and by usage_error, which prints it after the reason.
constexpr std::string_view usage =
    "Usage: corvalis SCRIPT [mono|color]\n"
    "       corvalis --check [--strict] [--user NAME] SCRIPT [mono|color]\n"
    "       corvalis --snapshot [--size 80x25] [--keys KEYS] [--user NAME]\n"
    "                [--time TIME] [--format svg|html|text|ansi] [--output FILE]\n"
    "                SCRIPT [mono|color]\n"
    "       corvalis --hash-password\n"
    "       corvalis --help | --version\n";

// The marker %KEY_NAMES% has to stay in this text: run_command_line_option looks it up and puts
// the key list in its place, and std::string::replace throws out_of_range when the marker is not
// found.
constexpr std::string_view help_body =
    "\n"
    "Shows the menus of the menu script SCRIPT and hands the commands of the chosen\n"
    "option to the calling script corva, which runs them and starts the menu again.\n"
    "Start it through corva: corva SCRIPT [mono|color] (see corva --help).\n"
    "\n"
    "Display words (the second argument, in any case):\n"
    "  mono          monochrome, whatever the terminal can show\n"
    "  color         colour (the default); a terminal without colours stays monochrome\n"
    "\n"
    "Options:\n"
    "  --check       load SCRIPT as a start would, without a terminal: an error as\n"
    "                FILE:LINE: MESSAGE, warnings as FILE:LINE: warning: TEXT,\n"
    "                on standard error\n"
    "  --strict      with --check: a warning fails the check too\n"
    "  --snapshot    draw the screen of SCRIPT without a terminal, after the keys of\n"
    "                --keys, as a picture on standard output; an option that would\n"
    "                hand its commands off ends it at the screen before the hand-off\n"
    "                (said on standard error): nothing is written to t, nothing runs\n"
    "  --size COLUMNSxROWS\n"
    "                with --snapshot: the size of the screen (80x25)\n"
    "  --keys KEYS   with --snapshot: the keys typed, in order (the names below)\n"
    "  --time 2027-01-03T09:30\n"
    "                with --snapshot: the clock's date and time (else the time now)\n"
    "  --format svg|html|text|ansi\n"
    "                with --snapshot: an SVG picture (the default), an HTML page,\n"
    "                the plain rows, or the rows in ANSI colours\n"
    "  --output FILE with --snapshot: the picture into FILE, whole or not at all\n"
    "  --user NAME   with --check or --snapshot: the user and group conditions\n"
    "                answered for the account NAME (in the directory-services build:\n"
    "                its entry in the directory, where the site's configuration lets\n"
    "                you read it)\n"
    "  --hash-password\n"
    "                read a password (without echo from a terminal, else the first\n"
    "                line of standard input) and print a hash of it for #password\n"
    "  --help        show this text\n"
    "  --version     show the version and which build this is\n"
    "\n"
    "%KEY_NAMES%"
    "\n"
    "Environment:\n"
    "  t             the hand-off file; corva sets it\n"
    "  TERM          the terminal type (terminfo)\n"
    "  LANG, LC_ALL, LC_CTYPE\n"
    "                the character set of the terminal (UTF-8 or another)\n";

// Continues the environment list that ends help_body, so it starts without a blank line. The build
// decides whether this piece or help_bindery follows.
constexpr std::string_view help_directory =
    "  LDAPCONF, LDAPURI, LDAPBASE and the other LDAP client settings\n"
    "                (/etc/ldap/ldap.conf): the directory asked about groups\n";

constexpr std::string_view help_bindery =
    "                (group questions ask the host's accounts only: NSS)\n";

// The codes for --snapshot listed here are the ones run_snapshot returns and the option reader
// below gives; a change there has to be made in this text too.
constexpr std::string_view help_end =
    "\n"
    "Exit codes:\n"
    "  0  commands were handed off: corva runs them and starts the menu again\n"
    "  1  nothing to run (the user left the menu), or an error; for --check an\n"
    "     error, or a warning with --strict\n"
    "  2  commands were handed off and the option ended in #exit: corva runs them\n"
    "     and stops\n"
    "  3  #reboot was chosen: corva asks the system to restart\n"
    "  For --snapshot: 0 the picture was written; 1 the script has an error, or\n"
    "  the picture cannot be written; 2 a command line it cannot use (an unknown\n"
    "  option, key name or user, a size too small for the first menu): nothing is\n"
    "  written\n"
    "\n"
    "Manual: corvalis(1), and corvalis.mnu(5) for the script language.\n";

std::string build_name() {
    return netware::has_directory_services() ? "directory-services build" : "bindery build";
}

}  // namespace

// Output to a file or pipe is buffered, so a full disk may show up first at the flush and not at
// the write. The flush therefore comes first in the condition and runs even after a short write.
// An empty text counts as written, since 0 bytes of 0 went out.
int write_standard_output(const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (std::fflush(stdout) != 0 || !written) {
        std::fputs("corvalis: cannot write to standard output\n", stderr);
        return 1;
    }
    return 0;
}

namespace {

int print(const std::string& text) { return write_standard_output(text); }

// The text is copied into a std::string because %s needs a terminating zero, which a string_view
// does not promise. The result is the exit code 1, handed straight back by the callers.
int usage_error(const std::string& why) {
    std::fprintf(stderr, "corvalis: %s\n%s", why.c_str(), std::string(usage).c_str());
    return 1;
}

int check(int argc, char** argv) {
    CheckRequest request;
    // Starts at the first option rather than after it, because --strict may stand before --check:
    // "--strict --check demo.mnu" is accepted, and check_seen records that --check came at all.
    int i = 1;
    bool check_seen = false;
    for (; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--check") check_seen = true;
        else if (word == "--strict") request.strict = true;
        else if (word == "--user") {
            // The next word is taken as the name whatever it looks like; a missing or empty one is
            // refused here, so an empty request.user means that no --user was given.
            if (i + 1 >= argc || !*argv[i + 1]) return usage_error("--user needs a user name");
            request.user = argv[++i];
        }
        else if (word == "--") { ++i; break; }
        else break;
    }
    if (!check_seen) return usage_error("--strict and --user go with --check");
    if (i >= argc) return usage_error("--check needs the name of a script");
    // At most the script and one display word may remain. For "corvalis --check --user ANNE
    // demo.mnu mono", argc is 6 and i stops at 4, which leaves 2.
    if (argc - i > 2) return usage_error("--check takes one script and a display word");
    request.script = argv[i];
    if (i + 1 < argc) request.display_word = argv[i + 1];
    return run_check(request);
}

// A hash for "#password": the password read, checked for what the box can take, hashed.
int hash_password(int argc) {
    if (argc > 2) return usage_error("--hash-password takes no other argument");
    std::optional<std::string> password = platform::read_password("Password: ");
    if (!password) {
        std::fputs("corvalis: no password given\n", stderr);
        return 1;
    }
    // The reason is kept instead of returning at once, so that a refused password passes the wipe
    // below just as an accepted one does.
    const char* why = nullptr;
    if (password->empty()) why = "an empty password";
    else if (platform::character_count(*password) > 36)
        why = "more than 36 characters: the password box takes no more";
    // Bytes are compared unsigned: the bytes of é, 0xC3 0xA9, would be negative in a signed char
    // and be taken for control characters. A reason found here replaces an earlier one.
    for (char c : *password)
        if (uint8_t(c) < 0x20 || c == 0x7F) why = "a control character, which the password box cannot take";
    // A refused password is not hashed. The hash has to be made before the wipe, which destroys
    // the text it is made from.
    std::string hash = why ? std::string() : platform::make_password_hash(*password);
    platform::wipe(*password);
    if (why) {
        std::fprintf(stderr, "corvalis: %s\n", why);
        return 1;
    }
    // An empty string is how a failed hashing shows here; without this test a blank line would be
    // printed with exit code 0.
    if (hash.empty()) {
        std::fputs("corvalis: libxcrypt made no hash\n", stderr);
        return 1;
    }
    return print(hash + "\n");
}

}  // namespace

// Only the first word decides. "corvalis demo.mnu --check" gives nothing back and so starts the
// menu, because its first word is no option. Each option's own reader then goes through the rest
// of argv.
std::optional<int> run_command_line_option(int argc, char** argv) {
    if (argc < 2) return std::nullopt;
    const std::string_view first = argv[1];
    if (first == "--help") {
        std::string text(usage);
        std::string body(help_body);
        // 11 is the length of the marker %KEY_NAMES%, so the whole marker goes and the key list
        // from app/snapshot.cpp takes its place.
        body.replace(body.find("%KEY_NAMES%"), 11, key_names_help);
        text += body;
        text += netware::has_directory_services() ? help_directory : help_bindery;
        text += help_end;
        return print(text);
    }
    if (first == "--version")
        return print("corvalis " CORVALIS_VERSION " (" + build_name() + ")\n");
    // --strict may open the command line too; check() then insists that --check follows.
    if (first == "--check" || first == "--strict") return check(argc, argv);
    if (first == "--snapshot") {
        std::string why;
        const std::optional<SnapshotRequest> request = read_snapshot_command(argc, argv, why);
        if (!request) {
            // One line: a caller's script reads it as the reason.
            std::fprintf(stderr, "corvalis: %s\n", why.c_str());
            // An unusable snapshot command exits with 2 and without the usage text, unlike
            // usage_error, so that a caller can tell it from a script with an error, which gives
            // 1.
            return 2;
        }
        return run_snapshot(*request);
    }
    if (first == "--hash-password") return hash_password(argc);
    return std::nullopt;
}

}  // namespace app
