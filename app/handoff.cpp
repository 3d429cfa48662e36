// The hand-off file: its first line with the resume record, the option's command lines from
// the first ordinary command on with the answers filled in; and the reading of the record
// at the next start, which reopens the recorded menus.
//
// The file is run by a POSIX shell, so an answer the user typed is written as one shell word
// that the shell can neither split nor expand, whatever quoting the line has around it.
#include "app/handoff.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "app/fatal.h"
#include "commands/runner.h"
#include "conditions/conditions.h"
#include "interaction/navigation.h"
#include "platform/platform.h"
#include "screen/windows.h"
#include "script/reader.h"
#include "script/settings.h"
#include "script/substitution.h"

namespace app {

namespace {

constexpr std::string_view first_line = "@REM   Temporary file for Corvalis :";
constexpr size_t name_room = 140;

// The answer of this run whose token begins `text`, when its value is not empty.
const script::Answer* answer_at(std::string_view text) {
    const auto& a = script::answers;
    const int count = a.answer_count < script::answer_slots ? a.answer_count : script::answer_slots;
    for (int i = 0; i < count; ++i) {
        const script::Answer& e = a.entries[i];
        if (e.token.empty() || e.answer.empty() || e.token.size() > text.size()) continue;
        bool same = true;
        for (size_t k = 0; k < e.token.size() && same; ++k) {
            const uint8_t x = uint8_t(text[k]), y = uint8_t(e.token[k]);
            const auto lower = [](uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c | 0x20) : c; };
            same = lower(x) == lower(y);
        }
        if (same) return &e;
    }
    return nullptr;
}

// The quoting a POSIX shell is in at a point of a line: a stack of contexts, since a command
// substitution or backquotes start a new unquoted context inside double quotes.
class ShellQuoting {
public:
    // ANSI_C is $'...', in which a backslash escapes a quote.
    enum Context { PLAIN, SINGLE, ANSI_C, DOUBLE, SUBSTITUTION, BACKQUOTE };

    // Follows one character of the line as written.
    void step(char c) {
        if (escaped_) {
            escaped_ = false;
            return;
        }
        const Context now = top();
        if (now == SINGLE || now == ANSI_C) {
            if (c == '\'') stack_.pop_back();
            else if (c == '\\' && now == ANSI_C) escaped_ = true;
            dollar_ = false;
            return;
        }
        const bool after_dollar = dollar_;
        dollar_ = false;
        switch (c) {
        case '\\': escaped_ = true; return;
        case '$': dollar_ = true; return;
        case '`':
            if (now == BACKQUOTE) stack_.pop_back();
            else stack_.push_back(BACKQUOTE);
            return;
        case '(':
            if (after_dollar) {
                stack_.push_back(SUBSTITUTION);
                depth_.push_back(0);
            } else if (now == SUBSTITUTION) {
                ++depth_.back();
            }
            return;
        case ')':
            if (now == SUBSTITUTION) {
                if (depth_.back() == 0) {
                    stack_.pop_back();
                    depth_.pop_back();
                } else {
                    --depth_.back();
                }
            }
            return;
        case '"':
            if (now == DOUBLE) stack_.pop_back();
            else stack_.push_back(DOUBLE);
            return;
        case '\'':
            if (now != DOUBLE) stack_.push_back(after_dollar ? ANSI_C : SINGLE);
            return;
        default: return;
        }
    }

    // Appends `word` to `out` so that the shell takes it as data only, as one word.
    void write_word(std::string& out, std::string_view word) {
        // A backslash or a '$' just written would join the word: make it a plain character.
        if (escaped_ || dollar_) out.insert(out.size() - 1, 1, '\\');
        escaped_ = dollar_ = false;
        switch (top()) {
        case SINGLE:
            out += '\'';
            write_single_quoted(out, word);
            out += '\'';
            return;
        case ANSI_C:
            out += '\'';
            write_single_quoted(out, word);
            out += "$'";
            return;
        case BACKQUOTE: {
            // The shell finds the closing backquote before it reads any quotes inside.
            std::string inner;
            write_single_quoted(inner, word);
            const bool in_double = std::find(stack_.begin(), stack_.end(), DOUBLE) != stack_.end();
            for (char c : inner) {
                if (c == '\\' || c == '`' || c == '$' || (c == '"' && in_double)) out += '\\';
                out += c;
            }
            return;
        }
        case DOUBLE:
            for (char c : word) {
                if (c == '\\' || c == '"' || c == '$' || c == '`') out += '\\';
                out += c;
            }
            return;
        default:
            write_single_quoted(out, word);
            return;
        }
    }

private:
    static void write_single_quoted(std::string& out, std::string_view word) {
        out += '\'';
        for (char c : word) {
            if (c == '\'') out += "'\\''";
            else out += c;
        }
        out += '\'';
    }
    Context top() const { return stack_.empty() ? PLAIN : stack_.back(); }

