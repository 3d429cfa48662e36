// corvalis --check. The script is read by the loader itself, with a watcher that notes where
// every record and '#' line stands; nothing of the loading is done again here. What the
// loader accepts but a start would show only later, or never, is then looked for in the
// records it built, with the same operations a start uses (classification, substitution,
// the sizes of windows and boxes).
#include "app/check.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <charconv>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/fatal.h"
#include "commands/disk.h"
#include "commands/prompts.h"
#include "commands/runner.h"
#include "conditions/conditions.h"
#include "netware/netware.h"
#include "platform/keys.h"
#include "platform/pam.h"
#include "platform/passwords.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "screen/text_box.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/directives.h"
#include "script/environment.h"
#include "script/fields.h"
#include "script/messages.h"
#include "script/reader.h"
#include "script/records.h"
#include "script/settings.h"
#include "script/substitution.h"

namespace app {

using script::Message;
namespace {

// The screen every size is judged against: what any terminal offers.
constexpr int standard_columns = 80;
constexpr int standard_last_row = 24;

struct Position {
    uint32_t file = 0;   // index into Checker::files
    uint32_t line = 0;   // 0: the file as a whole
    uint64_t order = 0;  // when the loader met it, for the order of the warnings
};

struct Warning {
    Position where;
    std::string text;  // the whole line: "FILE:LINE: warning: …"
};

// Titles compared as a label finds them: ASCII letters in either case.
struct FoldedHash {
    size_t operator()(std::string_view text) const {
        size_t h = 14695981039346656037u;
        for (char c : text) h = (h ^ size_t(uint8_t(platform::ascii_lower(c)))) * 1099511628211u;
        return h;
    }
};
struct FoldedEqual {
    bool operator()(std::string_view a, std::string_view b) const {
        return platform::same_ascii_letters(a, b);
    }
};

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

bool is_quoted(const script::CommandLine* line) {
    return line && !line->text.empty() && line->text[0] == '"';
}

// The first word of a directive line, for naming it ("#if_member").
std::string_view first_word(std::string_view line) { return line.substr(0, line.find(' ')); }

// Whether a field holds more than one run of digits: "1 15 1 14" where commas were meant.
bool several_numbers(std::string_view text, size_t pos) {
    const std::string_view field = text.substr(std::min(pos, text.size()));
    const std::string_view value = field.substr(0, field.find(','));
    int runs = 0;
    bool in_run = false;
    for (char c : value) {
        const bool digit = c >= '0' && c <= '9';
        if (digit && !in_run) ++runs;
        in_run = digit;
    }
    return runs > 1;
}

// What the keys pressed before any '#key' is looked at are called; empty when a '#key' of
// this code can be given.
std::string_view key_taken_first(uint8_t ch, uint8_t code) {
    if (ch != 0) {
        switch (ch) {
            case 8:
            case 127: return "Backspace";
            case 13: return "Enter";
            case 27: return "Esc";
            default: return {};
        }
    }
    namespace scan = platform::scan;
    if (code >= scan::f(1) && code <= scan::f(10))
        return "a function key F1-F10 (#f1 to #f10 define them)";
    switch (code) {
        case scan::home: return "Home";
        case scan::up: return "Up";
        case scan::page_up: return "PgUp";
        case scan::left: return "Left";
        case scan::end: return "End";
        case scan::down: return "Down";
        case scan::page_down: return "PgDn";
        case scan::del: return "Del";
        default: return {};
    }
}

class Checker : public script::LoadWatcher {
public:
    std::vector<std::string> files;
    std::vector<Warning> warnings;

