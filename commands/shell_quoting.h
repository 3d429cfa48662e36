// The quoting a POSIX shell is in at each point of the hand-off file, followed character by
// character as the file is written, and the form a typed answer takes at such a point.
//
// A typed answer never stands in the file as text the shell parses: it is held by a shell
// variable defined before the commands, and the commands get a reference to it. The shell
// never parses an expanded value again, so a wrong guess here can change the text a command
// gets, never run any of it. Only where no reference can work (an arithmetic expansion, the
// body of a here-document whose delimiter is quoted) is the text itself written, and only
// when it is plainly safe there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace commands {

class ShellQuoting {
public:
    ShellQuoting();
    ~ShellQuoting();
    ShellQuoting(const ShellQuoting&) = delete;
    ShellQuoting& operator=(const ShellQuoting&) = delete;

    // Follows one character of the file as written (the first character the shell reads).
    void step(char c);

    enum class Written { REFERENCE, TEXT, REFUSED };
    // Appends typed answer `value`, held by the shell variable `variable`, to `out`: a
    // reference to the variable where one works; else the value itself when it is plainly
    // safe there (a whole number in arithmetic, a line of a quoted here-document's body);
    // else nothing (REFUSED).
    Written write_answer(std::string& out, std::string_view variable, std::string_view value);

    // A line holding a typed text ended a here-document: that text would have ended it.
    bool refused() const;

private:
    enum Context : uint8_t {
        COMMAND,       // commands at the top level of the file
        SUBSTITUTION,  // $( … ): commands again
        ARITHMETIC,    // $(( … )) and (( … ))
        SINGLE,        // '…'
        ANSI_C,        // $'…', in which a backslash escapes a quote
        DOUBLE,        // "…"
        BRACE,         // ${ … }
        BACKQUOTE,     // ` … `: an inner follower reads its text once unescaped
        COMMENT,       // to the end of the line
        HEREDOC,       // a here-document's body whose delimiter is unquoted: $, ` and \ work
        HEREDOC_RAW,   // one whose delimiter is quoted: nothing works
    };
    // Where a case command is: its subject, the word "in", a pattern, a body.
    enum CaseStep : uint8_t { NO_CASE, CASE_SUBJECT, CASE_IN, CASE_PATTERN, CASE_BODY };
    // Where a ${ … } is: before or in the parameter's name, after it, after a ':' there,
    // in the word after the operator.
    enum BraceStep : uint8_t { BRACE_START, BRACE_NAME, BRACE_COLON, BRACE_WORD };

    struct HereDocument {
        std::string delimiter;
        bool quoted = false;
        bool strip_tabs = false;  // <<-
        bool started = false;     // the delimiter word has begun
    };

    struct Frame {
        Context kind = COMMAND;
        // Commands (COMMAND, SUBSTITUTION) and ARITHMETIC: parentheses opened inside.
        int parens = 0;
        bool closing = false;  // ARITHMETIC: the first ')' of the closing "))" was read
        // Commands: the word being read, while it may still be a reserved word.
        std::string word;
        bool word_read = false;     // some of it has been read
        bool plain_word = true;     // unquoted ordinary characters only
        bool word_start = true;     // the next character begins a word: '#' begins a comment
        bool command_start = true;  // the next word names a command (or is a reserved word)
        bool semicolon = false;     // the character before was ';'
        bool open_paren = false;    // the character before was '(' where a command starts
        CaseStep case_step = NO_CASE;
        int cases = 0;  // case commands not yet ended by esac
        // BRACE.
        BraceStep brace = BRACE_START;
        bool offset = false;     // ${name:offset} or ${name[index]}: arithmetic in some shells
        bool quoted = false;     // inside double quotes or a here-document: ' is a plain character
        bool in_body = false;    // inside a here-document: " may be a plain character too
        // HEREDOC, HEREDOC_RAW.
        HereDocument document;
    };

    void newline();
    void step_command(Frame& f, char c, bool less_before);
    bool step_brace_name(Frame& f, char c);
    void taint(Frame& f);
    void end_word(Frame& f);
    void open_backquote();
    void step_in_backquote(char c);
    void close_backquote();
    bool end_of_body();
    bool read_delimiter(char c);
    void finish_delimiter();
    void start_next_body();
    void push(Context kind);
    void pop();
    Frame& top() { return stack_.back(); }
    const Frame& top() const { return stack_.back(); }
    // This follower and the inner ones of the backquotes open in it, outermost first.
    std::vector<ShellQuoting*> levels();
    // `text` as it must be written for the follower at `level` to read it unchanged.
    std::string encoded(std::string_view text, size_t level) const;
    // Writes `text` for the follower at `level` and follows it; `typed_text` marks its lines.
    void write(std::string& out, std::string_view text, size_t level, bool typed_text);

    std::vector<Frame> stack_;  // never empty: COMMAND at the bottom
    std::unique_ptr<ShellQuoting> inner_;  // while the top is BACKQUOTE
    bool backquote_in_double_ = false;     // that backquote is inside double quotes: \" is "
    bool escaped_ = false;       // a backslash waits for its character
    bool dollar_ = false;        // the character before was an unescaped '$'
    bool just_opened_ = false;   // the character before opened a command substitution
    bool previous_less_ = false; // the character before was an unquoted '<'
    bool reading_delimiter_ = false;
    HereDocument delimiter_;              // the delimiter being read after "<<"
    std::vector<HereDocument> pending_;   // here-documents whose bodies start at the next line
    std::string line_;                    // the current line as read so far
    bool typed_in_line_ = false;          // it holds typed text
    bool refused_ = false;
};

}  // namespace commands
