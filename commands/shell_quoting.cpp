// The shell's quoting followed through the hand-off file, and the forms of typed answers.
//
// The follower models what decides the form of a reference: quotes, command and arithmetic
// substitutions, parameter expansions, comments, here-documents, case patterns and line
// continuations. Backquotes get a follower of their own, fed the quoted text once unescaped,
// as the shell reads it. What it does not model can make a reference's form wrong, which
// changes text only.
#include "commands/shell_quoting.h"

#include <algorithm>

namespace commands {

namespace {

bool name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A reserved word after which the next word names a command again.
bool leads_command(std::string_view word) {
    static constexpr std::string_view words[] = {"then", "do",    "else", "elif", "if",
                                                 "while", "until", "!",    "{",    "}"};
    if (std::find(std::begin(words), std::end(words), word) != std::end(words)) return true;
    // NAME=value before a command.
    const size_t equals = word.find('=');
    return equals != std::string_view::npos && equals > 0 &&
           std::all_of(word.begin(), word.begin() + long(equals), name_character);
}

bool whole_number(std::string_view value) {
    if (!value.empty() && (value[0] == '+' || value[0] == '-')) value.remove_prefix(1);
    return !value.empty() &&
           std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

ShellQuoting::ShellQuoting() { stack_.emplace_back(); }
ShellQuoting::~ShellQuoting() = default;

void ShellQuoting::push(Context kind) {
    const Frame& outer = top();
    Frame f;
    f.kind = kind;
    f.in_body = kind != SUBSTITUTION && (outer.kind == HEREDOC || outer.in_body);
    f.quoted = outer.kind == DOUBLE || outer.kind == HEREDOC || (outer.kind == BRACE && outer.quoted);
    stack_.push_back(std::move(f));
}

void ShellQuoting::pop() {
    if (stack_.size() > 1) stack_.pop_back();
}

void ShellQuoting::close_backquote() {
    if (inner_ && inner_->refused()) refused_ = true;
    inner_.reset();
}

void ShellQuoting::step(char c) {
    if (c == '\n') {
        newline();
        return;
    }
    line_ += c;
    if (inner_) {
        step_in_backquote(c);
        return;
    }
    const bool less_before = previous_less_;
    previous_less_ = false;
    if (reading_delimiter_ && read_delimiter(c)) return;
    Frame& f = top();
    const bool commands = f.kind == COMMAND || f.kind == SUBSTITUTION;
    if (escaped_) {
        escaped_ = false;
        if (commands) taint(f);  // an escaped character is an ordinary one of the word
        return;
    }
    const bool after_dollar = dollar_;
    const bool opened = just_opened_;
    dollar_ = just_opened_ = false;
    switch (f.kind) {
    case COMMENT:
    case HEREDOC_RAW: return;
    case SINGLE:
        if (c == '\'') pop();
        return;
    case ANSI_C:
        if (c == '\'') pop();
        else if (c == '\\') escaped_ = true;
        return;
    default: break;
    }
    if (f.kind == BRACE && f.brace != BRACE_WORD && step_brace_name(f, c)) return;

    // Backslashes, expansions and backquotes work everywhere from here on.
    switch (c) {
    case '\\':
        escaped_ = true;
        if (commands) taint(f);
        return;
    case '$':
        dollar_ = true;
        if (commands) taint(f);
        return;
    case '`': open_backquote(); return;
    default: break;
    }
    if (after_dollar) {
        if (c == '(') {
            push(SUBSTITUTION);
            just_opened_ = true;
            return;
        }
        if (c == '{') {
            push(BRACE);
            return;
        }
        if (c == '\'' && (commands || f.kind == ARITHMETIC || (f.kind == BRACE && !f.quoted))) {
            push(ANSI_C);
            return;
        }
    }
    if (opened && c == '(') {
        f.kind = ARITHMETIC;  // $(( … ))
        return;
    }
    switch (f.kind) {
    case HEREDOC: return;  // quotes are plain characters in a here-document
    case DOUBLE:
        if (c == '"') pop();
        return;
    case BRACE:
        if (c == '}') pop();
        else if (c == '"') push(DOUBLE);
        else if (c == '\'' && !f.quoted) push(SINGLE);
        return;
    case ARITHMETIC:
        if (c == ')') {
            if (f.closing) pop();
            else if (f.parens > 0) --f.parens;
            else f.closing = true;
            return;
        }
        f.closing = false;
        if (c == '(') ++f.parens;
        else if (c == '"') push(DOUBLE);
        else if (c == '\'') push(SINGLE);
        return;
    default: step_command(f, c, less_before); return;
    }
}

// Commands: words, operators, comments, here-document operators and case patterns.
void ShellQuoting::step_command(Frame& f, char c, bool less_before) {
    const bool paren_before = f.open_paren;
    const bool semicolon_before = f.semicolon;
    f.open_paren = f.semicolon = false;
    switch (c) {
    case '"':
        taint(f);
        push(DOUBLE);
        return;
    case '\'':
        taint(f);
        push(SINGLE);
        return;
    case '#':
        if (f.word_start) {
            push(COMMENT);
            return;
        }
        break;
    case ' ':
    case '\t':
        end_word(f);
        f.word_start = true;
        return;
    case ';':
        end_word(f);
        if (semicolon_before && f.cases > 0) f.case_step = CASE_PATTERN;  // ;; ends a case's body
        else f.semicolon = true;
        f.word_start = f.command_start = true;
        return;
    case '&':
    case '|':
        end_word(f);
        f.word_start = true;
        if (f.case_step != CASE_PATTERN) f.command_start = true;
        return;
    case '<':
        end_word(f);
        f.word_start = true;
        if (less_before) {
            reading_delimiter_ = true;
            delimiter_ = HereDocument{};
        } else {
            previous_less_ = true;
        }
        return;
    case '>':
        end_word(f);
        f.word_start = true;
        return;
    case '(':
        end_word(f);
        f.word_start = true;
        if (f.case_step == CASE_PATTERN) return;  // the '(' a pattern may begin with
        if (paren_before) {
            // (( … )): arithmetic in the shells that have it.
            --f.parens;
            push(ARITHMETIC);
            return;
        }
        ++f.parens;
        f.open_paren = f.command_start;
        f.command_start = true;
        return;
    case ')':
        end_word(f);
        if (f.case_step == CASE_PATTERN) {
            f.case_step = CASE_BODY;
            f.word_start = f.command_start = true;
            return;
        }
        if (f.parens > 0) {
            --f.parens;
            f.word_start = true;
            return;
        }
        if (f.kind == SUBSTITUTION) {
            pop();  // the word it stands in goes on after it
            return;
        }
        f.word_start = true;
        return;
    default: break;
    }
    if (f.plain_word && f.word.size() < 8) f.word += c;
    else f.plain_word = false;
    f.word_read = true;
    f.word_start = false;
}

// The parameter's name and the operator after it; true when `c` was one of them.
bool ShellQuoting::step_brace_name(Frame& f, char c) {
    switch (f.brace) {
    case BRACE_START:
        if (c == '#' || c == '!') return true;  // the length, an indirection
        if (name_character(c) || c == '?' || c == '@' || c == '*' || c == '-' || c == '$') {
            f.brace = BRACE_NAME;
            return true;
        }
        break;
    case BRACE_NAME:
        if (name_character(c)) return true;
        break;
    case BRACE_COLON:
        f.brace = BRACE_WORD;
        if (c == '-' || c == '=' || c == '?' || c == '+') return true;
        f.offset = true;  // ${name:offset}
        return false;
    case BRACE_WORD: return false;
    }
    if (c == ':') {
        f.brace = BRACE_COLON;
        return true;
    }
    f.brace = BRACE_WORD;
    if (c == '[') {
        f.offset = true;  // ${name[index]}
        return true;
    }
    return false;
}

void ShellQuoting::taint(Frame& f) {
    f.word_read = true;
    f.plain_word = false;
    f.word_start = false;
    f.open_paren = f.semicolon = false;
}

void ShellQuoting::end_word(Frame& f) {
    if (!f.word_read) return;
    const bool plain = f.plain_word;
    const std::string word = std::move(f.word);
    f.word.clear();
    f.word_read = false;
    f.plain_word = true;
    const bool first = f.command_start;
    f.command_start = false;
    const auto end_case = [&f] {
        --f.cases;
        f.case_step = f.cases > 0 ? CASE_BODY : NO_CASE;
    };
    switch (f.case_step) {
    case CASE_SUBJECT: f.case_step = CASE_IN; return;
    case CASE_IN: f.case_step = CASE_PATTERN; return;
    case CASE_PATTERN:
        if (plain && word == "esac") end_case();
        return;
    default: break;
    }
    if (!plain || !first) return;
    if (word == "case") {
        ++f.cases;
        f.case_step = CASE_SUBJECT;
    } else if (word == "esac" && f.cases > 0) {
        end_case();
    } else {
        f.command_start = leads_command(word);
    }
}

void ShellQuoting::open_backquote() {
    Frame& f = top();
    if (f.kind == COMMAND || f.kind == SUBSTITUTION) taint(f);
    backquote_in_double_ = f.kind == DOUBLE || (f.kind == BRACE && f.quoted && !f.in_body);
    push(BACKQUOTE);
    inner_ = std::make_unique<ShellQuoting>();
}

// The shell finds the closing backquote first, then reads the text between once unescaped.
void ShellQuoting::step_in_backquote(char c) {
    if (escaped_) {
        escaped_ = false;
        if (c == '\\' || c == '`' || c == '$' || (c == '"' && backquote_in_double_)) {
            inner_->step(c);
            return;
        }
        inner_->step('\\');
        inner_->step(c);
        return;
    }
    if (c == '\\') {
        escaped_ = true;
        return;
    }
    if (c == '`') {
        close_backquote();
        pop();
        return;
    }
    inner_->step(c);
}

void ShellQuoting::newline() {
    // A backslash before the line end joins the two lines.
    if (escaped_) {
        if (inner_) step_in_backquote('\n');
        else escaped_ = false;
        return;
    }
    if (reading_delimiter_) finish_delimiter();
    if (end_of_body()) return;
    if (inner_) {
        step_in_backquote('\n');
    } else {
        dollar_ = just_opened_ = previous_less_ = false;
        if (top().kind == COMMENT) pop();
        Frame& f = top();
        if (f.kind == COMMAND || f.kind == SUBSTITUTION) {
            end_word(f);
            f.word_start = true;
            f.open_paren = f.semicolon = false;
            if (f.case_step == NO_CASE || f.case_step == CASE_BODY) f.command_start = true;
            start_next_body();
        }
    }
    line_.clear();
    typed_in_line_ = false;
}

namespace {

// Whether a body's line that holds typed text is read as written. Inside a command
// substitution, bash also ends the body at a line that merely begins with the delimiter when
// a ')' follows, and runs the rest of it; dash drops a byte above 127 that follows the
// first characters of the delimiter. Such lines are refused.
bool read_as_written(std::string_view line, std::string_view delimiter) {
    line.remove_prefix(std::min(line.find_first_not_of('\t'), line.size()));
    const auto differ = std::mismatch(line.begin(), line.end(), delimiter.begin(), delimiter.end());
    const auto same = differ.second - delimiter.begin();
    if (differ.second == delimiter.end()) return false;
    return same == 0 || differ.first == line.end() || uint8_t(*differ.first) < 0x80;
}

}  // namespace

// The shell reads a here-document's body line by line before it looks at anything in it:
// a line equal to the delimiter ends the body and whatever was opened inside it.
bool ShellQuoting::end_of_body() {
    if (typed_in_line_)
        for (const Frame& f : stack_)
            if ((f.kind == HEREDOC || f.kind == HEREDOC_RAW) &&
                !read_as_written(line_, f.document.delimiter))
                refused_ = true;
    for (size_t i = 0; i < stack_.size(); ++i) {
        const Frame& f = stack_[i];
        if (f.kind != HEREDOC && f.kind != HEREDOC_RAW) continue;
        std::string_view line = line_;
        if (f.document.strip_tabs)
            line.remove_prefix(std::min(line.find_first_not_of('\t'), line.size()));
        if (line != f.document.delimiter) continue;
        stack_.resize(i);
        close_backquote();
        escaped_ = dollar_ = just_opened_ = previous_less_ = false;
        line_.clear();
        typed_in_line_ = false;
        start_next_body();
        return true;
    }
    return false;
}

// The delimiter word after "<<"; true when the character belonged to it.
bool ShellQuoting::read_delimiter(char c) {
    HereDocument& d = delimiter_;
    if (!d.started) {
        if (c == '-' && !d.strip_tabs) {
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
    const bool ends = c == ' ' || c == '\t' || c == ';' || c == '&' || c == '|' || c == '<' ||
                      c == '>' || c == '(' || c == ')';
    if (!ends) {
        d.delimiter += c;
        return true;
    }
    finish_delimiter();
    return false;
}

void ShellQuoting::finish_delimiter() {
    reading_delimiter_ = false;
    if (!delimiter_.delimiter.empty()) pending_.push_back(delimiter_);
}

void ShellQuoting::start_next_body() {
    if (pending_.empty()) return;
    const HereDocument d = pending_.front();
    pending_.erase(pending_.begin());
    push(d.quoted ? HEREDOC_RAW : HEREDOC);
    top().document = d;
}

std::vector<ShellQuoting*> ShellQuoting::levels() {
    std::vector<ShellQuoting*> all;
    for (ShellQuoting* q = this; q; q = q->inner_.get()) all.push_back(q);
    return all;
}

bool ShellQuoting::refused() const {
    for (const ShellQuoting* q = this; q; q = q->inner_.get())
        if (q->refused_) return true;
    return false;
}

std::string ShellQuoting::encoded(std::string_view text, size_t level) const {
    std::string bytes(text);
    for (; level > 0; --level) {
        std::string outer;
        for (char c : bytes) {
            if (c == '\\' || c == '`') outer += '\\';
            outer += c;
        }
        bytes = std::move(outer);
    }
    return bytes;
}

void ShellQuoting::write(std::string& out, std::string_view text, size_t level, bool typed_text) {
    const std::string bytes = encoded(text, level);
    out += bytes;
    for (char c : bytes) {
        if (typed_text)
            for (ShellQuoting* q : levels()) q->typed_in_line_ = true;
        step(c);
    }
}

ShellQuoting::Written ShellQuoting::write_answer(std::string& out, std::string_view variable,
                                                 std::string_view value) {
    const std::vector<ShellQuoting*> chain = levels();
    const size_t last = chain.size() - 1;
    ShellQuoting& in = *chain[last];
    // A '$' just written would take what follows as its own: make it a plain character.
    if (in.dollar_ && !out.empty()) {
        out.insert(out.size() - 1, encoded("\\", last));
        in.dollar_ = false;
    }
    // A backslash just written would escape the first character written here: make it a
    // plain character too (it escapes a second one at every backquote it is read through).
    for (size_t level = 0; level <= last; ++level)
        if (chain[level]->escaped_) write(out, "\\", level, false);

    for (const ShellQuoting* q : chain)
        for (const Frame& f : q->stack_)
            if (f.kind == ARITHMETIC || (f.kind == BRACE && (f.offset || f.brace == BRACE_COLON))) {
                // The shell evaluates the expanded text there, and some shells run what an
                // array index in it holds: only a whole number is plainly safe.
                if (!whole_number(value)) return Written::REFUSED;
                write(out, value, last, true);
                return Written::TEXT;
            }

    const Frame& f = in.top();
    const std::string braced = "${" + std::string(variable) + "}";
    std::string reference;
    switch (f.kind) {
    case HEREDOC_RAW:
        // Nothing expands here; the text stays data unless one of its lines ends the body,
        // which the end of that line finds. Inside a command substitution bash drops a \x01
        // before some bytes there (it takes it for its own escape): such a text is refused.
        if (value.find('\x01') != std::string_view::npos) return Written::REFUSED;
        write(out, value, last, true);
        return Written::TEXT;
    case SINGLE: reference = "'\"" + braced + "\"'"; break;
    case ANSI_C: reference = "'\"" + braced + "\"$'"; break;
    case DOUBLE:
    case HEREDOC: reference = braced; break;
    case BRACE: reference = f.in_body ? braced : "\"" + braced + "\""; break;
    default: reference = "\"" + braced + "\""; break;  // commands, and a comment
    }
    write(out, reference, last, false);
    return Written::REFERENCE;
}

}  // namespace commands