    // The loader's hooks.
    void file_opened(const std::string& name) override {
        files.push_back(name);
        reading.push_back(uint32_t(files.size() - 1));
        sections.emplace_back();
    }
    void file_ended() override {
        for (const Section& s : sections.back()) {
            if (s.stray_else) continue;  // told at the #else already
            warn(s.where, s.keyword + " without #endif: the section runs to the end of the file");
        }
        sections.pop_back();
        reading.pop_back();
    }
    void menu_added(std::string_view line, const script::Menu& menu) override {
        const Position p = here();
        remember(&menu, p);
        const size_t column_at = script::next_field(line, 1);
        const size_t row_at = script::next_field(line, column_at);
        palette_field(p, line, script::next_field(line, row_at), "the default palette is used");
    }
    // Items draw no warning of their own: their places need not be kept.
    void command_added(const script::CommandLine& command) override {
        remember(&command, here());
    }
    void directive_read(std::string_view line) override {
        section_line(line);
        settings_directive(line);
    }
    void directive_skipped(std::string_view line) override { section_line(line); }
    void key_defined(int slot, const script::MenuItem& record) override {
        const Position p = here();
        remember(&record, p);
        if (slot == 0) return;
        if (slot <= 10) {
            if (function_keys[size_t(slot)].order != 0) {
                std::string& line = warning_at(p);
                line += 'F';
                line += std::to_string(slot);
                line += " is defined again: this definition replaces the one at ";
                append_where(line, function_keys[size_t(slot)]);
            }
            function_keys[size_t(slot)] = p;
            return;
        }
        const uint8_t ch = record.number;
        const uint8_t scan = record.text_length;
        const std::string name = ch != 0 ? "#key " + std::to_string(ch)
                                         : "#key 0," + std::to_string(scan);
        if (ch == 0 && scan == 0) {
            warn(p, "#key names no key: it takes a character code, or 0 and a scan code "
                    "(#key 0,45 is Alt-X); see corvalis.mnu(5)");
        } else if (const std::string_view taken = key_taken_first(ch, scan); !taken.empty()) {
            warn(p, name + " never runs: " + std::string(taken) + " is taken before any #key");
        }
        for (const KeyDefinition& earlier : keys) {
            const bool same = ch != 0 ? earlier.ch == ch : earlier.ch == 0 && earlier.scan == scan;
            if (same) {
                warn(p, name + " is defined again: the definition at " + where(earlier.where) +
                            " is the one that runs");
                break;
            }
        }
        keys.push_back(KeyDefinition{ch, scan, p});
    }
    void box_added(const script::DisplayBox& box) override { remember(&box, here()); }

    // After loading: the records as a start would use them.
    void examine();

    // Where a record stands. Most scripts ask this a few times, for their warnings: a walk
    // of the records then costs less than an index of them, which is made only for many.
    Position position_of(const void* record) {
        if (index.empty() && ++lookups > 32) {
            index.resize(made.size());
            for (uint32_t i = 0; i < made.size(); ++i) index[i] = i;
            std::sort(index.begin(), index.end(), [this](uint32_t a, uint32_t b) {
                return std::less<>()(made[a].record, made[b].record);
            });
        }
        const auto at = [this](size_t i) {
            return Position{made[i].file, made[i].line, uint64_t(i) + 1};
        };
        if (!index.empty()) {
            const auto found = std::lower_bound(index.begin(), index.end(), record,
                                                [this](uint32_t i, const void* r) {
                                                    return std::less<>()(made[i].record, r);
                                                });
            return found != index.end() && made[*found].record == record ? at(*found) : Position{};
        }
        for (size_t i = 0; i < made.size(); ++i)
            if (made[i].record == record) return at(i);
        return Position{};
    }
    std::string where(const Position& p) const {
        std::string text;
        append_where(text, p);
        return text;
    }
    void append_where(std::string& out, const Position& p) const {
        out += files.empty() ? std::string_view("corvalis") : std::string_view(files[p.file]);
        if (p.line != 0) {
            char number[16];
            number[0] = ':';
            const auto end = std::to_chars(number + 1, number + sizeof number, p.line).ptr;
            out.append(number, size_t(end - number));
        }
    }
    // A new warning's line, "FILE:LINE: warning: ", for the caller to end with its text.
    std::string& warning_at(const Position& p) {
        std::string line;
        line.reserve(files.empty() ? 32 : files[p.file].size() + 120);
        append_where(line, p);
        line += ": warning: ";
        warnings.push_back(Warning{p, std::move(line)});
        return warnings.back().text;
    }
    void warn(const Position& p, std::string_view text) { warning_at(p) += text; }

private:
    struct Section {
        Position where;
        std::string keyword;
        bool stray_else = false;
    };
    struct KeyDefinition {
        uint8_t ch;
        uint8_t scan;
        Position where;
    };

    Position here() {
        // Records are told in the order made: the next one's place in `made` orders what is
        // told now.
        return Position{reading.empty() ? 0 : reading.back(), script::loader.line_number,
                        made.size() + 1};
    }

