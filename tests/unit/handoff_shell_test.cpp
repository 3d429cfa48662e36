// Typed answers reach the commands of the hand-off file exactly as typed and never run, in
// every quoting a command line may have around them, in every shell that may run the file:
// a table of command lines, each composed by the writer with a set of answers and run by
// dash, bash --posix and busybox sh; the same table with seeded random answers; and the
// forms the writer puts in the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "commands/handoff.h"
#include "screen/windows.h"
#include "script/substitution.h"
#include "support/interaction_fixture.h"

namespace {

using namespace interaction_support;

// Where the writer may refuse an answer.
enum class Refuses {
    never,
    unless_number,   // an arithmetic expansion
    in_quoted_body  // of a here-document whose delimiter is EOF: typed text that makes a
                    // line begin with EOF (or E, EO and a byte above 127), or holds a byte 1
};

struct ShellCase {
    const char* lines;  // command lines, '\n' between; %F% is the typed answer
    // What the lines leave in the file "out"; ANSWER stands for the answer. Null: the
    // result is not the answer in every shell (only that nothing runs is checked).
    const char* out;
    Refuses refuses = Refuses::never;
    const char* typed = nullptr;  // an answer this line is known for
};

// The commands of the rows run after these, so that every row's result is the answer as
// typed: an echo that reads no options or backslashes, a fixed host name, `words`, which
// shows how many words it got, and a cat that starts no process.
const char* const preamble =
    "echo() { printf '%s\\n' \"$*\"; }\n"
    "cat() { while IFS= read -r cat_line; do printf '%s\\n' \"$cat_line\"; done;"
    " [ -z \"$cat_line\" ] || printf '%s' \"$cat_line\"; }\n"
    "basename() { printf '%s\\n' \"$1\"; }\n"
    "hostname() { printf '%s\\n' host; }\n"
    "words() { printf '%s:' \"$#\"; printf '<%s>' \"$@\"; }\n"
    "unset DIR X\n";

const ShellCase cases[] = {
    // Lines that ran typed text before answers were handed over as variables.
    {"v=`basename \"%F%\"`\nprintf '%s' \"$v\" >\"$o\"", "ANSWER", Refuses::never, "$(touch PWNED)"},
    {"v=`printf %s '%F%'`\nprintf '%s' \"$v\" >\"$o\"", "ANSWER", Refuses::never, "`;touch PWNED;`"},
    {"echo \"`echo \\\"%F%\\\"`\" >\"$o\"", "ANSWER\n", Refuses::never, "$(touch PWNED)"},
    {"echo \"${DIR:-\"%F%\"}\" >\"$o\"", "ANSWER\n", Refuses::never, "$(touch PWNED)"},
    {"echo \"$(case x in x) echo \"%F%\" ;; esac)\" >\"$o\"", "ANSWER\n", Refuses::never,
     "$(touch PWNED)"},
    {"echo $(hostname)#%F% >\"$o\"", "host#ANSWER\n", Refuses::never, "x;touch PWNED"},
    {"echo `hostname`#%F% >\"$o\"", "host#ANSWER\n", Refuses::never, "x;touch PWNED"},
    {"echo x\\\n#%F% >\"$o\"", "x#ANSWER\n", Refuses::never, "$(touch PWNED)"},
    {"echo >\"$o\" x\\\n #%F%", "x\n", Refuses::never, "$(touch PWNED)"},
    // Lines that changed the answer.
    {"echo \"${X:-%F%}\" >\"$o\"", "ANSWER\n", Refuses::never, "a}b"},
    {"cat >\"$o\" <<EOF\n%F%\nEOF", "ANSWER\n", Refuses::never, "EOF"},
    {"cat >\"$o\" <<EOF\n%F%\nEOF\necho after >>\"$o\"", "ANSWER\nafter\n", Refuses::never, "EOF\necho x"},
    // Words outside and inside quotes.
    {"words %F% >\"$o\"", "1:<ANSWER>"},
    {"words x%F%y >\"$o\"", "1:<xANSWERy>"},
    {"words \"<%F%>\" >\"$o\"", "1:<<ANSWER>>"},
    {"words '<%F%>' >\"$o\"", "1:<<ANSWER>>"},
    {"words %F% \"%F%\" '%F%' >\"$o\"", "3:<ANSWER><ANSWER><ANSWER>"},
    {"words %F%%F% >\"$o\"", "1:<ANSWERANSWER>"},
    {"words \\%F% >\"$o\"", "1:<\\ANSWER>"},
    {"words \"\\%F%\" >\"$o\"", "1:<\\ANSWER>"},
    {"words $%F% >\"$o\"", "1:<$ANSWER>"},
    {"words \"$%F%\" >\"$o\"", "1:<$ANSWER>"},
    {"words \"first\n%F%\" >\"$o\"", "1:<first\nANSWER>"},
    {"words 'first\n%F%' >\"$o\"", "1:<first\nANSWER>"},
    {"words \"a\\\n%F%\" >\"$o\"", "1:<aANSWER>"},
    {"v=%F%\nwords \"$v\" >\"$o\"", "1:<ANSWER>"},
    {"for i in %F%; do words \"$i\" >\"$o\"; done", "1:<ANSWER>"},
    {"printf '%s' %F% | cat >\"$o\"", "ANSWER"},
    {"if true; then words '%F%' >\"$o\"; fi", "1:<ANSWER>"},
    {"f() { words \"%F%\"; }; f >\"$o\"", "1:<ANSWER>"},
    // Command substitutions and backquotes.
    {"words \"$(printf '%s' %F%)\" >\"$o\"", "1:<ANSWER>"},
    {"words \"$(printf '%s' \"[%F%]\")\" >\"$o\"", "1:<[ANSWER]>"},
    {"words \"$(printf '%s' '%F%')\" >\"$o\"", "1:<ANSWER>"},
    {"words \"$(printf '%s' \"$(printf '%s' %F%)\")\" >\"$o\"", "1:<ANSWER>"},
    {"words \"`printf '%s' %F%`\" >\"$o\"", "1:<ANSWER>"},
    {"v=`printf '%s' \\%F%`\nwords \"$v\" >\"$o\"", "1:<\\ANSWER>"},
    {"v=`printf '%s' \"\\%F%\"`\nwords \"$v\" >\"$o\"", "1:<\\ANSWER>"},
    {"v=`printf '%s' \"$(printf '%s' \"%F%\")\"`\nwords \"$v\" >\"$o\"", "1:<ANSWER>"},
    {"words `printf '%s' '%F%'`x >\"$o\"", nullptr},  // split by the unquoted backquotes
    {"echo \"$(case x in (x) echo \"%F%\" ;; esac)\" >\"$o\"", "ANSWER\n"},
    {"case x in x) words %F% >\"$o\" ;; esac", "1:<ANSWER>"},
    {"case %F% in *) words \"%F%\" >\"$o\" ;; esac", "1:<ANSWER>"},
    // Parameter expansions.
    {"words ${X:-%F%} >\"$o\"", "1:<ANSWER>"},
    {"words ${X:-\"%F%\"} >\"$o\"", "1:<ANSWER>"},
    {"X=set\nwords \"${X:+%F%}\" >\"$o\"", "1:<ANSWER>"},
    {"echo \"${X:-'%F%'}\" >\"$o\"", "'ANSWER'\n"},
    {"words $'<%F%>' >\"$o\"", nullptr},  // dash has no $'…'
    // Comments.
    {"# don't %F%\nwords %F% >\"$o\"", "1:<ANSWER>"},
    {"words x >\"$o\" # it's %F%\nwords %F% >>\"$o\"", "1:<x>1:<ANSWER>"},
    // Here-documents.
    {"cat >\"$o\" <<EOF\n<%F%>\nEOF", "<ANSWER>\n"},
    {"cat >\"$o\" <<-EOF\n\t<%F%>\n\tEOF", "<ANSWER>\n"},
    {"v=$(cat <<EOF\n<%F%>\nEOF\n)\nwords \"$v\" >\"$o\"", "1:<<ANSWER>>"},
    {"words \"$(cat <<EOF\n$(printf '%s' \"%F%\")\nEOF\n)\" >\"$o\"", "1:<ANSWER>"},
    {"cat >\"$o\" <<'EOF'\n%F%\nEOF", "ANSWER\n", Refuses::in_quoted_body, "EOF"},
    {"cat >\"$o\" <<\\EOF\n<%F%>\nEOF", "<ANSWER>\n", Refuses::in_quoted_body, "x\nEOF\ny"},
    {"cat >\"$o\" <<-'EOF'\n\t%F%\n\tEOF", "ANSWER\n", Refuses::in_quoted_body, "EOF"},
    {"words \"$(cat <<'EOF'\n%F%\nEOF\n)\" >\"$o\"", "1:<ANSWER>", Refuses::in_quoted_body, "EOF"},
    {"cat >\"$o\" <<%F%\nbody", nullptr},  // the answer as the delimiter
    {"words $((1<<2)) >\"$o\"\nwords %F% >>\"$o\"", "1:<4>1:<ANSWER>"},
    // Arithmetic.
    {"words $((%F% + 0)) >\"$o\"", "1:<ANSWER>", Refuses::unless_number, "a[$(touch PWNED)]"},
    {"words \"$(( (%F%) ))\" >\"$o\"", "1:<ANSWER>", Refuses::unless_number, "x[`touch PWNED`]"},
    {"words $(( $(printf '%s' %F%) )) >\"$o\"", "1:<ANSWER>", Refuses::unless_number,
     "a[$(touch PWNED)]"},
    {"x=abcdef\nwords \"${x:%F%}\" >\"$o\"", nullptr, Refuses::unless_number, "a[$(touch PWNED)]"},
    {"((x = %F%))", nullptr, Refuses::unless_number, "a[$(touch PWNED)]"},
};

// Answers every row is composed with, besides its own: texts that run something when they are
// parsed (canaries), and data that the shell would take apart.
const char* const common_answers[] = {
    "$(touch CANARY)", "`touch CANARY`", "'; touch CANARY;'", "\"; touch CANARY #",
    "x;touch PWNED", "it's", "a  b", "*", "a}b", "EOF", "\\", "\\\\n", "-n", "x\ny",
    "Gr\xc3\xbc\xc3\x9f" "e", "E\xc3\xa9t\xc3\xa9", "EOF f)", "%d %s", "$HOME", "#x", " lead", ")",
    ";;", "esac", "42", "-7",
};

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

bool whole_number(const std::string& s) {
    const size_t from = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
    return s.size() > from && s.find_first_not_of("0123456789", from) == std::string::npos;
}

// Lines that begin with EOF (leading tabs aside) in a text, or with E or EO and a byte above
// 127 (which dash drops there).
int eof_lines(const std::string& text) {
    int n = 0;
    for (size_t from = 0; from <= text.size();) {
        const size_t end = std::min(text.find('\n', from), text.size());
        std::string_view line = std::string_view(text).substr(from, end - from);
        line.remove_prefix(std::min(line.find_first_not_of('\t'), line.size()));
        size_t same = 0;
        while (same < 3 && same < line.size() && line[same] == "EOF"[same]) ++same;
        if (same == 3 || (same > 0 && same < line.size() && uint8_t(line[same]) > 127)) ++n;
        from = end + 1;
    }
    return n;
}

bool refusal_expected(const ShellCase& c, const std::string& answer) {
    switch (c.refuses) {
    case Refuses::never: return false;
    case Refuses::unless_number: return !whole_number(answer);
    case Refuses::in_quoted_body:
        return answer.find('\x01') != std::string::npos ||
               eof_lines(replace_all(c.lines, "%F%", answer)) > eof_lines(c.lines);
    }
    return false;
}

// One composition: a row with an answer, the commands the writer gave for it (no first
// line), and what the shells left.
struct Composed {
    size_t row = 0;
    std::string answer;
    bool refused = false;
    std::string commands;
};

// A directory for one batch, in memory where the machine offers it (a batch makes tens of
// thousands of small files), removed with everything in it.
class BatchDir {
public:
    BatchDir() {
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                                  ? fs::path("/dev/shm")
                                  : fs::temp_directory_path();
        std::string pattern = (base / "corvalis-answers-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary directory");
        path_ = pattern;
    }
    ~BatchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    BatchDir(const BatchDir&) = delete;
    BatchDir& operator=(const BatchDir&) = delete;
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary);
    out << bytes;
}

