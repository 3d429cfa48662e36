// corvalis --snapshot. The run is a start's, less the terminal and `t`: the headless host
// takes the keys, the size and the clock from the command line, and the endings are shown
// rather than done (app/fatal.h), so that a hand-off stops at the screen before it. The
// picture is the grid the program last showed.
#include "app/snapshot.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/fatal.h"
#include "app/handoff.h"
#include "app/main_loop.h"
#include "app/options.h"
#include "commands/audit.h"
#include "interaction/rebuild.h"
#include "netware/netware.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "screen/video.h"
#include "script/messages.h"
#include "script/reader.h"
#include "script/records.h"

namespace app {

// Printed by --help in place of its marker. The names are matched by named_keys, function_key and
// modified_character below, so a key added there needs its entry here.
const std::string_view key_names_help =
    "Keys for --keys, separated by blanks (names in any case):\n"
    "  Enter Esc Tab Shift-Tab Backspace Space Up Down Left Right Home End PgUp PgDn\n"
    "  Ins Del F1 ... F12 Shift-F1 ... Ctrl-F1 ... Alt-F1 ... Ctrl-A ... Ctrl-Z\n"
    "  Alt-A ... Alt-Z Alt-0 ... Alt-9; one character types itself (y, 3, é);\n"
    "  \"text in double quotes\" types its characters\n";

namespace {

using platform::Key;
namespace scan = platform::scan;

// A key holds a character code first and a scan code second. Keys that have a character, such as
// Enter with 13, leave the scan code 0; the others have character code 0 and are told apart by the
// scan code.
struct NamedKey {
    std::string_view name;
    Key key;
};

constexpr NamedKey named_keys[] = {
    {"Enter", {13, 0}},         {"Esc", {27, 0}},           {"Tab", {9, 0}},
    {"Backspace", {8, 0}},      {"Space", {' ', 0}},        {"Shift-Tab", {0, scan::shift_tab}},
    {"Up", {0, scan::up}},      {"Down", {0, scan::down}},  {"Left", {0, scan::left}},
    {"Right", {0, scan::right}}, {"Home", {0, scan::home}}, {"End", {0, scan::end}},
    {"PgUp", {0, scan::page_up}}, {"PgDn", {0, scan::page_down}}, {"Ins", {0, scan::insert}},
    {"Del", {0, scan::del}},
};

// The function keys with their modifier: "F10", "Shift-F1", "Ctrl-F12", "Alt-F3".
std::optional<Key> function_key(std::string_view name) {
    // Pairs a written prefix with the function that turns a key number, 1 to 12, into the scan
    // code for that modifier.
    struct Modifier {
        std::string_view prefix;
        uint8_t (*code)(int);
    };
    static constexpr Modifier modifiers[] = {
        {"Shift-F", scan::shift_f}, {"Ctrl-F", scan::ctrl_f}, {"Alt-F", scan::alt_f}, {"F", scan::f}};
    for (const Modifier& m : modifiers) {
        // A name that is no longer than the prefix has no number after it, so "F" alone is passed
        // over, and digits below has at least one character.
        if (name.size() <= m.prefix.size() || !platform::same_ascii_letters(name.substr(0, m.prefix.size()), m.prefix))
            continue;
        const std::string_view digits = name.substr(m.prefix.size());
        int n = 0;
        for (char c : digits) {
            // Testing n before the next digit keeps a long number from overflowing: in "F1000" n
            // is 100 when the last digit comes, and the name is refused.
            if (c < '0' || c > '9' || n > 12) return std::nullopt;
            n = n * 10 + (c - '0');
        }
        // The leading zero is refused as well, so "F1" is a key and "F01" is not.
        if (n < 1 || n > 12 || digits[0] == '0') return std::nullopt;
        return Key{0, m.code(n)};
    }
    return std::nullopt;
}

// "Ctrl-A" to "Ctrl-Z" and "Alt-A", "Alt-1" …: a letter or digit after the modifier.
std::optional<Key> modified_character(std::string_view name) {
    if (name.size() == 6 && platform::same_ascii_letters(name.substr(0, 5), "Ctrl-")) {
        const char letter = platform::ascii_lower(name[5]);
        // Control letters count from 1: Ctrl-C gives 3. Ctrl-M gives 13 and Ctrl-I gives 9, the
        // same keys as Enter and Tab.
        if (letter >= 'a' && letter <= 'z') return Key{uint8_t(letter - 'a' + 1), 0};
    }
    if (name.size() == 5 && platform::same_ascii_letters(name.substr(0, 4), "Alt-")) {
        // A code of 0 means that the character has no Alt key, and the name stays unknown.
        if (const uint8_t code = platform::alt_scan_code(uint8_t(platform::ascii_lower(name[4]))))
            return Key{0, code};
    }
    return std::nullopt;
}

std::optional<Key> named_key(std::string_view name) {
    for (const NamedKey& k : named_keys)
        if (platform::same_ascii_letters(name, k.name)) return k.key;
    if (auto k = function_key(name)) return k;
    return modified_character(name);
}

// The characters of a text as the keys a terminal gives for them (platform/keys.h): ASCII as
// itself, a character above it with its code page 437 code where it has one; false, with the
// reason, for a byte that is no UTF-8 character and for a character that cannot be drawn (a
// control, one unassigned), which no terminal types.
bool append_typed(std::vector<Key>& keys, std::string_view text, std::string& why) {
    for (size_t i = 0; i < text.size();) {
        const size_t n = platform::utf8_sequence_length(text, i);
        const platform::TextCharacter c = n ? platform::character_at(text, i) : platform::TextCharacter{};
        // Three cases are refused: a byte sequence of length 0, which is no valid UTF-8; a '?'
        // decoded where the text has none, which marks a character that cannot be drawn; and the
        // controls U+0080 to U+009F, which take two bytes. A real '?' passes because the byte
        // itself is compared.
        if (n == 0 || (c.ch == U'?' && text[i] != '?') || (n > 1 && c.ch < 0xA0)) {
            // At least one byte is quoted, so the message shows the offending byte even when the
            // sequence length is 0.
            why = "--keys: " + std::string(text.substr(i, std::max<size_t>(n, 1))) +
                  " cannot be typed: it is no character a terminal sends";
            return false;
        }
        if (c.ch < 0x80) {
            keys.push_back(Key{uint8_t(c.ch), 0});
        } else {
            const std::optional<uint8_t> code = platform::unicode_to_cp437(c.ch);
            // é becomes code 0x82 with its Unicode character beside it. A character without a code
            // page 437 code, or with one below 0x80, gets code 0, since a low code would read as
            // an ASCII or control key; the character itself still goes along in the third field.
            keys.push_back(Key{code && *code >= 0x80 ? *code : uint8_t(0), 0, c.ch});
        }
        i += n;
    }
    return true;
}

// "80x25" splits at the x into 80 and 25; "80", "80x" and "256x25" are refused. The columns are
// stored before the rows are read, so after a false result the outputs may be half changed and
// must not be used.
bool read_size(std::string_view text, uint8_t& columns, uint8_t& rows) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return false;
    const auto number = [](std::string_view digits, uint8_t& out) {
        // Three digits are enough for 255 and keep n small; the range itself is tested after the
        // loop.
        if (digits.empty() || digits.size() > 3) return false;
        int n = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return false;
            n = n * 10 + (c - '0');
        }
        if (n < 1 || n > 255) return false;
        out = uint8_t(n);
        return true;
    };
    return number(text.substr(0, x), columns) && number(text.substr(x + 1), rows);
}