    // The nesting of load-time sections in each file, as the skip counts it.
    void section_line(std::string_view line) {
        if (sections.empty()) return;
        std::vector<Section>& open = sections.back();
        switch (conditions::section_line(line)) {
            case conditions::SectionLine::OPENS:
                open.push_back(Section{here(), std::string(first_word(line))});
                break;
            case conditions::SectionLine::ELSE:
                if (open.empty()) {
                    const Position p = here();
                    warn(p, "#else without #if: the lines after it are skipped up to the next #endif");
                    open.push_back(Section{p, "#else", true});
                }
                break;
            case conditions::SectionLine::ENDIF:
                if (open.empty()) warn(here(), "#endif without #if");
                else open.pop_back();
                break;
            case conditions::SectionLine::NONE: break;
        }
    }

    // A palette number where the line gives one: a number of 10 or more names no row.
    void palette_field(const Position& p, std::string_view text, size_t pos, std::string_view then) {
        const std::optional<unsigned> n = script::field_number(text, pos);
        if (n && *n >= script::palette_rows && *n <= 255)
            warn(p, "palette " + std::to_string(*n) + " has no row (palettes are 0 to 9): " +
                        std::string(then));
    }

    void settings_directive(std::string_view line) {
        // Only these name a palette: "palette", "default ", "display", "header ", "message ",
        // "error ".
        const char first = line.size() > 1 ? char(line[1] | 0x20) : ' ';
        if (first != 'p' && first != 'd' && first != 'h' && first != 'm' && first != 'e') return;
        const std::string_view keyword = script::directive_keyword(line);
        const std::string_view d = line.substr(1);
        const Position p = here();
        if (keyword == "palette") {
            palette_field(p, d, 0, "#palette changes palette 0");
            size_t pos = script::value_after_equals(d);
            for (int colour = 0; colour < 7 && pos < d.size(); ++colour) {
                if (several_numbers(d, pos)) {
                    warn(p, "#palette takes its seven colours separated by commas: of " +
                                quoted(d.substr(pos, d.find(',', pos) - pos)) +
                                " only the first number is read");
                    break;
                }
                pos = script::next_field(d, pos);
            }
        } else if (keyword == "default " || keyword == "header " || keyword == "message " ||
                   keyword == "error ") {
            const size_t sub = script::skip_word(d);
            if (script::match_keyword(d.substr(sub), "palette"))
                palette_field(p, d, sub, "the setting keeps its value");
        } else if (keyword == "display") {
            const size_t column_at = script::next_field(d);
            const size_t row_at = script::next_field(d, column_at);
            palette_field(p, d, script::next_field(d, row_at), "the box is drawn in palette 9");
        }
    }

    std::vector<uint32_t> reading;                // the files being read, outermost first
    std::vector<std::vector<Section>> sections;   // the open sections of each
    struct Made {
        const void* record;
        uint32_t file;
        uint32_t line;
    };
    void remember(const void* record, const Position& p) { made.push_back(Made{record, p.file, p.line}); }
    std::vector<Made> made;  // every record and where it stands, in the order made
    std::vector<uint32_t> index;  // made's places in the order of their records, for many look-ups
    int lookups = 0;
    std::array<Position, 11> function_keys{};
    std::vector<KeyDefinition> keys;
};

[[noreturn]] void fail(const std::string& where, const std::string& text);

// The options and menus a start can reach, and what their commands do.
class RecordExamination {
public:
    explicit RecordExamination(Checker& c) : checker(c) {}

    void run() {
        titles();
        for (uint32_t m = 0; m < menus.size(); ++m)
            for (const script::MenuItem* item = menus[m]->first_item; item; item = item->next)
                if (item->commands) option(item->commands, m);
        for (const script::MenuItem* record : script::records.key_table)
            if (record && record->commands) option(record->commands, from_anywhere);
        reachable_menus();
        menu_sizes();
        display_boxes();
        guarded_files(passwords());
    }

private:
    Checker& checker;
    // The menus in script order; a menu is known by its place there.
    std::vector<const script::Menu*> menus;
    // Every menu title (lower case) and the first menu that has it: the one a label opens.
    std::unordered_map<std::string_view, uint32_t, FoldedHash, FoldedEqual> by_title;
    // Which menu's options open which menu; the key table's options open from anywhere.
    static constexpr uint32_t from_anywhere = UINT32_MAX;
    std::vector<std::pair<uint32_t, uint32_t>> opens;
    std::vector<bool> opened_at_all;
    struct PasswordLine {
        const script::CommandLine* line;
        bool plain;       // written as it is typed, not as a hash
        bool unreadable;  // a hash libxcrypt cannot read: every text is refused
        std::string pam_service;  // the service of "$pam$…" (then neither of the others)
    };
    std::vector<PasswordLine> password_lines;
    std::string value;  // an environment variable's value, looked up (kept for its room)