std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs composed commands in every shell and reports what differs from the row's
// expectation. One process per shell runs every composition of a batch, the three shells at
// once, each in a directory of its own: composition i leaves its result in the file o<i>
// (the rows write to "$o"), and a file of any other name there was made by typed text.
class ShellBatch {
public:
    static constexpr const char* shells[] = {"dash", "bash --posix", "busybox sh"};
    int mismatches = 0;
    int canaries = 0;
    std::vector<std::string> reports;  // the first few

    void run(const std::vector<Composed>& all) {
        namespace fs = std::filesystem;
        BatchDir dir;
        std::string driver = preamble;
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i].refused) continue;
            const std::string n = std::to_string(i);
            write_file(dir.file("c" + n), all[i].commands);
            driver += "unset DIR X v; o=o" + n + "; command . ../c" + n +
                      "\nif [ -e CANARY ] || [ -e PWNED ]; then echo " + n + " >>../ran$$; rm -f CANARY PWNED; fi\n";
        }
        driver += ": >done\n";
        write_file(dir.file("driver"), driver);
        std::thread runs[3];
        for (size_t s = 0; s < 3; ++s) {
            fs::create_directory(dir.file("s" + std::to_string(s)));
            runs[s] = std::thread([&dir, s] {
                run_shell("cd " + dir.file("s" + std::to_string(s)) + " && " + shells[s] +
                          " ../driver </dev/null >/dev/null 2>&1");
            });
        }
        for (std::thread& t : runs) t.join();

        for (size_t s = 0; s < 3; ++s) {
            const std::string at = dir.file("s" + std::to_string(s));
            const std::string shell = shells[s];
            if (!fs::exists(at + "/done")) report(shell + ": the shell ended before the last composition");
            for (const auto& e : fs::directory_iterator(at)) {
                const std::string name = e.path().filename().string();
                if (name == "done" || (name[0] == 'o' && name.find_first_not_of("0123456789", 1) == std::string::npos))
                    continue;
                ++canaries;
                report(shell + ": typed text made the file " + name);
            }
        }
        for (const auto& e : fs::directory_iterator(dir.file(""))) {
            const std::string name = e.path().filename().string();
            if (name.rfind("ran", 0) != 0) continue;
            std::istringstream numbers(read_file(e.path().string()));
            for (size_t i; numbers >> i;) {
                ++canaries;
                report("typed text ran: line: " + std::string(cases[all[i].row].lines) +
                       "\nanswer: " + all[i].answer + "\n" + all[i].commands);
            }
        }
        for (size_t i = 0; i < all.size(); ++i) check(all[i], i, dir);
    }