// Whether the script itself could be opened: a start shows a script it cannot read as one
// with no menu, a snapshot names the file.
struct ScriptOpened : script::LoadWatcher {
    // Set at the first file the loader opens and not set back, so take_snapshot can still read it
    // when the load is over.
    bool opened = false;
    void file_opened(const std::string&) override { opened = true; }
};

void write_error(const std::string& text) { std::fputs(text.c_str(), stderr); }

}  // namespace

// Each round takes a blank, a quoted text or a word up to the next blank. Keys are gathered in a
// local list, so a failure gives none of them back. An empty text is valid and gives an empty
// list.
std::optional<std::vector<Key>> read_key_names(std::string_view text, std::string& why) {
    std::vector<Key> keys;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t' || text[i] == '\n') {
            ++i;
            continue;
        }
        if (text[i] == '"') {
            std::string typed;
            size_t j = i + 1;
            for (; j < text.size() && text[j] != '"'; ++j) {
                // A backslash is dropped only before a quote or another backslash, so "a\"b" types
                // a, a quote and b, while "a\b" keeps its backslash.
                if (text[j] == '\\' && j + 1 < text.size() && (text[j + 1] == '"' || text[j + 1] == '\\')) ++j;
                typed += text[j];
            }
            if (j >= text.size()) {
                why = "--keys: the text " + std::string(text.substr(i)) + " has no closing quote";
                return std::nullopt;
            }
            if (!append_typed(keys, typed, why)) return std::nullopt;
            // Reading goes on right after the closing quote, so no blank is needed there:
            // "ab"Enter types a, b and Enter.
            i = j + 1;
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n') ++end;
        const std::string_view word = text.substr(i, end - i);
        i = end;
        // A word that is exactly one UTF-8 character types itself, and this is tested before the
        // names. The length is compared in bytes, so é, with two of them, counts as one character.
        if (platform::utf8_sequence_length(word, 0) == word.size()) {
            if (!append_typed(keys, word, why)) return std::nullopt;
            continue;
        }
        const std::optional<Key> key = named_key(word);
        if (!key) {
            why = "--keys: unknown key name " + std::string(word) + " (corvalis --help lists them)";
            return std::nullopt;
        }
        keys.push_back(*key);
    }
    return keys;
}