    void warn(const void* record, std::string text) {
        checker.warn(checker.position_of(record), std::move(text));
    }

    void titles() {
        for (const script::Menu* m = script::records.first_menu; m; m = m->next) {
            const auto [at, added] = by_title.emplace(std::string_view(m->title), uint32_t(menus.size()));
            if (!added)
                warn(m, "menu " + quoted(m->title) + " is never opened: the menu at " +
                            checker.where(checker.position_of(menus[at->second])) +
                            " has the same title, and a label opens the first");
            menus.push_back(m);
        }
        opened_at_all.assign(menus.size(), false);
    }

    // One option's command lines, as the runner takes them.
    void option(const script::CommandLine* first, uint32_t menu) {
        std::vector<std::string> asked;  // the tokens of #ask and #floppy so far
        bool handed_off = false;  // past the first ordinary command: written for the shell
        for (const script::CommandLine* c = first; c; c = c->next) {
            const std::string_view written = c->text;
            // Substitution changes only a text with a '%' in it, and the class only of a text
            // that begins with it, or with '#' and has it where a keyword would stand (the
            // longest is 12 characters).
            const size_t percent = written.find('%');
            std::string expanded;
            std::string_view text = written;
            const auto expand = [&] {
                if (percent != std::string_view::npos && expanded.empty()) {
                    expanded = script::expand_text(written);
                    text = expanded;
                }
            };
            if (!written.empty() && (written[0] == '%' || (written[0] == '#' && percent < 13))) expand();
            const commands::CommandClass kind = commands::classify_command(text);
            if (kind == commands::CMD_ASK || kind == commands::CMD_FLOPPY || kind == commands::CMD_SPACE ||
                kind == commands::CMD_DISPLAY)
                expand();
            if (kind == commands::CMD_EXIT) return;
            if (handed_off || kind == commands::CMD_PLAIN) {
                handed_off = true;
                if (kind < commands::CMD_IF) {
                    references(c, written, asked);
                    if (script::settings.kiosk) kiosk_command(c, written);
                }
                continue;
            }
            switch (kind) {
                case commands::CMD_MENU:
                    // The runner stops there: the lines after it never run.
                    menu_command(c, asked, menu);
                    return;
                case commands::CMD_ASK:
                    references(c, written, asked);
                    asked.push_back(commands::answer_token(text));
                    ask_fields(c, text);
                    break;
                case commands::CMD_FLOPPY:
                    references(c, written, asked);
                    asked.push_back(commands::answer_token(text));
                    if (platform::host().floppy_count() == 0)
                        warn(c, "#floppy: this machine has no floppy drive; the option stops at " +
                                    quoted(script::message(Message::NO_DISKETTE_FOUND)));
                    break;
                case commands::CMD_SPACE:
                    references(c, written, asked);
                    space(c, text);
                    break;
                case commands::CMD_PASSWORD: {
                    references(c, written, asked);
                    expand();
                    const std::string_view expected = text.substr(script::skip_word(text));
                    if (const auto service = commands::pam_service_of(expected)) {
                        password_lines.push_back(PasswordLine{c, false, false, std::string(*service)});
                        break;
                    }
                    const std::string_view hash = commands::password_hash_of(expected);
                    password_lines.push_back(PasswordLine{
                        c, hash.empty(), !hash.empty() && !platform::readable_password_hash(hash), {}});
                    break;
                }
                case commands::CMD_DISPLAY:
                    references(c, written, asked);
                    display_command(c, text, asked);
                    break;
                case commands::CMD_IF:
                case commands::CMD_IF_USERNAME:
                case commands::CMD_IF_MEMBER:
                case commands::CMD_IF_EXIST:
                case commands::CMD_ELSE:
                case commands::CMD_ENDIF:
                    // A condition may test whether a name is set at all.
                    break;
                default: references(c, written, asked); break;
            }
            // The quoted lines after a command are its data, never run.
            while (is_quoted(c->next)) c = c->next;
        }
    }

