// %name% substitution and the answer table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/substitution.h"
#include "support/script_fixture.h"

namespace {

using script_support::ScriptSandbox;

// An entry for the answer table. The token carries its percent signs, as in "%NAME%".
struct Token {
    const char* token;
    const char* answer;
};

// The environment and the answers in force, the text to expand and the result. Answers are added
// in the order listed, which decides between entries with the same token.
struct ExpandCase {
    const char* name;
    std::vector<std::string> environment;
    std::vector<Token> answers;
    std::string source;
    std::string result;
};

class ExpandText : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandText, AnswersThenEnvironment) {
    const ExpandCase& c = GetParam();
    ScriptSandbox sandbox;
    sandbox.environment(c.environment);
    // The answers go in after the environment is set, so each case has both sources ready before
    // its one expansion.
    for (const Token& t : c.answers) script::answers.add(t.token, t.answer);
    EXPECT_EQ(script::expand_text(c.source), c.result);
}

// Longer than the 139 bytes an expanded text may have, so it must be cut.
const std::string long_value(200, 'v');
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// In "%A%B%" the name A is unknown, so "%A" is copied and its closing percent opens "%B%", giving
// "%A2". An empty answer is passed over, but an empty environment variable replaces its reference
// with nothing. The room is 139 bytes: "ab" leaves 137 for a long value, and 137 bytes before
// "%X%" leave 2, so 123 becomes 12. With two-byte letters after "ab", 68 of them reach 138, and
// the 69th would be halved, so it is dropped.
INSTANTIATE_TEST_SUITE_P(Cases, ExpandText, ::testing::Values(
    ExpandCase{"environment", {"USER=ANNE"}, {}, "Menu for %user%", "Menu for ANNE"},
    ExpandCase{"lone_percent", {}, {}, "50% off", "50% off"},
    ExpandCase{"double_percent", {"A=1"}, {}, "%%", "%%"},
    ExpandCase{"unknown_name", {}, {}, "%NOSUCH%", "%NOSUCH%"},
    ExpandCase{"closing_percent_starts_again", {"B=2"}, {}, "%A%B%", "%A2"},
    ExpandCase{"no_closing_percent", {"A=1"}, {}, "x %A", "x %A"},
    ExpandCase{"answer_hides_environment", {"NAME=Env"}, {{"%NAME%", "Bob"}}, "%name%", "Bob"},
    ExpandCase{"empty_answer_lets_environment_through", {"NAME=Env"}, {{"%NAME%", ""}}, "%NAME%",
               "Env"},
    ExpandCase{"first_answer_with_a_value", {}, {{"%N%", ""}, {"%N%", "two"}, {"%N%", "three"}},
               "%N%", "two"},
    ExpandCase{"empty_variable_is_nothing", {"E="}, {}, "[%E%]", "[]"},
    ExpandCase{"values_not_scanned_again", {"V=%USER%", "USER=ANNE"}, {}, "%V%", "%USER%"},
    ExpandCase{"name_case_in_environment", {"Path=/bin"}, {}, "%PATH%", "/bin"},
    ExpandCase{"several", {"A=1", "B=22"}, {}, "%A%-%B%-%A%", "1-22-1"},
    ExpandCase{"value_cut_at_139", {"L=" + long_value}, {}, "ab%L%cd", "ab" + long_value.substr(0, 137)},
    ExpandCase{"nothing_after_a_full_output", {"L=" + std::string(139, 'v')}, {}, "%L%tail",
               std::string(139, 'v')},
    ExpandCase{"source_cut_at_139", {}, {}, std::string(200, 's'), std::string(139, 's')},
    ExpandCase{"reference_at_the_cut", {"X=123"}, {}, std::string(137, 's') + "%X%",
               std::string(137, 's') + "12"},
    ExpandCase{"bytes_kept", {"U=\xC3\xA9"}, {}, "\x82%U%\xFF", "\x82\xC3\xA9\xFF"},
    // Cut at the room in the middle of a UTF-8 character: the half goes too.
    ExpandCase{"value_cut_in_a_character", {"N=" + repeat("ж", 80)}, {}, "ab%N%", "ab" + repeat("ж", 68)},
    ExpandCase{"source_cut_in_a_character", {}, {}, "x" + repeat("日", 50), "x" + repeat("日", 46)},
    ExpandCase{"cut_after_a_whole_character", {}, {}, "xy" + repeat("ж", 80), "xy" + repeat("ж", 68)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindAnswer, CutsToTheRoomAndMatchesAnyCase) {
    ScriptSandbox sandbox;
    script::answers.add("%FILE%", "report.txt", true);
    std::string out;
    // The token need only stand at the start of the text; " rest" is ignored. The last argument is
    // the room, so "report.txt" is cut to 6 bytes.
    EXPECT_TRUE(script::find_answer("%file% rest", out, 6));
    EXPECT_EQ(out, "report");
    EXPECT_FALSE(script::find_answer("%FIL", out, 50));
    // A failed search empties the output, so the "report" left from the call before cannot be
    // mistaken for an answer.
    EXPECT_TRUE(out.empty());
    // The leading percent sign is part of the token, so the bare name does not match.
    EXPECT_FALSE(script::find_answer("FILE%", out, 50));
}

TEST(AnswerTable, ClearEmptiesEveryEntry) {
    ScriptSandbox sandbox;
    script::answers.add("%PW%", "secret", true);
    script::answers.add("%B%", "b");
    ASSERT_EQ(script::answers.answer_count, 2);
    EXPECT_TRUE(script::answers.entries[0].typed);
    script::answers.clear();
    EXPECT_EQ(script::answers.answer_count, 0);
    // Every entry is checked, not just the two used, because clear must wipe the texts and the
    // typed mark as well as the count.
    for (const auto& entry : script::answers.entries) {
        EXPECT_TRUE(entry.token.empty());
        EXPECT_TRUE(entry.answer.empty());
        EXPECT_FALSE(entry.typed);
    }
    // With the answer gone and no such variable in the environment, the reference stays as
    // written.
    EXPECT_EQ(script::expand_text("%PW%"), "%PW%");
}

TEST(AnswerTable, ATenthIsSeenButNoMoreAreKept) {
    ScriptSandbox sandbox;
    for (int i = 0; i < 12; ++i)
        script::answers.add("%A" + std::to_string(i) + "%", "v" + std::to_string(i));
    // The count rises with every add, even for the two that were not kept, so it can be larger
    // than the number of stored answers. The tenth, "v9", is the last one found, and "%A10%" stays
    // unexpanded.
    EXPECT_EQ(script::answers.answer_count, 12);
    EXPECT_EQ(script::answers.entries[9].answer, "v9");
    EXPECT_EQ(script::expand_text("%A9%"), "v9");
    EXPECT_EQ(script::expand_text("%A10%"), "%A10%");
    // Clearing must also work when the count has passed the number of answers kept.
    script::answers.clear();
    EXPECT_EQ(script::answers.answer_count, 0);
}

}  // namespace