// The shape is checked first, character by character, which is why the numbers can then be taken
// from fixed places without further tests.
std::optional<platform::LocalTime> read_clock_time(std::string_view text) {
    // 2027-01-03T09:30
    constexpr std::string_view shape = "dddd-dd-ddTdd:dd";
    if (text.size() != shape.size()) return std::nullopt;
    for (size_t i = 0; i < shape.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        // A d in the shape stands for a digit; the other characters must match exactly, so a small
        // t between date and time is refused.
        if (shape[i] == 'd' ? !digit : text[i] != shape[i]) return std::nullopt;
    }
    const auto number = [&](size_t at, size_t length) {
        int n = 0;
        for (size_t k = at; k < at + length; ++k) n = n * 10 + (text[k] - '0');
        return n;
    };
    using namespace std::chrono;
    const year_month_day date{year(number(0, 4)), month(unsigned(number(5, 2))), day(unsigned(number(8, 2)))};
    const int hour = number(11, 2), minute = number(14, 2);
    // The calendar check refuses 2027-02-30 and knows leap years. It has to come before the
    // weekday is worked out, which needs a date that exists.
    if (!date.ok() || hour > 23 || minute > 59) return std::nullopt;
    platform::LocalTime t;
    t.hour = uint8_t(hour);
    t.minute = uint8_t(minute);
    // Days count from Sunday as 0, so 2027-01-03, a Sunday, gives 0. The year is used for this and
    // for the check above, and is not stored.
    t.weekday = uint8_t(weekday(sys_days(date)).c_encoding());
    t.day = uint8_t(unsigned(date.day()));
    t.month = uint8_t(unsigned(date.month()));
    return t;
}