    void menu_command(const script::CommandLine* c, const std::vector<std::string>& asked,
                      uint32_t from) {
        const std::string_view written = c->text;
        // A label that begins with an answer is whatever the user answers.
        for (const std::string& token : asked)
            if (script::match_keyword(written, token)) return;
        const std::string_view label = written.substr(1);
        const auto found = by_title.find(label);
        if (found == by_title.end()) {
            warn(c, quoted(written) + " opens no menu: no menu has the title " + quoted(label) +
                        "; choosing it shows " + quoted(script::message(Message::MENU_NOT_FOUND)));
            return;
        }
        opened_at_all[found->second] = true;
        opens.emplace_back(from, found->second);
    }

    // Every %NAME% of a command that neither an earlier answer nor the environment gives:
    // it stays as written.
    void references(const script::CommandLine* c, std::string_view text,
                    const std::vector<std::string>& asked) {
        for (size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i)) {
            const std::string_view at = text.substr(i);
            const auto answer = std::find_if(asked.begin(), asked.end(), [&](const std::string& t) {
                return script::match_keyword(at, t);
            });
            if (answer != asked.end()) {
                i += answer->size();
                continue;
            }
            const size_t close = text.find('%', i + 1);
            if (close == std::string_view::npos) return;
            const std::string_view name = text.substr(i + 1, close - i - 1);
            if (!name.empty() && name.find(' ') == std::string_view::npos) {
                if (script::get_parent_variable(at, value, script::text_room)) {
                    i = close + 1;
                    continue;
                }
                warn(c, "%" + std::string(name) + "% is set by no earlier #ask of this option "
                          "and is not in the environment: it stays as written");
            }
            ++i;  // the closing '%' may begin a further reference
        }
    }

    // A number the runner reads with parse_number: above 255 it ends the menu.
    bool number_in_range(const void* record, std::string_view text, size_t pos) {
        const std::optional<unsigned> n = script::field_number(text, pos);
        if (!n || *n <= 255) return true;
        warn(record, std::to_string(*n) + " is above 255: choosing the option ends the menu with " +
                         quoted(script::message(Message::ILLEGAL_VALUE)));
        return false;
    }

    void palette_in_range(const void* record, std::string_view text, size_t pos) {
        if (!number_in_range(record, text, pos)) return;
        const std::optional<unsigned> n = script::field_number(text, pos);
        if (n && *n >= script::palette_rows)
            warn(record, "palette " + std::to_string(*n) +
                             " has no row (palettes are 0 to 9): the box keeps its default palette");
    }

    void ask_fields(const script::CommandLine* c, std::string_view text) {
        const std::string_view fields = text.substr(script::next_field(text, script::skip_word(text)));
        const size_t column_at = script::next_field(fields, 0);
        const size_t row_at = script::next_field(fields, column_at);
        number_in_range(c, fields, column_at);
        number_in_range(c, fields, row_at);
        palette_in_range(c, fields, script::next_field(fields, row_at));
    }

    void display_command(const script::CommandLine* c, std::string_view text,
                         const std::vector<std::string>& asked) {
        const size_t column_at = script::next_field(text, 0);
        const size_t row_at = script::next_field(text, column_at);
        const bool column_ok = number_in_range(c, text, column_at);
        const bool row_ok = number_in_range(c, text, row_at);
        palette_in_range(c, text, script::next_field(text, row_at));
        for (const script::CommandLine* line = c->next; is_quoted(line); line = line->next)
            references(line, line->text, asked);
        if (column_ok && row_ok)
            box_size(c, c->next, script::parse_number(text, column_at, 255),
                     script::parse_number(text, row_at, 255), "the #display box");
    }