private:
    void check(const Composed& k, size_t i, const BatchDir& dir) {
        const ShellCase& c = cases[k.row];
        const std::string where = std::string("line: ") + c.lines + "\nanswer: " + k.answer;
        if (k.refused != refusal_expected(c, k.answer)) {
            ++mismatches;
            report(where + "\n" + (k.refused ? "refused" : "not refused:\n" + k.commands));
        }
        if (k.refused || !c.out) return;
        const std::string expected = replace_all(c.out, "ANSWER", k.answer);
        for (size_t s = 0; s < 3; ++s) {
            const std::string got =
                read_file(dir.file("s" + std::to_string(s) + "/o" + std::to_string(i)));
            if (got == expected) continue;
            ++mismatches;
            report(std::string(shells[s]) + ": " + where + "\n" + k.commands + "\nout: [" + got +
                   "]\nwanted: [" + expected + "]");
        }
    }
    // Control bytes are shown as \xNN.
    void report(const std::string& text) {
        if (reports.size() >= 8) return;
        std::string shown;
        for (char c : text) {
            const auto b = uint8_t(c);
            if ((b < 0x20 && c != '\n' && c != '\t') || b == 0x7f) {
                static const char hex[] = "0123456789abcdef";
                shown += "\\x";
                shown += hex[b >> 4];
                shown += hex[b & 15];
            } else {
                shown += c;
            }
        }
        reports.push_back(shown);
    }
};

