// The '#' directives: the dispatch by keyword in its fixed order, the settings and block
// records each one makes, and the reading of included files in place of the directive.
//
// Keywords are prefixes (match_keyword), so a longer keyword stands before its prefixes and
// a keyword ending in a blank needs a blank or the end of the line after it.
#include "script/directives.h"

#include <algorithm>
#include <iterator>

#include "app/fatal.h"
#include "conditions/conditions.h"
#include "platform/text.h"
#include "script/fields.h"
#include "script/reader.h"
#include "script/records.h"
#include "script/settings.h"
#include "script/substitution.h"

namespace script {
namespace {

// Files open at once, the main script included. Each level holds a file and its buffer.
constexpr int most_include_depth = 16;

using Handler = void (*)(std::string_view d, ScriptFile& file);

void load_condition(conditions::Test test, std::string_view d, ScriptFile& file) {
    const std::string text = expand_text(d);
    if (!conditions::evaluate_condition(test, text, conditions::Moment::LOAD))
        conditions::skip_section(file);
}

void if_compare(std::string_view d, ScriptFile& f) { load_condition(conditions::Test::COMPARE, d, f); }
void if_member(std::string_view d, ScriptFile& f) { load_condition(conditions::Test::MEMBER, d, f); }
void if_username(std::string_view d, ScriptFile& f) { load_condition(conditions::Test::USERNAME, d, f); }
void if_exist(std::string_view d, ScriptFile& f) { load_condition(conditions::Test::EXIST, d, f); }
// Met while reading: the section it closes was being read, so its other branch is skipped.
void else_section(std::string_view, ScriptFile& f) { conditions::skip_section(f); }
void endif_section(std::string_view, ScriptFile&) {}
void nocomments(std::string_view, ScriptFile&) { settings.comments = false; }
void comments(std::string_view, ScriptFile&) { settings.comments = true; }
void include_if_exist(std::string_view d, ScriptFile&) { include_script(d, false); }
void include(std::string_view d, ScriptFile&) { include_script(d, true); }

void palette(std::string_view d, ScriptFile&) {
    const uint8_t n = parse_palette_number(d, 0, 0);
    Palette& row = settings.palette_table[n];
    size_t pos = value_after_equals(d);
    for (uint8_t& colour : row) {
        colour = parse_number(d, pos, colour);
        pos = next_field(d, pos);
    }
}

// A block directive's record of the MenuItem layout becomes current, so that the command
// lines after it attach there.
MenuItem* block_record(std::string_view text) {
    MenuItem* record = records.new_item();
    record->text = records.keep_text(text);
    loader.current_item = record;
    loader.current_command = nullptr;
    loader.current_box = nullptr;
    return record;
}

void timer(std::string_view d, ScriptFile&) {
    const uint8_t minutes = parse_number(d, 0, 15);
    settings.timer_countdown = settings.timer_reload = uint8_t(minutes + 1);
    records.key_table[0] = block_record({});
    if (loader.watcher) loader.watcher->key_defined(0, *records.key_table[0]);
}

// The text after '=', which must not be empty, substituted.
std::string required_text(std::string_view d) {
    const std::string_view value = d.substr(value_after_equals(d));
    if (value.empty()) app::fatal_error(Message::ILLEGAL_VALUE);
    return expand_text(value);
}

void saver(std::string_view d, ScriptFile&) {
    if (!match_keyword(d.substr(skip_word(d)), "message")) app::fatal_error(Message::SYNTAX_ERROR);
    settings.saver_message = required_text(d);
}

void function_key(std::string_view d, ScriptFile&) {
    const uint8_t n = parse_number(d, 0, 0);
    if (n == 0 || n > 10) app::fatal_error(Message::ILLEGAL_VALUE);
    MenuItem* record = block_record(d.substr(value_after_equals(d)));
    record->text_length = uint8_t(std::min<size_t>(platform::text_width(record->text), 255));
    record->number = 0;
    records.key_table[n] = record;
    if (loader.watcher) loader.watcher->key_defined(n, *record);
}

void key(std::string_view d, ScriptFile&) {
    if (records.key_count >= key_slots) app::fatal_error(Message::MEMORY_ERROR);
    MenuItem* record = block_record({});
    record->number = parse_number(d, 0, 0);
    record->text_length = parse_number(d, next_field(d), 0);
    if (loader.watcher) loader.watcher->key_defined(records.key_count, *record);
    records.key_table[records.key_count++] = record;
}

void footer(std::string_view d, ScriptFile&) {
    const size_t sub = skip_word(d);
    const std::string_view word = d.substr(sub);
    if (match_keyword(word, "color"))
        settings.footer_color = parse_color(d, sub, settings.footer_color);
    else if (match_keyword(word, "highlight"))
        settings.footer_highlight_color = parse_color(d, sub, settings.footer_highlight_color);
    else
        app::fatal_error(Message::SYNTAX_ERROR);
}

// "message " and "error ": their one sub-keyword is "palette".
void palette_setting(std::string_view d, uint8_t& setting) {
    const size_t sub = skip_word(d);
    if (!match_keyword(d.substr(sub), "palette")) app::fatal_error(Message::SYNTAX_ERROR);
    setting = parse_palette_number(d, sub, setting);
}

void message(std::string_view d, ScriptFile&) { palette_setting(d, settings.message_palette); }
void error(std::string_view d, ScriptFile&) { palette_setting(d, settings.error_palette); }

void display(std::string_view d, ScriptFile&) {
    DisplayBox* box = records.new_box();
    // The words before the first comma carry no value.
    const size_t column_field = next_field(d);
    const size_t row_field = next_field(d, column_field);
    box->column = parse_number(d, column_field, settings.default_column);
    box->row = parse_number(d, row_field, settings.default_row);
    box->palette = parse_number(d, next_field(d, row_field), settings.default_palette);
    if (records.last_display_box)
        records.last_display_box->next = box;
    else
        records.first_display_box = box;
    records.last_display_box = box;
    loader.current_box = box;
    loader.current_item = nullptr;
    loader.current_command = nullptr;
    if (loader.watcher) loader.watcher->box_added(*box);
}

void header(std::string_view d, ScriptFile&) {
    const size_t sub = skip_word(d);
    const std::string_view word = d.substr(sub);
    if (match_keyword(word, "palette"))
        settings.header_palette = parse_palette_number(d, sub, settings.header_palette);
    else if (match_keyword(word, "message"))
        settings.header_message = required_text(d);
    else
        app::fatal_error(Message::SYNTAX_ERROR);
}

void default_setting(std::string_view d, ScriptFile&) {
    const size_t sub = skip_word(d);
    const std::string_view word = d.substr(sub);
    if (match_keyword(word, "palette")) {
        settings.default_palette = parse_palette_number(d, sub, settings.default_palette);
    } else if (match_keyword(word, "placement")) {
        const size_t pos = value_after_equals(d);
        settings.default_column = parse_number(d, pos, settings.default_column);
        settings.default_row = parse_number(d, next_field(d, pos), settings.default_row);
    } else {
        app::fatal_error(Message::SYNTAX_ERROR);
    }
}

void cascade(std::string_view d, ScriptFile&) {
    settings.cascade = true;
    if (settings.default_column == 255) {
        settings.default_column = 10;
        settings.default_row = 4;
    }
    settings.cascade_dx = parse_number(d, 0, settings.cascade_dx);
    settings.cascade_dy = parse_number(d, next_field(d), settings.cascade_dy);
}

void shadow(std::string_view d, ScriptFile&) {
    settings.shadow = true;
    settings.shadow_color = parse_color(d, 0, 8);
}

void backdrop(std::string_view d, ScriptFile&) {
    const size_t sub = skip_word(d);
    const std::string_view word = d.substr(sub);
    if (match_keyword(word, "color"))
        settings.backdrop_color = parse_color(d, sub, settings.backdrop_color);
    else if (match_keyword(word, "char"))
        settings.backdrop_char = parse_number(d, sub, settings.backdrop_char);
    else if (match_keyword(word, "file"))
        settings.backdrop_file = std::string(d.substr(value_after_equals(d)));
    else
        app::fatal_error(Message::SYNTAX_ERROR);
}

void notime(std::string_view, ScriptFile&) { settings.show_clock = false; }
void noexit(std::string_view, ScriptFile&) { settings.exit_allowed = false; }

// "#directory retry=SECONDS": how long a directory that did not answer is left alone.
void directory(std::string_view d, ScriptFile&) {
    const size_t sub = skip_word(d);
    if (!match_keyword(d.substr(sub), "retry")) app::fatal_error(Message::SYNTAX_ERROR);
    const size_t at = value_after_equals(d);
    if (at == d.size()) app::fatal_error(Message::ILLEGAL_VALUE);
    settings.directory_retry = parse_number(d, at, settings.directory_retry);
}

void language(std::string_view, ScriptFile&) {
    loader.language_mode = true;
    loader.language_index = 9;  // the next line replaces entry 10
}

void quickselect(std::string_view, ScriptFile&) { settings.quickselect = true; }
void noreturn(std::string_view, ScriptFile&) { settings.resume_position = false; }
void kiosk(std::string_view, ScriptFile&) { settings.kiosk = true; }

struct Directive {
    std::string_view keyword;
    Handler run;
    bool digit_follows = false;  // the function keys: "f" and a digit
};

// In this order. "time" rather than "timer": any word that begins so sets the timer.
constexpr Directive directives[] = {
    {"if ", if_compare},
    {"if_member ", if_member},
    {"if_username ", if_username},
    {"if_exist ", if_exist},
    {"else", else_section},
    {"endif", endif_section},
    {"nocomments", nocomments},
    {"comments", comments},
    {"include_if_exist", include_if_exist},
    {"include", include},
    {"palette", palette},  // from here on a directive ends a language block
    {"time", timer},
    {"saver ", saver},
    {"f", function_key, true},
    {"key", key},
    {"footer ", footer},
    {"message ", message},
    {"error ", error},
    {"directory ", directory},
    {"display", display},
    {"header ", header},
    {"default ", default_setting},
    {"cascade", cascade},
    {"shadow", shadow},
    {"backdrop ", backdrop},
    {"notime", notime},
    {"noexit", noexit},
    {"language", language},
    {"quickselect", quickselect},
    {"noreturn", noreturn},
    {"kiosk", kiosk},
};
constexpr size_t first_setting = 10;  // "palette"

bool matches(const Directive& directive, std::string_view d) {
    if (!match_keyword(d, directive.keyword)) return false;
    return !directive.digit_follows || (d.size() > 1 && d[1] >= '0' && d[1] <= '9');
}

}  // namespace

void run_directive(std::string_view line, ScriptFile& file) {
    const std::string_view d = line.substr(1);
    if (loader.watcher) loader.watcher->directive_read(line);
    for (size_t i = 0; i < std::size(directives); ++i) {
        if (i == first_setting) loader.language_mode = false;
        if (matches(directives[i], d)) {
            directives[i].run(d, file);
            return;
        }
    }
    loader.language_mode = false;
    app::fatal_error(Message::SYNTAX_ERROR);
}

std::string_view directive_keyword(std::string_view line) {
    const std::string_view d = line.substr(1);
    for (const Directive& directive : directives)
        if (matches(directive, d)) return directive.keyword;
    return {};
}

namespace {

// A relative name is found from the directory of the file that includes it, so that the
// current directory (which an option's cd changes) never decides what a start reads.
std::string beside_including_file(const std::string& name) {
    if (name.front() == '/') return name;
    const std::string& including = loader.script_name;
    const size_t slash = including.rfind('/');
    if (slash == std::string::npos) return name;
    return including.substr(0, slash + 1) + name;
}

}  // namespace

void include_script(std::string_view directive, bool must_exist) {
    size_t pos = value_after_equals(directive);
    if (pos == directive.size()) pos = skip_word(directive);
    // One character more than a name may have tells a name that was cut.
    const std::string name = expand_text(directive.substr(pos), name_room + 1);
    if (name.empty()) app::fatal_error(Message::ILLEGAL_VALUE);
    const std::string path_name = beside_including_file(name);
    // Refused at the include line: a name no file can have, or nesting deeper than the
    // limit.
    if (path_name.size() > name_room) app::fatal_error(Message::CANNOT_OPEN_FILE);
    if (loader.include_depth + 1 >= most_include_depth) app::fatal_error(Message::CANNOT_OPEN_FILE);

    ScriptFile file;
    std::string opened = path_name;
    if (!open_script_file(file, opened)) {
        if (!must_exist) return;
        // The report names the file as the script wrote it.
        loader.failed_include = name;
        app::fatal_error(Message::CANNOT_OPEN_FILE);
    }
    // A file already being read would include itself again and again.
    const std::string path = resolved_path(opened);
    if (std::find(loader.open_files.begin(), loader.open_files.end(), path) != loader.open_files.end())
        app::fatal_error(Message::CANNOT_OPEN_FILE);

    const uint32_t saved_line = loader.line_number;
    std::string saved_name = std::move(loader.script_name);
    loader.line_number = 0;
    loader.script_name = opened;
    ++loader.include_depth;
    loader.open_files.push_back(path);
    if (loader.watcher) loader.watcher->file_opened(opened);
    read_script_body(file);
    if (loader.watcher) loader.watcher->file_ended();
    loader.open_files.pop_back();
    --loader.include_depth;
    loader.script_name = std::move(saved_name);
    loader.line_number = saved_line;
}

}  // namespace script
