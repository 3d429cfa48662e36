// The hand-off file: its first line with the resume record, the option's command lines from
// the first ordinary command on with the answers filled in; and the reading of the record
// at the next start, which reopens the recorded menus.
//
// The file is run by a POSIX shell. An answer the user typed is never written as text the
// shell parses: it is defined once as a shell variable right after the first line, and the
// commands refer to it (see app/shell_quoting.h).
#include "app/handoff.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/fatal.h"
#include "script/messages.h"
#include "app/shell_quoting.h"
#include "commands/audit.h"
#include "commands/runner.h"
#include "conditions/conditions.h"
#include "interaction/events.h"
#include "interaction/navigation.h"
#include "platform/platform.h"
#include "screen/text_box.h"
#include "screen/windows.h"
#include "script/fields.h"
#include "script/reader.h"
#include "script/settings.h"
#include "script/substitution.h"

namespace app {

using script::Message;

namespace {

constexpr std::string_view first_line = "@REM   Temporary file for Corvalis :";
// The resume record writes each number as the character that many places after '@', and a
// choice code above this one is not the program's: the line end after the record reads so.
constexpr uint8_t record_offset = 64;
constexpr uint8_t highest_choice_code = 41;

// A byte the record may not hold: the shell would read a line end as the end of the first
// line and run the rest, and no other control byte belongs in a line of text.
bool control_byte(uint8_t b) { return b < 0x20 || b == 0x7F; }

// The answer of this run whose token begins `text`, when its value is not empty: the one
// the substitution would use.
const script::Answer* answer_at(std::string_view text) {
    const auto& a = script::answers;
    const int count = std::min<int>(a.answer_count, script::answer_slots + 1);
    for (int i = 0; i < count; ++i) {
        const script::Answer& e = a.entries[i];
        if (e.token.empty() || e.answer.empty()) continue;
        if (script::match_keyword(text, e.token)) return &e;
    }
    return nullptr;
}

// The typed answers the commands use, each held by a shell variable of its own, numbered in
// the order the commands first use them and defined before the commands.
struct AnswerVariables {
    int number[script::answer_slots + 1] = {};  // per entry of the table; 0: not used yet
    int used = 0;
    std::string definitions;
};

void define_variable(std::string& out, std::string_view name, std::string_view value) {
    out += name;
    out += "='";
    for (char c : value) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    out += "'\n";
}

// Writes typed answer `a` where the command uses it; false when it cannot stand there.
bool write_typed_answer(std::string& out, const script::Answer& a, ShellQuoting& quoting,
                        AnswerVariables& variables) {
    int& number = variables.number[&a - script::answers.entries];
    const int n = number ? number : variables.used + 1;
    const std::string name = "corva_a" + std::to_string(n);
    switch (quoting.write_answer(out, name, a.answer)) {
    case ShellQuoting::Written::REFUSED: return false;
    case ShellQuoting::Written::TEXT: return true;
    case ShellQuoting::Written::REFERENCE: break;
    }
    if (!number) {
        number = n;
        ++variables.used;
        define_variable(variables.definitions, name, a.answer);
    }
    return true;
}

// Appends a command line as written, with the answers of this run put in place of their
// names; false when a typed answer stands where it cannot be written.
bool fill_in_answers(std::string& out, std::string_view text, ShellQuoting& quoting,
                     AnswerVariables& variables) {
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '%') {
            if (const script::Answer* a = answer_at(text.substr(i))) {
                if (a->typed) {
                    if (!write_typed_answer(out, *a, quoting, variables)) return false;
                } else {
                    // Values from the script or the program are written as they stand: the
                    // shell reads them.
                    out += a->answer;
                    for (char v : a->answer) quoting.step(v);
                }
                i += a->token.size();
                continue;
            }
        }
        out += c;
        quoting.step(c);
        ++i;
    }
    return true;
}

bool condition_class(commands::CommandClass c) {
    return c >= commands::CMD_IF && c <= commands::CMD_IF_EXIST;
}

bool slot_empty(int slot) {
    const script::MenuItem* item = script::records.key_table[size_t(slot)];
    return !item || !item->commands;
}

// The hand-off file is read with C stdio: no stream locale to set up at every resumed start.
struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using InputFile = std::unique_ptr<std::FILE, CloseFile>;

