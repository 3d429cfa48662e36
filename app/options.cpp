// --help, --version, --check and --hash-password: answered on standard output (the check on
// standard error) without a terminal, before anything of a start is done.
#include "app/options.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "app/check.h"
#include "netware/netware.h"
#include "platform/passwords.h"
#include "platform/text.h"

#ifndef CORVALIS_VERSION
#define CORVALIS_VERSION "unknown"
#endif

namespace app {
namespace {

constexpr std::string_view usage =
    "Usage: corvalis SCRIPT [mono|color]\n"
    "       corvalis --check [--strict] SCRIPT [mono|color]\n"
    "       corvalis --hash-password\n"
    "       corvalis --help | --version\n";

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
    "  --hash-password\n"
    "                read a password (without echo from a terminal, else the first\n"
    "                line of standard input) and print a hash of it for #password\n"
    "  --help        show this text\n"
    "  --version     show the version and which build this is\n"
    "\n"
    "Environment:\n"
    "  t             the hand-off file; corva sets it\n"
    "  TERM          the terminal type (terminfo)\n"
    "  LANG, LC_ALL, LC_CTYPE\n"
    "                the character set of the terminal (UTF-8 or another)\n";

constexpr std::string_view help_directory =
    "  LDAPCONF, LDAPURI, LDAPBASE and the other LDAP client settings\n"
    "                (/etc/ldap/ldap.conf): the directory asked about groups\n";

constexpr std::string_view help_bindery =
    "                (group questions ask the host's accounts only: NSS)\n";

constexpr std::string_view help_end =
    "\n"
    "Exit codes:\n"
    "  0  commands were handed off: corva runs them and starts the menu again\n"
    "  1  nothing to run (the user left the menu), or an error; for --check an\n"
    "     error, or a warning with --strict\n"
    "  2  commands were handed off and the option ended in #exit: corva runs them\n"
    "     and stops\n"
    "  3  #reboot was chosen: corva asks the system to restart\n"
    "\n"
    "Manual: corvalis(1), and corvalis.mnu(5) for the script language.\n";

std::string build_name() {
    return netware::has_directory_services() ? "directory-services build" : "bindery build";
}

// Writes the text on standard output; a failed write (a full disk, a closed pipe) is exit 1.
int print(const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (std::fflush(stdout) != 0 || !written) {
        std::fputs("corvalis: cannot write to standard output\n", stderr);
        return 1;
    }
    return 0;
}

int usage_error(const std::string& why) {
    std::fprintf(stderr, "corvalis: %s\n%s", why.c_str(), std::string(usage).c_str());
    return 1;
}

int check(int argc, char** argv) {
    CheckRequest request;
    int i = 1;
    bool check_seen = false;
    for (; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--check") check_seen = true;
        else if (word == "--strict") request.strict = true;
        else if (word == "--") { ++i; break; }
        else break;
    }
    if (!check_seen) return usage_error("--strict goes with --check");
    if (i >= argc) return usage_error("--check needs the name of a script");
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
    const char* why = nullptr;
    if (password->empty()) why = "an empty password";
    else if (platform::character_count(*password) > 36)
        why = "more than 36 characters: the password box takes no more";
    for (char c : *password)
        if (uint8_t(c) < 0x20 || c == 0x7F) why = "a control character, which the password box cannot take";
    std::string hash = why ? std::string() : platform::make_password_hash(*password);
    platform::wipe(*password);
    if (why) {
        std::fprintf(stderr, "corvalis: %s\n", why);
        return 1;
    }
    if (hash.empty()) {
        std::fputs("corvalis: libxcrypt made no hash\n", stderr);
        return 1;
    }
    return print(hash + "\n");
}

}  // namespace

std::optional<int> run_command_line_option(int argc, char** argv) {
    if (argc < 2) return std::nullopt;
    const std::string_view first = argv[1];
    if (first == "--help") {
        std::string text(usage);
        text += help_body;
        text += netware::has_directory_services() ? help_directory : help_bindery;
        text += help_end;
        return print(text);
    }
    if (first == "--version")
        return print("corvalis " CORVALIS_VERSION " (" + build_name() + ")\n");
    if (first == "--check" || first == "--strict") return check(argc, argv);
    if (first == "--hash-password") return hash_password(argc);
    return std::nullopt;
}

}  // namespace app
