// The hand-off file: its first line with the resume record, the kiosk's line where the script
// asks for one, and the option's command lines from the first ordinary command on with the
// answers filled in.
//
// The file is run by a POSIX shell. An answer the user typed is never written as text the
// shell parses: it is defined once as a shell variable right after the first line, and the
// commands refer to it (see commands/shell_quoting.h).
#include "commands/handoff.h"

#include <algorithm>
#include <string>

#include "app/fatal.h"
#include "commands/audit.h"
#include "commands/runner.h"
#include "commands/shell_quoting.h"
#include "conditions/conditions.h"
#include "interaction/error_box.h"
#include "platform/platform.h"
#include "screen/windows.h"
#include "script/environment.h"
#include "script/fields.h"
#include "script/messages.h"
#include "script/settings.h"
#include "script/substitution.h"

namespace commands {

using script::Message;

namespace {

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
            if (const script::Answer* a = script::answer_at(text.substr(i))) {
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

bool condition_class(CommandClass c) {
    return c >= CMD_IF && c <= CMD_IF_EXIST;
}

}  // namespace

HandoffFile compose_handoff_file(const script::CommandLine* from) {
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
    if (script::settings.kiosk) {
        out += kiosk_line;
        out += '\n';
    }

    std::string lines;
    AnswerVariables variables;
    bool refused = false;
    ShellQuoting quoting;  // the shell reads the commands from the definitions' end on
    for (const script::CommandLine* line = from; line; line = line->next) {
        const std::string_view written = line->text;
        const CommandClass c = classify_command(written);
        if (c == CMD_EXIT) {
            file.exit_code = 2;
            break;
        }
        if (condition_class(c)) {
            if (!run_time_condition(c, script::expand_text(written)))
                line = conditions::skip_commands(line);
        } else if (c == CMD_ELSE) {
            line = conditions::skip_commands(line);
        } else if (c != CMD_ENDIF) {
            if (!fill_in_answers(lines, written, quoting, variables)) {
                refused = true;
                break;
            }
            lines += '\n';
            quoting.step('\n');
        }
        if (!line) break;  // a skipped section ran to the end of the list
    }
    if (refused || quoting.refused()) {
        file = HandoffFile{};
        file.refused = true;
        return file;
    }
    out += variables.definitions;
    out += lines;
    return file;
}

interaction::Outcome write_handoff_file(const script::CommandLine* from) {
    const HandoffFile file = compose_handoff_file(from);
    if (file.refused) {
        // Nothing is handed off: the option ends as after a wrong password.
        const interaction::Outcome dismissed = interaction::show_error_box(
            script::message(Message::ILLEGAL_VALUE), script::message(Message::ACTION_ABORTED));
        if (dismissed && dismissed->state == interaction::JUMP) return dismissed;
        return interaction::escape(1);
    }
    app::reset_screen();
    // A snapshot ends at the screen before the hand-off: nothing is written, nothing runs.
    if (app::endings_shown()) app::end_program(file.exit_code);
    std::string name;
    script::get_handoff_name(name);
    // A file that cannot be written whole is removed by the writer: nothing runs.
    if (name.empty() || !platform::write_private_file(name, file.bytes))
        app::fatal_error(Message::CANNOT_OPEN_FILE);
    audit_run_ended(Action::HANDOFF);
    app::end_program(file.exit_code);
}

}  // namespace commands