    void box_size(const void* record, const script::CommandLine* lines, uint8_t column,
                  uint8_t row, std::string_view what) {
        const std::vector<std::string> shown = screen::display_lines(lines);
        const int longest = screen::longest_line(shown);
        if (!screen::text_box_geometry(int(shown.size()), longest, column, row, standard_columns,
                                       standard_last_row))
            warn(record, std::string(what) + " (" + std::to_string(shown.size()) + " lines, the longest " +
                             std::to_string(longest) + " columns) does not fit on 80 x 25: it shows " +
                             quoted(script::message(Message::BOX_TOO_LARGE)));
    }

    void space(const script::CommandLine* c, std::string_view text) {
        const std::optional<uint8_t> drive = commands::space_drive(text);
        if (!drive) {
            warn(c, "#space needs a drive letter, a colon and a blank before the amount "
                    "(#space C: 500): the option stops with " +
                        quoted(script::message(Message::INVALID_DRIVE)));
            return;
        }
        // 0 the current directory's file system, A: and B: the floppy drives, C: the root.
        if (*drive > 3) {
            const char letter = char(*drive + 64);
            warn(c, "#space on drive " + std::string(1, letter) +
                        ": always passes: no drive but A:, B: and C: is ever readable on Linux");
        }
    }

    void reachable_menus() {
        // From the first menu along the options; the keys' options from anywhere.
        std::sort(opens.begin(), opens.end());
        std::vector<bool> shown(menus.size(), false);
        std::vector<uint32_t> next;
        if (!menus.empty()) next.push_back(0);
        for (auto at = std::lower_bound(opens.begin(), opens.end(), std::pair(from_anywhere, 0u));
             at != opens.end(); ++at)
            next.push_back(at->second);
        while (!next.empty()) {
            const uint32_t m = next.back();
            next.pop_back();
            if (shown[m]) continue;
            shown[m] = true;
            for (auto at = std::lower_bound(opens.begin(), opens.end(), std::pair(m, 0u));
                 at != opens.end() && at->first == m; ++at)
                next.push_back(at->second);
        }
        for (uint32_t m = 0; m < menus.size(); ++m) {
            const script::Menu* menu = menus[m];
            if (shown[m] || by_title[std::string_view(menu->title)] != m) continue;  // a twin is told already
            if (opened_at_all[m])
                warn(menu, "menu " + quoted(menu->title) + " is opened only from menus that are never shown");
            else
                warn(menu, "nothing opens menu " + quoted(menu->title) + ": no option has the command %" +
                               std::string(menu->title));
        }
    }

    void menu_sizes() {
        for (const script::Menu* m = script::records.first_menu; m; m = m->next) {
            const screen::MenuSize size = screen::menu_size(*m, script::settings.quickselect);
            if (!screen::menu_fits(size, standard_columns, standard_last_row))
                warn(m, "menu " + quoted(m->title) + " (" + std::to_string(m->item_count) + " lines, " +
                            std::to_string(size.width) + " columns wide) is too large for 80 x 25: "
                            "at most 17 lines and 78 columns with the frame; it shows " +
                            quoted(script::message(Message::MENU_TOO_LARGE)));
            else if (m != script::records.first_menu && !screen::first_option_of(*m))
                warn(m, "menu " + quoted(m->title) + " has no option to choose: opening it shows " +
                            quoted(script::message(Message::NO_CHOOSABLE_OPTIONS)));
        }
    }

    void display_boxes() {
        for (const script::DisplayBox* box = script::records.first_display_box; box; box = box->next)
            box_size(box, box->lines, box->column, box->row, "the display box");
    }