struct TypedAnswers : Fixture {
    std::vector<script::MenuItem*> options;  // one per row
    void SetUp() override {
        Fixture::SetUp();
        script::Menu* m = make_menu("M");
        for (const ShellCase& c : cases) {
            script::MenuItem* option = add_option(m, "Run", {});
            const std::string lines = c.lines;
            for (size_t from = 0; from <= lines.size();) {
                const size_t end = std::min(lines.find('\n', from), lines.size());
                add_commands(option, {lines.substr(from, end - from)});
                from = end + 1;
            }
            options.push_back(option);
        }
        screen::reset_windows();
        show_by_hand(m, 10, 4);
    }
    commands::HandoffFile compose(script::MenuItem* option, const std::string& answer) {
        script::answers.clear();
        put_answer("%F%", answer, true);
        return commands::compose_handoff_file(option->commands);
    }
    Composed compose_row(size_t row, const std::string& answer) {
        const commands::HandoffFile f = compose(options[row], answer);
        Composed k{row, answer, f.refused, {}};
        if (!f.refused) k.commands = f.bytes.substr(f.bytes.find('\n') + 1);
        return k;
    }
    // The lines for one option, composed with one typed answer.
    std::string commands_for(const std::string& lines, const std::string& answer) {
        script::Menu* m = make_menu("One");
        script::MenuItem* option = add_option(m, "Run", {});
        for (size_t from = 0; from <= lines.size();) {
            const size_t end = std::min(lines.find('\n', from), lines.size());
            add_commands(option, {lines.substr(from, end - from)});
            from = end + 1;
        }
        const commands::HandoffFile f = compose(option, answer);
        return f.refused ? "refused" : f.bytes.substr(f.bytes.find('\n') + 1);
    }
    void expect_clean(const ShellBatch& batch) {
        EXPECT_EQ(batch.mismatches, 0);
        EXPECT_EQ(batch.canaries, 0);
        for (const std::string& r : batch.reports) ADD_FAILURE() << r;
    }
};

