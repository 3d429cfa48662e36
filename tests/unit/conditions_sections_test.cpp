// Conditional sections at load time (through the real loader) and at run time (along a
// command list), the four tests, and the existence test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "conditions/conditions.h"
#include "script/records.h"
#include "support/script_fixture.h"

namespace {

using conditions::Moment;
using Kind = conditions::Test;
using script_support::describe_menus;
using script_support::report_for;
using script_support::ScriptSandbox;

// The items of the one menu "%M", in order, joined by blanks.
std::string items() {
    std::string out;
    const script::Menu* m = script::records.first_menu;
    // With no menu the loop does not start and the result is empty, the same as for a menu without
    // items. Commands are not listed, so a row about commands shows only the items that hold them.
    for (const script::MenuItem* i = m ? m->first_item : nullptr; i; i = i->next) {
        if (!out.empty()) out += " ";
        out += i->text;
    }
    return out;
}

struct SectionCase {
    // It becomes part of the test's name through the generator after the table, so it must be
    // unique and hold only letters, digits and underscores.
    const char* name;
    const char* body;  // lines after "%M"
    const char* items;
};

class LoadSections : public ::testing::TestWithParam<SectionCase> {};

TEST_P(LoadSections, ReadOrSkip) {
    const SectionCase& c = GetParam();
    ScriptSandbox sandbox;
    // Sections are decided while the script is read, so variables and files must be in place
    // before load. EMPTY is defined without a value, unlike NOSUCH, which is not listed; the rows
    // expect the first to read on and the second to skip.
    sandbox.environment({"OS=dos", "SET=yes", "EMPTY=", "DEPT=SALES"});
    sandbox.write("here.txt", "x");
    std::filesystem::create_directory(sandbox.absolute("dir"));
    const auto outcome = sandbox.load(std::string("%M\n") + c.body);
    // After an ended load the items would say nothing about the sections, so the test stops here
    // and prints the report.
    ASSERT_FALSE(outcome.ended) << outcome.report;
    EXPECT_EQ(items(), c.items);
}

// A comparison splits at its first operator: A=B=C sets A against "B=C" and fails, while A!=A=A
// sets A against "A=A" and holds. Each #else of the same level turns reading round, so the chain
// A, B, C, D after a true test gives "A C". In a skipped section the inner #else belongs to the
// inner #if_exist, so reading resumes only at the outer one, with E.
INSTANTIATE_TEST_SUITE_P(Cases, LoadSections, ::testing::Values(
    SectionCase{"compare_equal_any_case", "#if %OS%==DOS\nA\n#endif\nZ\n", "A Z"},
    SectionCase{"compare_unequal", "#if %OS%==UNIX\nA\n#endif\nZ\n", "Z"},
    SectionCase{"single_equals", "#if %OS%=dos\nA\n#endif\n", "A"},
    SectionCase{"blanks_around_operator", "#if A == A\nA\n#endif\n", "A"},
    SectionCase{"right_side_keeps_equals", "#if A=A=A\nA\n#endif\nZ\n", "Z"},
    SectionCase{"right_side_runs_to_the_end", "#if A=B=C\nA\n#endif\n#if A!=A=A\nB\n#endif\n", "B"},
    SectionCase{"differ", "#if A!=B\nA\n#endif\n", "A"},
    SectionCase{"differ_not", "#if A != a\nA\n#endif\nZ\n", "Z"},
    SectionCase{"empty_right_side", "#if A==\nA\n#endif\nZ\n", "Z"},
    SectionCase{"both_sides_empty", "#if =\nA\n#endif\n", "A"},
    SectionCase{"variable_set", "#if %SET%\nA\n#endif\n", "A"},
    SectionCase{"variable_not_set", "#if %NOSUCH%\nA\n#endif\nZ\n", "Z"},
    SectionCase{"variable_empty_reads_on", "#if %EMPTY%\nA\n#endif\n", "A"},
    SectionCase{"plain_word_reads_on", "#if hello\nA\n#endif\n", "A"},
    SectionCase{"bare_if_reads_on", "#if\nA\n#endif\n", "A"},
    SectionCase{"username_negated", "#if_username !GUEST\nA\n#endif\n", "A"},
    SectionCase{"username", "#if_username GUEST\nA\n#endif\nZ\n", "Z"},
    SectionCase{"member", "#if_member STAFF\nA\n#else\nB\n#endif\n", "B"},
    SectionCase{"member_substituted_negated", "#if_member !%DEPT%\nA\n#endif\n", "A"},
    SectionCase{"exist_file", "#if_exist here.txt\nA\n#endif\n", "A"},
    SectionCase{"exist_directory", "#if_exist dir\nA\n#endif\n", "A"},
    SectionCase{"exist_missing", "#if_exist nothing\nA\n#endif\nZ\n", "Z"},
    SectionCase{"exist_negated", "#if_exist !here.txt\nA\n#else\nB\n#endif\n", "B"},
    SectionCase{"exist_pattern_is_no_file", "#if_exist *.txt\nA\n#endif\nZ\n", "Z"},
    SectionCase{"else_branch_after_a_failure", "#if A=B\nA\n#else\nB\n#endif\nZ\n", "B Z"},
    SectionCase{"else_met_while_reading", "#if A=A\nA\n#else\nB\n#endif\nZ\n", "A Z"},
    SectionCase{"else_chain_alternates", "#if A=A\nA\n#else\nB\n#else\nC\n#else\nD\n#endif\n", "A C"},
    SectionCase{"keywords_any_case", "#IF A=B\nA\n#Else\nB\n#ENDIF\nZ\n", "B Z"},
    SectionCase{"nested_skip_stops_at_the_outer_else",
                "#if A=B\nA\n#if_exist here.txt\nB\n#else\nC\n#endif\nD\n#else\nE\n#endif\nZ\n", "E Z"},
    SectionCase{"nested_in_a_read_section",
                "#if A=A\n#if A=B\nA\n#else\nB\n#endif\nC\n#endif\nZ\n", "B C Z"},
    SectionCase{"all_openers_count",
                "#if A=B\n#if_member X\n#endif\n#if_username X\n#endif\n#if_exist X\n#endif\n"
                "#if\n#endif\nA\n#endif\nZ\n", "Z"},
    SectionCase{"command_lines_never_count",
                "#if A=B\nA\n #if X\n x\n#else\nB\n #endif\n#endif\nZ\n", "B Z"},
    SectionCase{"commands_of_a_skipped_option_are_gone", "X\n x\n#if A=B\n y\n#endif\n z\n", "X"},
    SectionCase{"stray_endif", "#endif\nA\n", "A"},
    SectionCase{"stray_else_skips_to_endif", "A\n#else\nB\n#endif\nC\n", "A C"},
    SectionCase{"open_to_the_end", "A\n#if A=B\nB\nC\n", "A"},
    SectionCase{"skipped_lines_are_not_checked", "#if A=B\n#bogus\n#if A!B\n%X,999\n#endif\n#endif\nZ\n", "Z"},
    SectionCase{"comments_in_skipped_lines", "#if A=B\n#endif ; closes\nZ\n", "Z"},
    SectionCase{"endif_prefix", "#if A=B\nA\n#endifx\nZ\n", "Z"}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain TEST derives from ::testing::Test and not from the LoadSections class, so it has no
// parameter. The whole description is compared to show that only the chosen command is stored and
// that the section lines leave no command behind.
TEST(LoadSections, CommandsChosenWhenTheScriptIsRead) {
    ScriptSandbox sandbox;
    const auto outcome = sandbox.load(
        "%M\nPrint\n#if_member ACCT\n set PQ=ACCT\n#else\n set PQ=MAIN\n#endif\n");
    ASSERT_FALSE(outcome.ended) << outcome.report;
    EXPECT_EQ(describe_menus(), "%M @255,255 p0\n 1 Print\n  > set PQ=MAIN\n");
}

struct ConditionError {
    const char* name;
    const char* script;
    unsigned line;
};

class ConditionErrors : public ::testing::TestWithParam<ConditionError> {};

TEST_P(ConditionErrors, StopWithMessage2AndTheLine) {
    const ConditionError& c = GetParam();
    ScriptSandbox sandbox;
    const auto outcome = sandbox.load(c.script);
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.report, report_for(script::Message::SYNTAX_ERROR, "main.mnu", c.line));
}

// In each row no '=' follows the '!'. A leading '!' negates the operand of #if_member,
// #if_username and #if_exist, but in a plain #if it is half an operator, so "#if !%X%" is an
// error.
INSTANTIATE_TEST_SUITE_P(Cases, ConditionErrors, ::testing::Values(
    ConditionError{"bang_without_equals", "%M\n#if A!B\n", 2},
    ConditionError{"bang_at_the_end", "#if A!\n", 1},
    ConditionError{"leading_bang_in_a_comparison", "\n#if !%X%\n", 2},
    ConditionError{"bang_after_an_unresolved_reference", "#if %X%!\n", 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct RunCase {
    const char* name;
    Kind test;
    // The whole command with its keyword, after substitution: a reference still written as %X%
    // counts as unresolved and fails.
    const char* text;
    bool holds;
};

class RunTimeTests : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunTimeTests, EvaluateTheSubstitutedCommand) {
    const RunCase& c = GetParam();
    ScriptSandbox sandbox;
    sandbox.write("here.txt", "x");
    // The moment matters: a bare "#if" reads on at load time but fails with Moment::RUN.
    EXPECT_EQ(conditions::evaluate_condition(c.test, c.text, Moment::RUN), c.holds) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Cases, RunTimeTests, ::testing::Values(
    RunCase{"empty_compare_fails", Kind::COMPARE, "#if", false},
    RunCase{"empty_compare_fails_blank", Kind::COMPARE, "#if ", false},
    RunCase{"compare", Kind::COMPARE, "#if dos==DOS", true},
    RunCase{"unresolved", Kind::COMPARE, "#if %X%", false},
    RunCase{"value", Kind::COMPARE, "#if yes", true},
    RunCase{"member_without_blank_is_an_empty_operand", Kind::MEMBER, "#if_memberX", false},
    RunCase{"member_negated", Kind::MEMBER, "#if_member !STAFF", true},
    RunCase{"username", Kind::USERNAME, "#if_username GUEST", false},
    RunCase{"exist", Kind::EXIST, "#if_exist here.txt", true},
    RunCase{"exist_negated", Kind::EXIST, "#if_exist !here.txt", false},
    RunCase{"exist_empty", Kind::EXIST, "#if_exist", false}),
    [](const auto& info) { return std::string(info.param.name); });

// No script is being read here, so the report is expected without a file name and line. The call
// is made directly, so the end of the program arrives as an exception instead of in the outcome of
// a load.
TEST(RunTimeTests, BangWithoutEqualsStopsWithoutFileOrLine) {
    ScriptSandbox sandbox;
    EXPECT_THROW(conditions::evaluate_condition(Kind::COMPARE, "#if A!B", Moment::RUN),
                 platform::ProcessEnded);
    EXPECT_EQ(sandbox.host.error_output, report_for(script::Message::SYNTAX_ERROR));
}

struct SkipCase {
    const char* name;
    std::vector<std::string> commands;  // the first is the line the skip starts after
    int stops_at;                       // index of the line that ends the skip; -1 none
};

class SkipCommands : public ::testing::TestWithParam<SkipCase> {};

TEST_P(SkipCommands, MovesToTheMatchingLine) {
    const SkipCase& c = GetParam();
    ScriptSandbox sandbox;
    // The records are kept in the order of the texts, so that stops_at can pick the expected one
    // by its index.
    std::vector<script::CommandLine*> lines;
    for (const std::string& text : c.commands) {
        script::CommandLine* line = script::records.new_command();
        line->text = script::records.keep_text(text);
        // Only the line before is linked. The last line keeps the next that new_command gave it,
        // and the rows with -1 rely on that being null.
        if (!lines.empty()) lines.back()->next = line;
        lines.push_back(line);
    }
    // The front line is the one that started the skip. It is not counted as an opener, so in
    // "to_endif" the first #endif already ends the skip.
    const script::CommandLine* stopped = conditions::skip_commands(lines.front());
    if (c.stops_at < 0)
        EXPECT_EQ(stopped, nullptr);
    else
        EXPECT_EQ(stopped, lines[size_t(c.stops_at)]);
}

// In "nested" the #if_exist at index 2 opens a level, so the #else at 4 is passed over; the #endif
// at 6 closes that level and the #else at 7 ends the skip. An opener counts even without a blank
// after its keyword: #if_memberX uses up the #endif at 2, and the skip stops at 3.
INSTANTIATE_TEST_SUITE_P(Cases, SkipCommands, ::testing::Values(
    SkipCase{"to_endif", {"#if A=B", "x", "#endif", "y"}, 2},
    SkipCase{"to_else", {"#if A=B", "x", "#ELSE", "y", "#endif"}, 2},
    SkipCase{"nested", {"#if A=B", "x", "#if_exist F", "y", "#else", "z", "#endif", "#else", "w", "#endif"}, 7},
    SkipCase{"every_opener", {"#if A=B", "#if_member X", "#if_username Y", "#if_exist Z", "#if",
                               "#endif", "#endif", "#endif", "#endif", "#endif"}, 9},
    SkipCase{"opener_without_blank", {"#if A=B", "#if_memberX", "#endif", "#endif"}, 3},
    SkipCase{"no_endif_ends_the_commands", {"#if A=B", "x", "y"}, -1},
    SkipCase{"nothing_after", {"#if A=B"}, -1},
    SkipCase{"as_written_not_substituted", {"#if A=B", "%X%", "#endif"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SkipCommands, WithNoCurrentCommandThereIsNothingToSkip) {
    ScriptSandbox sandbox;
    EXPECT_EQ(conditions::skip_commands(nullptr), nullptr);
}

TEST(PathExists, FilesAndDirectoriesWithoutChangingTheCurrentDirectory) {
    ScriptSandbox sandbox;
    sandbox.write("file.txt", "x");
    std::filesystem::create_directory(sandbox.absolute("apps"));
    // Kept for the last check: looking at a directory must not leave the process inside it, since
    // relative names are resolved from there.
    const auto before = std::filesystem::current_path();
    EXPECT_TRUE(conditions::path_exists("file.txt"));
    EXPECT_TRUE(conditions::path_exists(sandbox.absolute("file.txt")));
    EXPECT_TRUE(conditions::path_exists("apps"));
    EXPECT_TRUE(conditions::path_exists(sandbox.absolute("apps")));
    EXPECT_FALSE(conditions::path_exists("missing"));
    // The pattern would match file.txt, but names are taken literally and wildcards are not
    // expanded.
    EXPECT_FALSE(conditions::path_exists("*.txt"));
    EXPECT_FALSE(conditions::path_exists(""));
    EXPECT_EQ(std::filesystem::current_path(), before);
}

}  // namespace
