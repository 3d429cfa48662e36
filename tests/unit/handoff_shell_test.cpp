// Typed answers reach the shell that runs the hand-off file as one word, unexpanded, in
// every quoting a command line may have around them, in every shell that may run it.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/handoff.h"
#include "screen/windows.h"
#include "script/substitution.h"
#include "support/interaction_fixture.h"

namespace {

using namespace interaction_support;

struct ShellCase {
    const char* line;      // the command line; %A% is the typed answer
    std::string expected;  // "$1" as the shell sees it; ANSWER stands for the answer
};

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

struct TypedAnswers : Fixture {
    TempDir dir;
    std::string answer;
    void SetUp() override {
        Fixture::SetUp();
        answer = "it's; $(touch " + dir.file("PWNED") + ") `touch " + dir.file("PWNED") +
                 "` \"a  b\" \\ $HOME\nEOF\nnext line; exit 7 #";
    }
    // The commands of the hand-off file for these lines ('\n' between two command lines),
    // without the first line of the file.
    std::string commands_for(const std::string& lines) {
        script::Menu* m = make_menu("M");
        script::MenuItem* option = add_option(m, "Run", {});
        for (size_t from = 0; from <= lines.size();) {
            const size_t end = std::min(lines.find('\n', from), lines.size());
            add_commands(option, {lines.substr(from, end - from)});
            from = end + 1;
        }
        screen::reset_windows();
        show_by_hand(m, 10, 4);
        script::loader.current_command = option->commands;
        script::answers.clear();
        put_answer("%A%", answer, true);
        const std::string bytes = app::compose_handoff_file().bytes;
        return bytes.substr(bytes.find('\n') + 1);
    }
};

const ShellCase cases[] = {
    {"set -- %A%", "ANSWER"},
    {"set -- x%A%y", "xANSWERy"},
    {"set -- \"<%A%>\"", "<ANSWER>"},
    {"set -- '<%A%>'", "<ANSWER>"},
    {"set -- \"$(printf '%s' %A%)\"", "ANSWER"},
    {"set -- \"$(printf '%s' \"[%A%]\")\"", "[ANSWER]"},
    {"set -- \"`printf '%s' %A%`\"", "ANSWER"},
    {"set -- `printf '%s' '%A%'`x", ""},  // split by the unquoted backquotes: checked below
    {"set -- \\%A%", "\\ANSWER"},
    {"set -- $%A%", "$ANSWER"},
    {"set -- \"$%A%\"", "$ANSWER"},
    {"set -- \"\\%A%\"", "\\ANSWER"},
    {"set -- %A%%A%", "ANSWERANSWER"},
    {"set -- \"first\n%A%\"", "first\nANSWER"},
    {"set -- 'first\n%A%'", "first\nANSWER"},
    {"# don't %A%\nset -- %A%", "ANSWER"},
    {"set -- x # it's %A%\nset -- %A%", "ANSWER"},
    {"set -- \"$(cat <<EOF\n<%A%>\nEOF\n)\"", "<ONE LINE>"},
    {"set -- \"$(cat <<-'EOF'\n\t<%A%>\n\tEOF\n)\"", "<ONE LINE>"},
    {"set -- \"$(cat <<\\EOF\n%A%\nEOF\n)\"", "ONE LINE"},
    {"set -- $((1<<2))\nset -- %A%", "ANSWER"},
};

TEST_F(TypedAnswers, ArriveAsOneWordInEveryShell) {
    const std::vector<std::string> shells = {"sh", "bash --posix", "busybox sh"};
    for (const std::string& shell : shells) {
        if (run_shell("command -v " + shell.substr(0, shell.find(' ')) + " >/dev/null 2>&1") != 0)
            continue;
        for (const ShellCase& c : cases) {
            if (c.expected.empty()) continue;
            const std::string commands = commands_for(c.line);
            dir.write("commands", commands + "printf '%s' \"$#\" >count\nprintf '%s' \"$1\" >value\n");
            const int rc = run_shell("cd " + dir.path() + " && " + shell +
                                     " -c '. ./commands' >/dev/null 2>&1");
            const std::string where = shell + ": " + c.line + "\n" + commands;
            EXPECT_EQ(rc, 0) << where;
            EXPECT_EQ(dir.read("count"), "1") << where;
            std::string one_line = answer;
            std::replace(one_line.begin(), one_line.end(), '\n', ' ');
            const std::string expected =
                replace_all(replace_all(c.expected, "ONE LINE", one_line), "ANSWER", answer);
            EXPECT_EQ(dir.read("value"), expected) << where;
            EXPECT_FALSE(dir.exists("PWNED")) << where;
        }
    }
}

TEST_F(TypedAnswers, NeverRunInsideUnquotedBackquotes) {
    const std::string commands = commands_for("set -- `printf '%s' '%A%'`x");
    dir.write("commands", commands);
    run_shell("cd " + dir.path() + " && sh -c '. ./commands' >/dev/null 2>&1");
    EXPECT_FALSE(dir.exists("PWNED")) << commands;
}

TEST_F(TypedAnswers, SingleQuotedWordOutsideQuotes) {
    answer = "it's";
    EXPECT_EQ(commands_for("echo %A%"), "echo 'it'\\''s'\n");
    EXPECT_EQ(commands_for("echo \"%A%\""), "echo \"it's\"\n");
    EXPECT_EQ(commands_for("echo '%A%'"), "echo '''it'\\''s'''\n");
}

TEST_F(TypedAnswers, ValuesFromTheScriptAreWrittenAsTheyStand) {
    script::Menu* m = make_menu("M");
    script::MenuItem* option = add_option(m, "Run", {"cp x %D%:"});
    show_by_hand(m, 10, 4);
    script::loader.current_command = option->commands;
    put_answer("%D%", "A", false);
    EXPECT_EQ(app::compose_handoff_file().bytes, "@REM   Temporary file for Corvalis :AJ\ncp x A:\n");
}

}  // namespace