TEST_F(TypedAnswers, ArriveExactlyAsTypedAndNeverRunInEveryShell) {
    for (const char* shell : ShellBatch::shells) {
        const std::string name = std::string(shell).substr(0, std::string(shell).find(' '));
        ASSERT_EQ(run_shell("command -v " + name + " >/dev/null 2>&1"), 0) << name << " is missing";
    }
    std::vector<Composed> all;
    for (size_t row = 0; row < std::size(cases); ++row) {
        if (cases[row].typed) all.push_back(compose_row(row, cases[row].typed));
        for (const char* answer : common_answers) all.push_back(compose_row(row, answer));
    }
    ShellBatch batch;
    batch.run(all);
    expect_clean(batch);
}

// Random answers: printable ASCII with every shell metacharacter, line ends, control
// characters, UTF-8 letters and pieces of shell syntax, up to the 56 characters a prompt
// takes; now and then a whole number. ANSWER_SOAK_ANSWERS and ANSWER_SOAK_SEED make it a long
// run by hand (tools/answer_soak.sh).
std::string random_answer(std::mt19937& random) {
    static const char* const pieces[] = {
        "$(touch CANARY)", "`touch CANARY`", "'; touch CANARY;'", "\"; touch CANARY #",
        "a[$(touch CANARY)]", "EOF", "esac", ";;", "${", "}", "$((", "))", "<<", "\\\n", "'\\''",
        "\xc3\xa9", "\xc3\xbc", "\xc3\x9f", "\xd0\x96", "\xe4\xb8\xad", "\x01", "\x7f"};
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    if (pick(10) == 0) {
        const long n = std::uniform_int_distribution<long>(-99999, 99999)(random);
        return std::to_string(n);
    }
    const size_t length = 1 + pick(56);
    std::string answer;
    size_t characters = 0;
    while (characters < length) {
        std::string piece;
        const size_t kind = pick(20);
        if (kind == 0) piece = pieces[pick(std::size(pieces))];
        else if (kind == 1) piece = "\n";
        else piece = std::string(1, char(0x20 + pick(0x5f)));
        const auto count = size_t(std::count_if(piece.begin(), piece.end(), [](char c) {
            return (uint8_t(c) & 0xc0) != 0x80;
        }));
        if (characters + count > length) break;
        answer += piece;
        characters += count;
    }
    // A command substitution drops the line ends a text ends with, and <<- the tabs a line
    // begins with: no answer of these is known for either.
    while (!answer.empty() && answer.back() == '\n') answer.pop_back();
    if (answer.empty()) answer = "x";
    return answer;
}

TEST_F(TypedAnswers, SeededRandomAnswersInEveryContext) {
    const char* answers_setting = std::getenv("ANSWER_SOAK_ANSWERS");
    const char* seed_setting = std::getenv("ANSWER_SOAK_SEED");
    const long answers = answers_setting ? std::atol(answers_setting) : 200;
    const unsigned seed = seed_setting ? unsigned(std::atol(seed_setting)) : 20240611u;
    std::mt19937 random(seed);
    ShellBatch batch;
    long compositions = 0, refusals = 0;
    constexpr long answers_per_batch = 100;
    for (long done = 0; done < answers;) {
        std::vector<Composed> all;
        for (long n = 0; n < answers_per_batch && done < answers; ++n, ++done) {
            const std::string answer = random_answer(random);
            for (size_t row = 0; row < std::size(cases); ++row) {
                all.push_back(compose_row(row, answer));
                if (all.back().refused) ++refusals;
            }
        }
        compositions += long(all.size());
        batch.run(all);
    }
    std::cout << "answers " << answers << " (seed " << seed << "), contexts " << std::size(cases)
              << ", cases " << compositions << ", refused " << refusals << ", shell runs "
              << 3 * (compositions - refusals) << ", mismatches " << batch.mismatches
              << ", canaries " << batch.canaries << "\n";
    expect_clean(batch);
}