// Options are read up to the first word that is none; the script and an optional display word must
// follow. Given twice, an option keeps its last value, except --keys, which adds to the keys
// before it. On failure the half-filled request is dropped and `why` holds the reason.
std::optional<SnapshotRequest> read_snapshot_command(int argc, char** argv, std::string& why) {
    SnapshotRequest request;
    int i = 2;  // after "--snapshot"
    for (; i < argc; ++i) {
        std::string_view word = argv[i];
        // Ends the options, so that a script whose name begins with two dashes can be given.
        if (word == "--") {
            ++i;
            break;
        }
        if (word.size() < 3 || word.substr(0, 2) != "--") break;
        std::string_view option = word, value;
        // The first equals sign divides, so "--user=a=b" gives the value a=b. This form also
        // allows an empty value, which is why --user and --output test for one below.
        if (const size_t equals = word.find('='); equals != std::string_view::npos) {
            option = word.substr(0, equals);
            value = word.substr(equals + 1);
        } else if (option == "--size" || option == "--keys" || option == "--user" ||
                   option == "--format" || option == "--time" || option == "--output") {
            if (i + 1 >= argc) {
                why = std::string(option) + " needs a value";
                return std::nullopt;
            }
            // The next word is the value even if it begins with dashes, and ++i keeps the loop
            // from reading it again as an option or as the script.
            value = argv[++i];
        }
        if (option == "--size") {
            if (!read_size(value, request.columns, request.rows)) {
                why = "--size " + std::string(value) + ": give COLUMNSxROWS, each 1 to 255 (80x25)";
                return std::nullopt;
            }
        } else if (option == "--keys") {
            const auto keys = read_key_names(value, why);
            if (!keys) return std::nullopt;
            request.keys.insert(request.keys.end(), keys->begin(), keys->end());
        } else if (option == "--user") {
            if (value.empty()) {
                why = "--user needs a user name";
                return std::nullopt;
            }
            request.user = value;
        } else if (option == "--format") {
            const auto format = platform::picture_format_named(value);
            if (!format) {
                why = "--format " + std::string(value) + ": the formats are svg, html, text and ansi";
                return std::nullopt;
            }
            request.format = *format;
        } else if (option == "--time") {
            request.time = read_clock_time(value);
            if (!request.time) {
                why = "--time " + std::string(value) + ": give a date and time as 2027-01-03T09:30";
                return std::nullopt;
            }
        } else if (option == "--output") {
            if (value.empty()) {
                why = "--output needs a file name";
                return std::nullopt;
            }
            request.output = value;
        } else {
            // An unknown option lands here without taking a value, because the list above names
            // those that have one.
            why = "unknown option " + std::string(word) + " for --snapshot";
            return std::nullopt;
        }
    }
    if (i >= argc) {
        why = "--snapshot needs the name of a script";
        return std::nullopt;
    }
    // Options after the script are not read as such: "demo.mnu --keys Enter" leaves three words
    // and is refused.
    if (argc - i > 2) {
        why = "--snapshot takes one script and a display word";
        return std::nullopt;
    }
    request.script = argv[i];
    if (i + 1 < argc) {
        request.display_word = argv[i + 1];
        if (!platform::same_ascii_letters(request.display_word, "mono") &&
            !platform::same_ascii_letters(request.display_word, "color")) {
            why = "the display word " + request.display_word + " is neither mono nor color";
            return std::nullopt;
        }
    }
    return request;
}