    std::vector<Context> stack_;
    std::vector<int> depth_;  // open parentheses inside each command substitution
    bool escaped_ = false;    // a backslash waits for its character
    bool dollar_ = false;     // the character before was an unescaped '$'
};

// A command line as written, with the answers of this run put in place of their names.
std::string fill_in_answers(std::string_view text) {
    std::string out;
    ShellQuoting quoting;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '%') {
            if (const script::Answer* a = answer_at(text.substr(i))) {
                if (a->typed) quoting.write_word(out, a->answer);
                else out += a->answer;
                // Values from the script are written as they stand; the shell reads them.
                if (!a->typed)
                    for (char v : a->answer) quoting.step(v);
                i += a->token.size();
                continue;
            }
        }
        out += c;
        quoting.step(c);
        ++i;
    }
    return out;
}

bool condition_class(commands::CommandClass c) {
    return c >= commands::CMD_IF && c <= commands::CMD_IF_EXIST;
}

bool slot_empty(int slot) {
    const script::MenuItem* item = script::records.key_table[size_t(slot)];
    return !item || !item->commands;
}

// Reads the resume record from `in` with the first menu open as the top level.
void read_resume_record(std::istream& in) {
    auto& l = script::loader;
    auto& w = screen::windows;
    int ch;
    while ((ch = in.get()) != EOF && ch != ':') {
        if (ch == '\n') return;  // a first line without the record
    }
    if (ch == EOF) return;
    for (;;) {
        if ((ch = in.get()) == EOF) return;
        l.current_item = interaction::find_line(uint8_t(ch - 64));
        if (!l.current_item || !l.current_item->commands) return;
        w.levels[w.level].item = l.current_item;
        screen::draw_menu_window(l.current_item);

        if ((ch = in.get()) == EOF) return;
        const uint8_t code = uint8_t(ch - 64);
        if (code > 41) return;
        w.levels[w.level].choice_code = code;
        if (code != 10) {
            // The program writes 10, or 11 + a slot; anything else is not a record of it.
            if (code < 11 || code - 11 >= script::key_slots || slot_empty(code - 11)) return;
            l.current_item = script::records.key_table[size_t(code - 11)];
        }
        script::Menu* menu = script::find_menu(l.current_item->commands);
        if (!menu || !screen::open_menu_window(menu)) return;
    }
}

}  // namespace

void resume_from_handoff_file() {
    std::string name;
    if (!get_parent_variable("%t%", name, name_room) || name.empty()) return;
    {
        std::ifstream in(name, std::ios::binary);
        if (!in) return;
        if (script::settings.resume_position) read_resume_record(in);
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
            out += char(uint8_t((e.item ? e.item->number : 0) + 64));
            out += char(uint8_t(e.choice_code + 64));
        }
    }
    out += '\n';

    auto& l = script::loader;
    while (l.current_command) {
        const std::string& written = l.current_command->text;
        commands::runner.text_buffer = script::expand_text(written);
        const commands::CommandClass c = commands::classify_command(written);
        if (c == commands::CMD_EXIT) {
            file.exit_code = 2;
            return file;
        }
        if (condition_class(c)) {
            if (!commands::run_time_condition(c, commands::runner.text_buffer))
                conditions::skip_commands();
        } else if (c == commands::CMD_ELSE) {
            conditions::skip_commands();
        } else if (c != commands::CMD_ENDIF) {
            out += fill_in_answers(written);
            out += '\n';
        }
        if (!l.current_command) break;  // a skipped section ran to the end of the list
        l.current_command = l.current_command->next;
    }
    return file;
}

void write_handoff_file() {
    reset_screen();
    std::string name;
    get_parent_variable("%t%", name, name_room);
    const HandoffFile file = compose_handoff_file();
    if (name.empty() || !platform::write_private_file(name, file.bytes)) fatal_error(1);
    end_program(file.exit_code);
}

}  // namespace app
