// The hand-off file: its first line with the resume record, the option's command lines from
// the first ordinary command on with the answers filled in; and the reading of the record
// at the next start, which reopens the recorded menus.
//
// The file is run by a POSIX shell, so an answer the user typed is written as one shell word
// that the shell can neither split nor expand, whatever quoting the line has around it.
#include "app/handoff.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/fatal.h"
#include "commands/runner.h"
#include "conditions/conditions.h"
#include "interaction/navigation.h"
#include "platform/platform.h"
#include "screen/windows.h"
#include "script/fields.h"
#include "script/reader.h"
#include "script/settings.h"
#include "script/substitution.h"

namespace app {

namespace {

constexpr std::string_view first_line = "@REM   Temporary file for Corvalis :";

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

// The quoting a POSIX shell is in at a point of the hand-off file. It is followed across
// lines, since quotes, command substitutions and here-documents may span them: a stack of
// contexts, because a command substitution or backquotes start a new unquoted context even
// inside double quotes.
class ShellQuoting {
public:
    // ANSI_C is $'...', in which a backslash escapes a quote. HEREDOC is the body of a
    // here-document whose delimiter was not quoted ($, ` and \ work there), HEREDOC_RAW one
    // whose delimiter was quoted. COMMENT runs to the end of the line.
    enum Context {
        PLAIN, SINGLE, ANSI_C, DOUBLE, SUBSTITUTION, BACKQUOTE, COMMENT, HEREDOC, HEREDOC_RAW
    };

    // Follows one character of the file as written.
    void step(char c) {
        const bool at_word_start = word_start_;
        word_start_ = false;
        if (c == '\n') {
            end_of_line();
            return;
        }
        line_ += c;
        if (reading_delimiter_ && read_delimiter(c)) return;
        if (escaped_) {
            escaped_ = false;
            return;
        }
        const Context now = top();
        const bool after_dollar = dollar_;
        const bool opened = just_opened_;
        dollar_ = just_opened_ = false;
        switch (now) {
        case COMMENT:
        case HEREDOC_RAW: return;
        case SINGLE:
        case ANSI_C:
            if (c == '\'') stack_.pop_back();
            else if (c == '\\' && now == ANSI_C) escaped_ = true;
            return;
        default: break;
        }
        const bool unquoted = now == PLAIN || now == SUBSTITUTION || now == BACKQUOTE;
        switch (c) {
        case '\\': escaped_ = true; return;
        case '$': dollar_ = true; return;
        case '`':
            if (now == BACKQUOTE) stack_.pop_back();
            else stack_.push_back(BACKQUOTE);
            word_start_ = true;
            return;
        case '(':
            if (after_dollar) {
                stack_.push_back(SUBSTITUTION);
                depth_.push_back(0);
                arithmetic_.push_back(false);
                just_opened_ = true;
                return;
            }
            if (now == SUBSTITUTION) {
                ++depth_.back();
                if (opened) arithmetic_.back() = true;  // $(( … )): << is a shift there
            }
            word_start_ = unquoted;
            return;
        case ')':
            if (now == SUBSTITUTION) {
                if (depth_.back() == 0) {
                    stack_.pop_back();
                    depth_.pop_back();
                    arithmetic_.pop_back();
                } else {
                    --depth_.back();
                }
            }
            word_start_ = unquoted;
            return;
        default: break;
        }
        if (now == HEREDOC) return;  // quotes are plain characters in a here-document
        switch (c) {
        case '"':
            if (now == DOUBLE) stack_.pop_back();
            else stack_.push_back(DOUBLE);
            return;
        case '\'':
            if (now != DOUBLE) stack_.push_back(after_dollar ? ANSI_C : SINGLE);
            return;
        case '#':
            if (unquoted && at_word_start) stack_.push_back(COMMENT);
            return;
        case '<':
            if (unquoted && previous_less_ && !(now == SUBSTITUTION && arithmetic_.back())) {
                reading_delimiter_ = true;
                delimiter_ = Pending{};
                previous_less_ = false;
                return;
            }
            previous_less_ = unquoted;
            word_start_ = unquoted;
            return;
        default:
            previous_less_ = false;
            word_start_ = unquoted && (c == ' ' || c == '\t' || c == ';' || c == '&' || c == '|' ||
                                       c == '>');
            return;
        }
    }