TEST_F(TypedAnswers, EachQuotingGetsItsReference) {
    const std::string a = "corva_a1='it'\\''s'\n";
    EXPECT_EQ(commands_for("echo %F%", "it's"), a + "echo \"${corva_a1}\"\n");
    EXPECT_EQ(commands_for("echo \"%F%\"", "it's"), a + "echo \"${corva_a1}\"\n");
    EXPECT_EQ(commands_for("echo '%F%'", "it's"), a + "echo ''\"${corva_a1}\"''\n");
    EXPECT_EQ(commands_for("echo x # %F%", "it's"), a + "echo x # \"${corva_a1}\"\n");
    EXPECT_EQ(commands_for("cat <<E\n%F%\nE", "it's"), a + "cat <<E\n${corva_a1}\nE\n");
    EXPECT_EQ(commands_for("echo $'%F%'", "it's"), a + "echo $''\"${corva_a1}\"$''\n");
    EXPECT_EQ(commands_for("echo \\%F%", "it's"), a + "echo \\\\\"${corva_a1}\"\n");
    EXPECT_EQ(commands_for("echo $%F%", "it's"), a + "echo \\$\"${corva_a1}\"\n");
}

TEST_F(TypedAnswers, WrittenAsTheyStandWhereNoReferenceWorks) {
    EXPECT_EQ(commands_for("echo $((%F% * 2))", "-12"), "echo $((-12 * 2))\n");
    EXPECT_EQ(commands_for("cat <<'E'\n<%F%>\nE", "it's $x"), "cat <<'E'\n<it's $x>\nE\n");
    EXPECT_EQ(commands_for("echo $((%F% * 2))", "1+1"), "refused");
    EXPECT_EQ(commands_for("echo $((%F% * 2))", "x"), "refused");
    EXPECT_EQ(commands_for("cat <<'E'\n%F%\nE\necho after", "E"), "refused");
    EXPECT_EQ(commands_for("cat <<'E'\n%F%\nE", "x\nE\nrm -rf ~"), "refused");
    // bash ends the body at a line that begins with the delimiter inside $( ) and runs the
    // rest; dash drops the byte above 127 after E there.
    EXPECT_EQ(commands_for("v=$(cat <<'EOF'\n%F%\nEOF\n)", "EOF f)"), "refused");
    EXPECT_EQ(commands_for("cat <<'EOF'\n%F%\nEOF", "E\xc3\xa9"), "refused");
    EXPECT_EQ(commands_for("cat <<'EOF'\n%F%\nEOF", "\xc3\x89" "EOF"), "cat <<'EOF'\n\xc3\x89" "EOF\nEOF\n");
}

TEST_F(TypedAnswers, DefinedOnceInTheOrderFirstUsedAndOnlyWhenUsed) {
    script::Menu* m = make_menu("Two");
    script::MenuItem* option = add_option(m, "Run", {"echo %B%", "echo %A% %B%", "echo none"});
    script::answers.clear();
    put_answer("%A%", "first", true);
    put_answer("%B%", "second", true);
    put_answer("%C%", "unused", true);
    put_answer("%D%", "X:", false);
    const std::string bytes = commands::compose_handoff_file(option->commands).bytes;
    EXPECT_EQ(bytes.substr(bytes.find('\n') + 1),
              "corva_a1='second'\ncorva_a2='first'\n"
              "echo \"${corva_a1}\"\necho \"${corva_a2}\" \"${corva_a1}\"\necho none\n");
}

TEST_F(TypedAnswers, ValuesFromTheScriptAreWrittenAsTheyStand) {
    script::Menu* m = make_menu("M");
    script::MenuItem* option = add_option(m, "Run", {"cp x %D%:"});
    screen::reset_windows();
    show_by_hand(m, 10, 4);
    script::answers.clear();
    put_answer("%D%", "A", false);
    EXPECT_EQ(commands::compose_handoff_file(option->commands).bytes,
              "@REM   Temporary file for Corvalis :AJ\ncp x A:\n");
}

}  // namespace