    // What a kiosk cannot close, where a command line starts it: a shell or an interpreter
    // (whoever chooses the option gets what it runs), a login elsewhere or as another user,
    // and an editor by a name other than the one corva starts restricted. The programs
    // these commands start are another matter: the kiosk closes their escapes.
    void kiosk_command(const script::CommandLine* c, std::string_view text) {
        struct Opening {
            std::string_view program;
            std::string_view what;
        };
        static constexpr Opening openings[] = {
            {"sh", "a shell"}, {"bash", "a shell"}, {"dash", "a shell"}, {"rbash", "a shell"},
            {"zsh", "a shell"}, {"ksh", "a shell"}, {"mksh", "a shell"}, {"csh", "a shell"},
            {"tcsh", "a shell"}, {"fish", "a shell"}, {"busybox", "a shell"},
            {"python", "an interpreter"}, {"python3", "an interpreter"}, {"perl", "an interpreter"},
            {"ruby", "an interpreter"}, {"lua", "an interpreter"}, {"tclsh", "an interpreter"},
            {"php", "an interpreter"}, {"node", "an interpreter"},
            {"ssh", "a login elsewhere"}, {"su", "a login as another user"},
        };
        static constexpr std::string_view editors[] = {"vi", "vim", "view", "nano"};
        // Words that run the word after them as a program, past corva's names for the editors.
        static constexpr std::string_view runners[] = {"command", "exec", "env"};
        // The next word from `at`, past blanks, options and the variables set for the command
        // alone (none of them when `options` is false); empty at the end of the command.
        const auto next_word = [&text](size_t& at, bool options) {
            for (;;) {
                at = text.find_first_not_of(" \t", std::min(at, text.size()));
                if (at == std::string_view::npos) return std::string_view();
                const size_t end = std::min(text.find_first_of(" \t;|&", at), text.size());
                const std::string_view word = text.substr(at, end - at);
                at = end;
                const size_t equals = word.find('=');
                const bool assignment = equals != std::string_view::npos && equals > 0 && word[0] != '-';
                if (word.empty() || !(assignment || (options && word[0] == '-'))) return word;
            }
        };
        const auto name_of = [](std::string_view w) { return w.substr(w.rfind('/') + 1); };
        const auto is_editor = [](std::string_view name) {
            return std::find(std::begin(editors), std::end(editors), name) != std::end(editors);
        };
        // One simple command from `at`; true when it drew a warning.
        const auto command_at = [&](size_t at) {
            std::string_view word = next_word(at, false);
            if (word.empty()) return false;
            const size_t start = size_t(word.data() - text.data());
            std::string_view name = name_of(word);
            for (const Opening& o : openings) {
                if (name != o.program) continue;
                warn(c, "#kiosk: " + quoted(word) + " starts " + std::string(o.what) +
                            ": whoever chooses the option can run any command there");
                return true;
            }
            bool past_names = name != word;  // a path
            if (std::find(std::begin(runners), std::end(runners), word) != std::end(runners)) {
                name = name_of(next_word(at, true));
                past_names = true;
            }
            if (!past_names || !is_editor(name)) return false;
            warn(c, "#kiosk: " + quoted(text.substr(start, at - start)) + " starts " +
                        std::string(name) + " unrestricted: write " + std::string(name) +
                        " alone, the name corva starts in its restricted mode");
            return true;
        };
        // Each command of the line begins after a ; | or & outside quotes; one warning a line.
        char quote = 0;
        if (command_at(0)) return;
        for (size_t i = 0; i < text.size(); ++i) {
            const char ch = text[i];
            if (quote) {
                if (ch == quote) quote = 0;
            } else if (ch == '\'' || ch == '"') {
                quote = ch;
            } else if ((ch == ';' || ch == '|' || ch == '&') && command_at(i + 1)) {
                return;
            }
        }
    }

    // A password is only as good as the files that hold the script; a hash is only good when
    // libxcrypt can read it. The files already warned about, for guarded_files.
    std::unordered_set<uint32_t> passwords() {
        std::unordered_set<uint32_t> told;
        if (password_lines.empty()) return told;
        for (const PasswordLine& p : password_lines) {
            if (p.unreadable)
                fail(checker.where(checker.position_of(p.line)),
                     "#password holds a hash that libxcrypt cannot read: every password is refused");
            if (!p.pam_service.empty() && !platform::usable_pam_service(p.pam_service))
                fail(checker.where(checker.position_of(p.line)),
                     "#password $pam$" + p.pam_service + ": not a PAM service name (letters, digits, "
                     "'.', '_' and '-'): every password is refused");
        }
        pam_services();
        std::unordered_set<uint32_t> told_plain;
        for (const PasswordLine& password : password_lines) {
            const Position p = checker.position_of(password.line);
            const bool first_in_file = told.insert(p.file).second;
            const bool first_plain = password.plain && told_plain.insert(p.file).second;
            if (!first_in_file && !first_plain) continue;
            struct stat st {};
            if (::stat(checker.files[p.file].c_str(), &st) != 0) continue;
            const unsigned mode = unsigned(st.st_mode) & 0777u;
            char octal[8];
            std::snprintf(octal, sizeof octal, "%04o", mode);
            if (first_in_file && (mode & 0022u))
                checker.warn(p, std::string("#password in a script that users other than its owner can "
                                            "write (mode ") + octal + "): they can change the password");
            // A hash may be read: it is what keeps the password from those who read it.
            if (first_plain && (mode & 0004u))
                checker.warn(p, std::string("#password in a script that anyone can read (mode ") + octal +
                                    "): the password is only a casual guard; write a hash of it "
                                    "there (corvalis --hash-password)");
        }
        return told;
    }