// Reads the resume record from `in` with the first menu open as the top level.
void read_resume_record(std::FILE* in) {
    auto& l = script::loader;
    auto& w = screen::windows;
    int ch;
    while ((ch = std::getc(in)) != EOF && ch != ':') {
        if (ch == '\n') return;  // a first line without the record
    }
    if (ch == EOF) return;
    for (;;) {
        // The record ends before a control byte (a line end among them).
        if ((ch = std::getc(in)) == EOF || control_byte(uint8_t(ch))) return;
        l.current_item = interaction::find_line(uint8_t(ch - record_offset));
        if (!l.current_item || !l.current_item->commands) return;
        w.levels[w.level].item = l.current_item;
        screen::draw_menu_window(l.current_item);

        if ((ch = std::getc(in)) == EOF) return;
        const uint8_t code = uint8_t(ch - record_offset);
        if (code > highest_choice_code) return;
        w.levels[w.level].choice_code = code;
        if (code != screen::chosen_in_menu) {
            // The program writes a choice in the menu or through a key slot; anything else is
            // not a record of it.
            const int slot = code - screen::chosen_by_slot(0);
            if (slot < 0 || slot >= script::key_slots || slot_empty(slot)) return;
            l.current_item = script::records.key_table[size_t(slot)];
        }
        script::Menu* menu = script::find_menu(l.current_item->commands);
        if (!menu || !screen::open_menu_window(menu)) return;
    }
}

}  // namespace

void resume_from_handoff_file() {
    std::string name;
    if (!get_handoff_name(name)) return;
    {
        const InputFile in(std::fopen(name.c_str(), "rb"));
        if (!in) return;
        if (script::settings.resume_position) read_resume_record(in.get());
    }
    platform::remove_file(name);
}

HandoffFile compose_handoff_file() {
    HandoffFile file;
    std::string& out = file.bytes;
    out = first_line;
    const auto& w = screen::windows;
    if (w.level != screen::no_window) {
        for (int n = 0; n <= w.level; ++n) {
            const screen::WindowLevel& e = w.levels[size_t(n)];
            // Line 202 would be a line feed: the record ends at the first level it cannot
            // hold, and the next start reopens the menus up to that one.
            const uint8_t line = uint8_t((e.item ? e.item->number : 0) + record_offset);
            if (control_byte(line)) break;
            out += char(line);
            out += char(uint8_t(e.choice_code + record_offset));
        }
    }
    out += '\n';

    auto& l = script::loader;
    std::string commands;
    AnswerVariables variables;
    bool refused = false;
    ShellQuoting quoting;  // the shell reads the commands from the definitions' end on
    while (l.current_command) {
        const std::string_view written = l.current_command->text;
        commands::runner.text_buffer = script::expand_text(written);
        const commands::CommandClass c = commands::classify_command(written);
        if (c == commands::CMD_EXIT) {
            file.exit_code = 2;
            break;
        }
        if (condition_class(c)) {
            if (!commands::run_time_condition(c, commands::runner.text_buffer))
                conditions::skip_commands();
        } else if (c == commands::CMD_ELSE) {
            conditions::skip_commands();
        } else if (c != commands::CMD_ENDIF) {
            if (!fill_in_answers(commands, written, quoting, variables)) {
                refused = true;
                break;
            }
            commands += '\n';
            quoting.step('\n');
        }
        if (!l.current_command) break;  // a skipped section ran to the end of the list
        l.current_command = l.current_command->next;
    }
    if (refused || quoting.refused()) {
        file = HandoffFile{};
        file.refused = true;
        return file;
    }
    out += variables.definitions;
    out += commands;
    return file;
}

void write_handoff_file() {
    const HandoffFile file = compose_handoff_file();
    if (file.refused) {
        // Nothing is handed off: the option ends as after a wrong password.
        screen::show_error_box(script::message(Message::ILLEGAL_VALUE),
                               script::message(Message::ACTION_ABORTED));
        auto& events = interaction::events;
        if (events.state != interaction::JUMP) {
            events.state = interaction::ESCAPE;
            events.state_arg = 1;
        }
        return;
    }
    reset_screen();
    std::string name;
    get_handoff_name(name);
    // A file that cannot be written whole is removed by the writer: nothing runs.
    if (name.empty() || !platform::write_private_file(name, file.bytes))
        fatal_error(Message::CANNOT_OPEN_FILE);
    commands::audit_run_ended(commands::Action::HANDOFF);
    end_program(file.exit_code);
}

}  // namespace app