    // Appends `word` to `out` so that the shell takes it as data only, as one word.
    void write_word(std::string& out, std::string_view word) {
        // A backslash or a '$' just written would join the word: make it a plain character.
        if ((escaped_ || dollar_) && top() != HEREDOC_RAW && top() != COMMENT)
            out.insert(out.size() - 1, 1, '\\');
        escaped_ = dollar_ = false;
        word_start_ = previous_less_ = false;
        const size_t start = out.size();
        switch (top()) {
        case SINGLE:
            out += '\'';
            write_single_quoted(out, word);
            out += '\'';
            break;
        case ANSI_C:
            out += '\'';
            write_single_quoted(out, word);
            out += "$'";
            break;
        case BACKQUOTE: {
            // The shell finds the closing backquote before it reads any quotes inside.
            std::string inner;
            write_single_quoted(inner, word);
            const bool in_double = std::find(stack_.begin(), stack_.end(), DOUBLE) != stack_.end();
            for (char c : inner) {
                if (c == '\\' || c == '`' || c == '$' || (c == '"' && in_double)) out += '\\';
                out += c;
            }
            break;
        }
        case DOUBLE:
            for (char c : word) {
                if (c == '\\' || c == '"' || c == '$' || c == '`') out += '\\';
                out += c;
            }
            break;
        case HEREDOC:
        case HEREDOC_RAW:
        case COMMENT:
            // A line end here would end the comment, or could make a line that ends the
            // here-document: the word keeps to one line.
            for (char c : word) {
                if (top() == HEREDOC && (c == '\\' || c == '$' || c == '`')) out += '\\';
                out += c == '\n' ? ' ' : c;
            }
            break;
        default:
            write_single_quoted(out, word);
            break;
        }
        // The line so far, for finding a here-document's delimiter line.
        for (size_t i = start; i < out.size(); ++i)
            if (out[i] != '\n') line_ += out[i];
    }

private:
    struct Pending {
        std::string word;
        bool quoted = false;
        bool strip_tabs = false;
        bool started = false;
    };

    // The delimiter word after "<<"; true when the character belonged to it.
    bool read_delimiter(char c) {
        Pending& d = delimiter_;
        if (!d.started) {
            if (c == '-' && !d.strip_tabs && d.word.empty()) {
                d.strip_tabs = true;
                return true;
            }
            if (c == ' ' || c == '\t') return true;
            d.started = true;
        }
        if (c == '\'' || c == '"' || c == '\\') {
            d.quoted = true;
            return true;
        }
        const bool ends = c == ' ' || c == '\t' || c == ';' || c == '&' || c == '|' ||
                          c == '<' || c == '>' || c == '(' || c == ')';
        if (!ends) {
            d.word += c;
            return true;
        }
        finish_delimiter();
        return false;
    }

    void finish_delimiter() {
        reading_delimiter_ = false;
        if (!delimiter_.word.empty()) pending_.push_back(delimiter_);
    }

    void end_of_line() {
        if (reading_delimiter_) finish_delimiter();
        escaped_ = dollar_ = previous_less_ = false;
        word_start_ = true;
        const Context now = top();
        if (now == COMMENT) stack_.pop_back();
        if (now == HEREDOC || now == HEREDOC_RAW) {
            std::string_view line = line_;
            if (body_.strip_tabs) line.remove_prefix(std::min(line.find_first_not_of('\t'), line.size()));
            if (line == body_.word) {
                stack_.pop_back();
                start_next_body();
            }
        } else if (!pending_.empty() && now != SINGLE && now != ANSI_C && now != DOUBLE) {
            start_next_body();
        }
        line_.clear();
    }

    void start_next_body() {
        if (pending_.empty()) return;
        body_ = pending_.front();
        pending_.erase(pending_.begin());
        stack_.push_back(body_.quoted ? HEREDOC_RAW : HEREDOC);
    }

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
    std::vector<bool> arithmetic_;  // that substitution is $(( … ))
    bool just_opened_ = false;      // the character before opened a substitution
    bool escaped_ = false;    // a backslash waits for its character
    bool dollar_ = false;     // the character before was an unescaped '$'
    bool word_start_ = true;  // a '#' here would begin a comment
    bool previous_less_ = false;
    bool reading_delimiter_ = false;
    Pending delimiter_;              // the delimiter being read
    std::vector<Pending> pending_;   // here-documents whose bodies start at the next line
    Pending body_;                   // the here-document whose body is being read
    std::string line_;               // the current line as written so far
};

// A command line as written, with the answers of this run put in place of their names.
std::string fill_in_answers(std::string_view text, ShellQuoting& quoting) {
    std::string out;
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
        l.current_item = interaction::find_line(uint8_t(ch - 64));
        if (!l.current_item || !l.current_item->commands) return;
        w.levels[w.level].item = l.current_item;
        screen::draw_menu_window(l.current_item);

        if ((ch = std::getc(in)) == EOF) return;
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
            const uint8_t line = uint8_t((e.item ? e.item->number : 0) + 64);
            if (control_byte(line)) break;
            out += char(line);
            out += char(uint8_t(e.choice_code + 64));
        }
    }
    out += '\n';

    auto& l = script::loader;
    ShellQuoting quoting;  // the shell reads the file from its second line
    while (l.current_command) {
        const std::string_view written = l.current_command->text;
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
            out += fill_in_answers(written, quoting);
            out += '\n';
            quoting.step('\n');
        }
        if (!l.current_command) break;  // a skipped section ran to the end of the list
        l.current_command = l.current_command->next;
    }
    return file;
}

void write_handoff_file() {
    reset_screen();
    std::string name;
    get_handoff_name(name);
    const HandoffFile file = compose_handoff_file();
    // A file that cannot be written whole is removed by the writer: nothing runs.
    if (name.empty() || !platform::write_private_file(name, file.bytes)) fatal_error(1);
    end_program(file.exit_code);
}

}  // namespace app