    // Any file of the script can change what the options do: whoever can write one gets past
    // a password, or out of a kiosk.
    void guarded_files(const std::unordered_set<uint32_t>& told) {
        const bool kiosk = script::settings.kiosk;
        if (password_lines.empty() && !kiosk) return;
        const std::string_view script_kind = !kiosk                 ? "a script with #password"
                                             : password_lines.empty() ? "a kiosk script"
                                                                      : "a kiosk script with #password";
        for (uint32_t f = 0; f < checker.files.size(); ++f) {
            if (told.count(f)) continue;
            struct stat st {};
            if (::stat(checker.files[f].c_str(), &st) != 0 || (st.st_mode & 0022u) == 0) continue;
            char octal[8];
            std::snprintf(octal, sizeof octal, "%04o", unsigned(st.st_mode) & 0777u);
            checker.warn(Position{f, 0, 0}, "users other than its owner can write this file of " +
                                                std::string(script_kind) + " (mode " + octal +
                                                "): they can change what the options do");
        }
    }

    // A service without its file is run by PAM's "other" service, which the site may not mean.
    void pam_services() {
        for (const PasswordLine& p : password_lines) {
            if (p.pam_service.empty()) continue;
            const std::string file = std::string(platform::PAM_SERVICE_DIRECTORY) + "/" + p.pam_service;
            if (!platform::path_exists(file))
                checker.warn(checker.position_of(p.line),
                             "#password $pam$" + p.pam_service + ": there is no " + file +
                                 "; PAM checks the password with its \"other\" service instead");
        }
    }
};

void Checker::examine() { RecordExamination(*this).run(); }

// An error found after loading: reported as fatal_error reports one, and the check ends.
[[noreturn]] void fail(const std::string& where, const std::string& text) {
    platform::host().write_error(where + ": " + text + "\n");
    end_program(1);
}

}  // namespace

std::vector<std::string> examine_script(const std::string& script) {
    Checker checker;
    script::loader.watcher = &checker;
    script::load_main_script(script.c_str());
    script::loader.watcher = nullptr;

    if (checker.files.empty()) fail(script, script::message(Message::CANNOT_OPEN_FILE));
    const script::Menu* first = script::records.first_menu;
    if (!first)
        fail(script, script::message(Message::CANNOT_DISPLAY_SCRIPT) +
                         " (no menu: a heading line begins with %)");
    if (!screen::first_option_of(*first))
        fail(checker.where(checker.position_of(first)),
             script::message(Message::CANNOT_DISPLAY_SCRIPT) + " (" +
                 script::message(Message::NO_CHOOSABLE_OPTIONS) + ")");

    checker.examine();
    std::stable_sort(checker.warnings.begin(), checker.warnings.end(),
                     [](const Warning& a, const Warning& b) { return a.where.order < b.where.order; });
    std::vector<std::string> lines;
    lines.reserve(checker.warnings.size());
    for (Warning& w : checker.warnings) lines.push_back(std::move(w.text));
    return lines;
}

int run_check(const CheckRequest& request) {
    // A start's steps, less the terminal, the hand-off name and the first display.
    platform::set_host(&platform::batch_host());
    set_report_form(ReportForm::LINE);
    netware::client_init();
    netware::defer_directory_services();
    std::atexit(netware::stop_directory_services);
    if (!request.user.empty()) {
        if (const std::string why = netware::answer_for_user(request.user); !why.empty()) {
            platform::host().write_error("corvalis: --user " + request.user + ": " + why + "\n");
            return 1;
        }
    }
    screen::init_video(request.display_word);
    screen::init_mouse();

    const std::vector<std::string> warnings = examine_script(request.script);
    std::string report;
    for (const std::string& line : warnings) report += line + "\n";
    platform::host().write_error(report);
    return request.strict && !warnings.empty() ? 1 : 0;
}

}  // namespace app