// Sets up the host, loads the script, then runs the menus until an exception ends them.
// InputExhausted means the keys ran out and ProcessEnded that the menu ended; in both cases the
// last screen shown is the result. A refusal or a script error returns early, with a message and
// an empty grid.
Snapshot take_snapshot(const SnapshotRequest& request, platform::Headless& host) {
    host.screen_columns = request.columns;
    host.screen_rows = request.rows;
    host.keys.assign(request.keys.begin(), request.keys.end());
    // Without --time the host's own time is left as it is.
    if (request.time) host.time = *request.time;
    platform::set_host(&host);
    set_report_form(ReportForm::LINE);
    // With this setting a hand-off, exit or restart is not carried out, and comes back to this
    // function as ProcessEnded.
    set_endings(Endings::SHOWN);

    Snapshot shot;
    ScriptOpened watcher;
    const auto refused = [&](std::string why) {
        shot.ending = SnapshotEnding::BAD_REQUEST;
        shot.message = "corvalis: " + why + "\n";
        return shot;
    };
    try {
        // A start's steps, less `t`, the hand-off file of a return and the process set-up.
        host.open_terminal();
        netware::client_init();
        netware::defer_directory_services();
        // The account has to be settled before the script is loaded, because user conditions can
        // be answered while loading.
        if (!request.user.empty()) {
            const std::string why = netware::answer_for_user(request.user);
            if (!why.empty()) return refused("--user " + request.user + ": " + why);
        }
        screen::init_video(request.display_word);
        screen::init_mouse();
        commands::audit.script = request.script;
        // The loader gets a pointer to a local object, so it must be cleared before this function
        // returns.
        script::loader.watcher = &watcher;
        script::load_main_script(request.script.c_str());
        script::loader.watcher = nullptr;
        // A script that cannot be opened would otherwise pass for one without menus and give a
        // picture; here it fails with its name.
        if (!watcher.opened) {
            shot.ending = SnapshotEnding::FAILED;
            shot.message = request.script + ": " + script::message(script::Message::CANNOT_OPEN_FILE) + "\n";
            return shot;
        }
        const interaction::ScreenSize needed = interaction::size_needed();
        // The size can be judged only now, since the first menu is known after the load, and it is
        // judged before anything is drawn. One dimension too small is enough to refuse.
        if (needed.columns > request.columns || needed.rows > request.rows)
            return refused("--size " + std::to_string(request.columns) + "x" + std::to_string(request.rows) +
                           " is too small: the first menu needs " + std::to_string(needed.columns) + "x" +
                           std::to_string(needed.rows));
        start_menus();
        main_loop();
    } catch (const platform::InputExhausted&) {
        shot.ending = SnapshotEnding::KEYS_USED;
    } catch (const platform::ProcessEnded& ended) {
        // An ending during the load skips the line that clears the watcher after it, so it is
        // cleared here too.
        script::loader.watcher = nullptr;
        // Error output is tested before the code, because exit code 1 stands both for an error and
        // for a user who left the menu. Only the error has a report, and it gives no picture.
        if (!host.error_output.empty()) {
            shot.ending = SnapshotEnding::FAILED;
            shot.message = host.error_output;
            return shot;
        }
        std::string what;
        // These are the exit codes of a normal run as --help lists them: 0 and 2 hand commands
        // off, 3 restarts, and the rest ends the menu.
        switch (ended.code) {
        case 0:
        case 2:
            shot.ending = SnapshotEnding::HANDOFF;
            what = "the option hands its commands to corva here: the picture is the screen before "
                   "the hand-off; nothing was written or run";
            break;
        case 3:
            shot.ending = SnapshotEnding::REBOOT;
            what = "#reboot ends the menu here: the picture is the screen before it";
            break;
        default:
            shot.ending = SnapshotEnding::EXIT;
            what = "the menu ends here: the picture is the screen before the ending";
            break;
        }
        // Keys still in the host's queue were not reached. If Enter hands off in "Enter Down
        // Down", the message ends with "(2 keys after it not typed)".
        if (!host.keys.empty())
            what += " (" + std::to_string(host.keys.size()) + (host.keys.size() == 1 ? " key" : " keys") +
                    " after it not typed)";
        shot.message = "corvalis: " + what + "\n";
    }
    // Reached after InputExhausted and after an ending without an error report, so a grid in the
    // result belongs to a run that can be drawn.
    shot.grid = host.presented;
    shot.cursor = host.presented_cursor;
    return shot;
}

int run_snapshot(const SnapshotRequest& request) {
    // Registered before the snapshot starts anything, so the directory services are stopped at
    // process exit whichever return is taken below.
    std::atexit(netware::stop_directory_services);
    const Snapshot shot = take_snapshot(request, platform::snapshot_host());
    if (shot.ending == SnapshotEnding::BAD_REQUEST || shot.ending == SnapshotEnding::FAILED) {
        write_error(shot.message);
        // 2 blames the request and 1 the script, as --help promises; nothing has been written to
        // the output at this point.
        return shot.ending == SnapshotEnding::BAD_REQUEST ? 2 : 1;
    }
    const std::string picture = platform::draw_picture(shot.grid, shot.cursor, request.format);
    if (!request.output.empty()) {
        if (!platform::replace_file(request.output, picture)) {
            write_error("corvalis: cannot write " + request.output + "\n");
            return 1;
        }
    } else if (write_standard_output(picture) != 0) {
        // No message here, since write_standard_output has already reported the failure.
        return 1;
    }
    // Said after the picture is written, so a failed write is not followed by a note about the
    // picture. An ending such as a hand-off still exits with 0, because the picture exists; when
    // the keys simply ran out the message is empty and nothing is printed.
    write_error(shot.message);
    return 0;
}

}  // namespace app
