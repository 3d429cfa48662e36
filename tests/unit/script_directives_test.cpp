// Directives: the settings each one sets, the block records, the errors, and included files.
#include <gtest/gtest.h>

#include <climits>

#include <string>

#include "script/messages.h"
#include "script/records.h"
#include "script/settings.h"
#include "support/script_fixture.h"

namespace {

using script_support::describe_boxes;
using script_support::describe_keys;
using script_support::describe_menus;
using script_support::report_for;
using script_support::ScriptSandbox;

// One row of the global palette table as text, such as "7,5,1,15,15,5,15". to_string turns each
// byte into a number, so the values do not come out as characters.
std::string palette_row(int n) {
    std::string out;
    for (uint8_t v : script::settings.palette_table[size_t(n)]) {
        if (!out.empty()) out += ",";
        out += std::to_string(v);
    }
    return out;
}

// One setting as text, by name.
std::string setting(const std::string& name) {
    const auto& s = script::settings;
    // Taking unsigned lets flags and bytes share one form: true prints as 1, and a byte of 255 as
    // 255.
    auto n = [](unsigned v) { return std::to_string(v); };
    // An unset text and an empty one must stay apart: "none" is no value at all, while "''" is
    // what "#backdrop file" without a name leaves behind.
    auto text = [](const std::optional<std::string>& t) { return t ? "'" + *t + "'" : "none"; };
    if (name == "comments") return n(s.comments);
    if (name == "default_palette") return n(s.default_palette);
    if (name == "header_palette") return n(s.header_palette);
    if (name == "error_palette") return n(s.error_palette);
    if (name == "message_palette") return n(s.message_palette);
    if (name == "footer_color") return n(s.footer_color);
    if (name == "footer_highlight_color") return n(s.footer_highlight_color);
    if (name == "backdrop_color") return n(s.backdrop_color);
    if (name == "backdrop_char") return n(s.backdrop_char);
    if (name == "backdrop_file") return text(s.backdrop_file);
    if (name == "shadow") return n(s.shadow) + " " + n(s.shadow_color);
    // 255 stands for a coordinate that was not given: "#default placement=,3" leaves the column at
    // 255 and sets the row, so it reads "255,3". With "#cascade" and no placement the pair becomes
    // 10,4, but a placement already given is kept.
    if (name == "placement") return n(s.default_column) + "," + n(s.default_row);
    // The first number is the switch, the other two are the steps: "#cascade=6,2" reads "1 6,2",
    // and without values the steps are 4 and 1.
    if (name == "cascade") return n(s.cascade) + " " + n(s.cascade_dx) + "," + n(s.cascade_dy);
    if (name == "show_clock") return n(s.show_clock);
    if (name == "exit_allowed") return n(s.exit_allowed);
    if (name == "quickselect") return n(s.quickselect);
    if (name == "resume_position") return n(s.resume_position);
    if (name == "kiosk") return n(s.kiosk);
    // Both counters hold one more than the number written: "#timer 5" gives 6,6, and without a
    // number 16,16. A written 255 gives 0,0, which is the timer switched off.
    if (name == "timer") return n(s.timer_countdown) + "," + n(s.timer_reload);
    if (name == "saver_message") return text(s.saver_message);
    if (name == "header_message") return text(s.header_message);
    if (name == "directory_retry") return n(s.directory_retry);
    // rfind with position 0 matches only at the start, so this takes names such as "palette3" and
    // reads the row from the digits after the seven letters. A name without digits there would
    // make stoi throw.
    if (name.rfind("palette", 0) == 0) return palette_row(std::stoi(name.substr(7)));
    // A misspelt name in a case fails the test here, so it cannot pass by accident against an
    // empty value.
    ADD_FAILURE() << "no setting " << name;
    return "";
}

struct SettingCase {
    const char* name;
    const char* script;
    // False loads the script as for a monochrome screen, where the same directive can store
    // something else: "#default palette=2" gives 8 instead of 2, and "#footer color=1,15" gives 15
    // instead of 31.
    bool color;
    // One of the names that setting() knows, not necessarily the directive's own:
    // "footer_is_no_function_key" looks at the timer to see that it was left alone.
    const char* setting;
    // The text setting() must return. A pair of colours is stored as one number, the first times
    // 16 plus the second: 1,15 gives 31 and 7,0 gives 112.
    const char* value;
};

class Settings : public ::testing::TestWithParam<SettingCase> {};

TEST_P(Settings, DirectiveSetsItsSetting) {
    const SettingCase& c = GetParam();
    ScriptSandbox sandbox(c.color);
    // Gives %user% a value for the cases that substitute it. The name is matched in any case, so
    // %USER% gives ANNE too.
    sandbox.environment({"USER=ANNE"});
    const auto outcome = sandbox.load(c.script);
    // A script that stopped early would leave settings half made, so the comparison is made only
    // after a full load, and the report says why it stopped.
    ASSERT_FALSE(outcome.ended) << outcome.report;
    EXPECT_EQ(setting(c.setting), c.value);
}

// Values left out of a palette row keep what was there: "#palette 3=1,,2" turns 7,5,1,15,15,5,15
// into 1,5,2,15,15,5,15. Palette 10 writes row 0, yet "#error palette=10" leaves the setting at 2.
// On a monochrome screen "#palette 3" writes row 0 and leaves row 3 alone. Some directives need
// their equals sign and others do not: "#footer color 1,15" works, while "#default placement 5,3"
// changes nothing. The backdrop file keeps %USER% as written, but the header and saver messages
// are substituted while loading.
INSTANTIATE_TEST_SUITE_P(Cases, Settings, ::testing::Values(
    SettingCase{"timer_mixed_case", "#Timer 5\n", true, "timer", "6,6"},
    SettingCase{"timer_equals", "#TIMER=5\n", true, "timer", "6,6"},
    SettingCase{"timer_default", "#timer\n", true, "timer", "16,16"},
    SettingCase{"timer_255_is_off", "#timer 255\n", true, "timer", "0,0"},
    SettingCase{"timeout_is_the_timer", "#timeout 2\n", true, "timer", "3,3"},
    SettingCase{"later_timer_wins", "#timer 2\n#timer 3\n", true, "timer", "4,4"},
    SettingCase{"saver", "#saver message=Please press a key\n", true, "saver_message",
                "'Please press a key'"},
    SettingCase{"saver_substituted", "#saver message= Hi %user%\n", true, "saver_message",
                "'Hi ANNE'"},
    SettingCase{"saver_any_case", "#SAVER MESSAGE=x\n", true, "saver_message", "'x'"},
    SettingCase{"footer_color", "#footer color=1,15\n", true, "footer_color", "31"},
    SettingCase{"footer_color_without_equals", "#footer color 1,15\n", true, "footer_color", "31"},
    SettingCase{"footer_color_mono", "#footer color=1,15\n", false, "footer_color", "15"},
    SettingCase{"footer_highlight", "#footer highlight=7,0\n", true, "footer_highlight_color", "112"},
    SettingCase{"footer_is_no_function_key", "#footer color=1,15\n", true, "timer", "0,0"},
    SettingCase{"message_palette", "#message palette=5\n", true, "message_palette", "5"},
    SettingCase{"error_palette", "#error palette=6\n", true, "error_palette", "6"},
    SettingCase{"error_palette_ten_kept", "#error palette=10\n", true, "error_palette", "2"},
    SettingCase{"header_palette", "#header palette=7\n", true, "header_palette", "7"},
    SettingCase{"header_message", "#header message=Menu for %USER%\n", true, "header_message",
                "'Menu for ANNE'"},
    SettingCase{"default_palette", "#default palette=2\n", true, "default_palette", "2"},
    SettingCase{"default_palette_mono", "#default palette=2\n", false, "default_palette", "8"},
    SettingCase{"placement", "#default placement=5,3\n", true, "placement", "5,3"},
    SettingCase{"placement_needs_equals", "#default placement 5,3\n", true, "placement", "255,255"},
    SettingCase{"placement_row_only", "#default placement=,3\n", true, "placement", "255,3"},
    SettingCase{"cascade_moves_centred_default", "#cascade\n", true, "placement", "10,4"},
    SettingCase{"cascade_steps", "#cascade=6,2\n", true, "cascade", "1 6,2"},
    SettingCase{"cascade_default_steps", "#cascade\n", true, "cascade", "1 4,1"},
    SettingCase{"cascade_keeps_a_placement", "#default placement=1,2\n#cascade\n", true,
                "placement", "1,2"},
    SettingCase{"shadow", "#shadow\n", true, "shadow", "1 8"},
    SettingCase{"shadow_color", "#shadow 7,0\n", true, "shadow", "1 112"},
    SettingCase{"shadow_color_mono", "#shadow 7,0\n", false, "shadow", "1 8"},
    SettingCase{"backdrop_color", "#backdrop color=1,2\n", true, "backdrop_color", "18"},
    SettingCase{"backdrop_char", "#backdrop char=177\n", true, "backdrop_char", "177"},
    SettingCase{"backdrop_file_as_written", "#backdrop file=art %USER%.txt\n", true,
                "backdrop_file", "'art %USER%.txt'"},
    SettingCase{"backdrop_file_without_equals", "#backdrop file\n", true, "backdrop_file", "''"},
    SettingCase{"notime", "#notime\n", true, "show_clock", "0"},
    SettingCase{"noexit", "#noexit\n", true, "exit_allowed", "0"},
    SettingCase{"quickselect", "#quickselect\n", true, "quickselect", "1"},
    SettingCase{"noreturn", "#noreturn\n", true, "resume_position", "0"},
    SettingCase{"directory_retry_default", "%M\n", true, "directory_retry", "60"},
    SettingCase{"directory_retry", "#Directory RETRY=15\n", true, "directory_retry", "15"},
    SettingCase{"directory_retry_never", "#directory retry=0\n", true, "directory_retry", "0"},
    SettingCase{"kiosk", "#kiosk\n", true, "kiosk", "1"},
    SettingCase{"kiosk_any_case", "#KIOSK\n", true, "kiosk", "1"},
    SettingCase{"no_kiosk_by_default", "#noreturn\n", true, "kiosk", "0"},
    SettingCase{"nocomments", "#nocomments\n", true, "comments", "0"},
    SettingCase{"comments_again", "#nocomments\n#comments\n", true, "comments", "1"},
    SettingCase{"palette_row", "#palette 3=7,5,1,15,15,5,15\n", true, "palette3", "7,5,1,15,15,5,15"},
    SettingCase{"palette_missing_values_kept", "#palette 3=1,,2\n", true, "palette3",
                "1,5,2,15,15,5,15"},
    SettingCase{"palette_without_equals_kept", "#palette 3 1,2\n", true, "palette3",
                "7,5,1,15,15,5,15"},
    SettingCase{"palette_ten_is_row_0", "#palette 10=9\n", true, "palette0", "9,15,15,15,14,7,1"},
    SettingCase{"palette_mono_rewrites_row_0", "#palette 3=1,2,3,4,5,6,7\n", false, "palette0",
                "1,2,3,4,5,6,7"},
    SettingCase{"palette_mono_leaves_row_3", "#palette 3=1,2,3,4,5,6,7\n", false, "palette3",
                "7,5,1,15,15,5,15"}),
    [](const auto& info) { return std::string(info.param.name); });

// "#nocomments" works from the line after it, so its own comment is still cut off. "A ; b" then
// stays whole, and after "#comments" the item "C ; d" is C again.
TEST(Directives, NoCommentsFromTheNextLine) {
    ScriptSandbox sandbox;
    ASSERT_FALSE(sandbox.load("%M\n#nocomments ; this comment still goes\nA ; b\n#comments\nC ; d\n").ended);
    EXPECT_EQ(describe_menus(), "%M @255,255 p0\n 1 A ; b\n 2 C\n");
}

struct BlockCase {
    const char* name;
    const char* script;
    bool color;
    // Each record is its number, the label, a pair in brackets and the command lines. Record 0 is
    // the timer, 1 to 10 are the function keys, and "#key" records follow from 11. For a function
    // key the second number of the pair is the length of its label, so Help gives (0,4) and no
    // label (0,0). For "#key" the pair holds the numbers written, so "#key 13" gives (13,0).
    const char* keys;
    // Each box is its column, row and palette, then its lines. The field directly after "#display"
    // is passed over: "#display 10,5,3" takes 5,3 as the position and leaves the palette 0, while
    // "#display,10,5,3" has an empty first field and gives 10,5 with palette 3. A position left
    // out comes from the default placement.
    const char* boxes;
};

class Blocks : public ::testing::TestWithParam<BlockCase> {};

// Keys and boxes are both compared in each case, so an empty text also asserts that a block made
// no record of the other kind.
TEST_P(Blocks, CommandLinesJoinTheBlockRecord) {
    const BlockCase& c = GetParam();
    ScriptSandbox sandbox(c.color);
    const auto outcome = sandbox.load(c.script);
    ASSERT_FALSE(outcome.ended) << outcome.report;
    EXPECT_EQ(describe_keys(), c.keys);
    EXPECT_EQ(describe_boxes(), c.boxes);
}

// A function key defined twice keeps only its later label and commands, whereas each "#display"
// adds a box in the order of the script. A box's palette number stays 3 on a monochrome screen.
INSTANTIATE_TEST_SUITE_P(Cases, Blocks, ::testing::Values(
    BlockCase{"function_key", "#f1=Help\n #display\n a\n", true, "1: Help (0,4) > #display > a\n", ""},
    BlockCase{"function_key_ten", "#F10=Leave\n #exit\n", true, "10: Leave (0,5) > #exit\n", ""},
    BlockCase{"function_key_without_label", "#f2\n x\n", true, "2:  (0,0) > x\n", ""},
    BlockCase{"function_key_redefined", "#f3=A\n x\n#f3=B\n y\n", true, "3: B (0,1) > y\n", ""},
    BlockCase{"key", "#key 0,31\n x\n#key 13\n y\n", true, "11:  (0,31) > x\n12:  (13,0) > y\n", ""},
    BlockCase{"timer", "#timer 10\n #exit\n", true, "0:  (0,0) > #exit\n", ""},
    BlockCase{"display_first_field_carries_nothing", "#display 10,5,3\n \"Welcome\"\n", true, "",
              "box 5,3 p0 > \"Welcome\"\n"},
    BlockCase{"display_all_fields", "#display,10,5,3\n \"a\"\n \"b\"\n", true, "",
              "box 10,5 p3 > \"a\" > \"b\"\n"},
    BlockCase{"display_palette_plain_in_mono", "#display,1,2,3\n x\n", false, "", "box 1,2 p3 > x\n"},
    BlockCase{"display_defaults", "#default placement=5,3\n#display\n", true, "", "box 5,3 p0\n"},
    BlockCase{"display_boxes_in_order", "#display,1\n a\n#display,2\n b\n", true, "",
              "box 1,255 p0 > a\nbox 2,255 p0 > b\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The largest number of "#key" records that loads without an error; the twentieth is among the
// error cases below.
TEST(Directives, NineteenKeysAreAccepted) {
    ScriptSandbox sandbox;
    std::string text;
    for (int i = 0; i < 19; ++i) text += "#key " + std::to_string(i + 1) + "\n x\n";
    ASSERT_FALSE(sandbox.load(text).ended);
    // The timer and the ten function keys take places 0 to 10, so 19 more records make 30 and the
    // last one stands at index 29.
    EXPECT_EQ(script::records.key_count, 30);
    // An assertion that stops the test, since the next line reads through this pointer.
    ASSERT_NE(script::records.key_table[29], nullptr);
    EXPECT_EQ(script::records.key_table[29]->number, 19);
}

// The indented lines fill the messages in order, and the block stays open across "#if", "#include"
// and "#endif", even into the included file. Second therefore follows First although it comes from
// lang.mnu. By the time Fourth is read the language block is over, so that line becomes a command
// of the function key and YES keeps its default text.
TEST(Directives, LanguageEndsAtASettingButNotAtAConditionOrInclude) {
    ScriptSandbox sandbox;
    sandbox.write("lang.mnu", " Second\n");
    const auto outcome = sandbox.load(
        "#language\n First\n#if A=A\n#include lang\n#endif\n Third\n#notime\n#f1=x\n Fourth\n");
    ASSERT_FALSE(outcome.ended) << outcome.report;
    EXPECT_EQ(script::message(script::Message::BANNER), "First");
    EXPECT_EQ(script::message(script::Message::EXIT_MENU), "Second");
    EXPECT_EQ(script::message(script::Message::NO), "Third");
    EXPECT_EQ(script::message(script::Message::YES), "Yes");
    EXPECT_EQ(describe_keys(), "1: x (0,1) > Fourth\n");
}

// The second block begins again at BANNER and writes C over A. It does not restore the defaults
// first, so EXIT_MENU keeps the B of the first block.
TEST(Directives, ALaterLanguageStartsAgainAtEntry10) {
    ScriptSandbox sandbox;
    ASSERT_FALSE(sandbox.load("#language\n A\n B\n#language\n C\n").ended);
    EXPECT_EQ(script::message(script::Message::BANNER), "C");
    EXPECT_EQ(script::message(script::Message::EXIT_MENU), "B");
}

struct DirectiveError {
    const char* name;
    const char* script;
    script::Message message;
    // The file the report must name. For a failure inside an included file that is the included
    // one, not main.mnu.
    const char* file;
    // Counted from 1, with blank lines included. It is 0 where the fault is a file that could not
    // be opened, which is reported by its name as the script gave it after substitution.
    unsigned line;
};

class DirectiveErrors : public ::testing::TestWithParam<DirectiveError> {};

TEST_P(DirectiveErrors, StopWithTheMessageFileAndLine) {
    const DirectiveError& c = GetParam();
    ScriptSandbox sandbox;
    // Written for every case, though only one includes it. Its error stands on the third line,
    // after a blank one, and must be reported there and not at the include in main.mnu.
    sandbox.write("bad.mnu", "%Sub\n\n#timer 999\n");
    const auto outcome = sandbox.load(c.script);
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.report, report_for(c.message, c.file, c.line));
}

std::string twenty_keys() {
    std::string text = "%Main\n";
    for (int i = 0; i < 20; ++i) text += "#key " + std::to_string(i + 1) + "\n x\n";
    return text;
}
// The case keeps only a pointer to the text, so the string has to live as long as the tests do; a
// temporary would be gone before they run.
const std::string keys_20 = twenty_keys();

// An include that leads back to a file still being read is refused at the include's line, and it
// is recognised by the file and not by its spelling: "./main" is main.mnu too. A name with an
// unset variable keeps the text %NOSUCH% and fails as a missing file. Numbers above 255, such as
// 300, are illegal values and not cut down to a byte. After includes that are passed over, errors
// carry the line numbers of the outer file.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectiveErrors,
    ::testing::Values(
        DirectiveError{"f0", "#f0=X\n", script::Message::ILLEGAL_VALUE, "main.mnu", 1},
        DirectiveError{"f11", "%M\n#f11=X\n", script::Message::ILLEGAL_VALUE, "main.mnu", 2},
        DirectiveError{"twentieth_key", keys_20.c_str(), script::Message::MEMORY_ERROR, "main.mnu",
                       40},
        DirectiveError{"saver_without_equals", "#saver message\n", script::Message::ILLEGAL_VALUE,
                       "main.mnu", 1},
        DirectiveError{"saver_empty", "#saver message=\n", script::Message::ILLEGAL_VALUE,
                       "main.mnu", 1},
        DirectiveError{"saver_other_word", "#saver msg=x\n", script::Message::SYNTAX_ERROR,
                       "main.mnu", 1},
        DirectiveError{"saver_alone", "#saver\n", script::Message::SYNTAX_ERROR, "main.mnu", 1},
        DirectiveError{"header_empty", "#header message\n", script::Message::ILLEGAL_VALUE,
                       "main.mnu", 1},
        DirectiveError{"header_other_word", "#header x\n", script::Message::SYNTAX_ERROR,
                       "main.mnu", 1},
        DirectiveError{"footer_other_word", "#footer x=1\n", script::Message::SYNTAX_ERROR,
                       "main.mnu", 1},
        DirectiveError{"message_other_word", "#message color\n", script::Message::SYNTAX_ERROR,
                       "main.mnu", 1},
        DirectiveError{"error_other_word", "#error x\n", script::Message::SYNTAX_ERROR, "main.mnu",
                       1},
        DirectiveError{"default_other_word", "#default x\n", script::Message::SYNTAX_ERROR,
                       "main.mnu", 1},
        DirectiveError{"backdrop_other_word", "#backdrop x\n", script::Message::SYNTAX_ERROR,
                       "main.mnu", 1},
        DirectiveError{"directory_other_word", "#directory wait=5\n", script::Message::SYNTAX_ERROR,
                       "main.mnu", 1},
        DirectiveError{"directory_retry_without_value", "#directory retry\n",
                       script::Message::ILLEGAL_VALUE, "main.mnu", 1},
        DirectiveError{"directory_retry_above_255", "#directory retry=300\n",
                       script::Message::ILLEGAL_VALUE, "main.mnu", 1},
        DirectiveError{"unknown", "%M\n\n#bogus\n", script::Message::SYNTAX_ERROR, "main.mnu", 3},
        DirectiveError{"bare_hash", "#\n", script::Message::SYNTAX_ERROR, "main.mnu", 1},
        DirectiveError{"ifdef", "#ifdef X\n", script::Message::SYNTAX_ERROR, "main.mnu", 1},
        DirectiveError{"if_member_without_blank", "#if_memberSTAFF\n",
                       script::Message::SYNTAX_ERROR, "main.mnu", 1},
        DirectiveError{"number_above_255", "#timer 300\n", script::Message::ILLEGAL_VALUE,
                       "main.mnu", 1},
        DirectiveError{"include_missing", "%M\n#include missing\n",
                       script::Message::CANNOT_OPEN_FILE, "missing", 0},
        DirectiveError{"include_empty_name", "#include\n", script::Message::ILLEGAL_VALUE,
                       "main.mnu", 1},
        DirectiveError{"include_empty_after_equals", "#include=\n", script::Message::ILLEGAL_VALUE,
                       "main.mnu", 1},
        DirectiveError{"include_unresolved_name", "#include %NOSUCH%\n",
                       script::Message::CANNOT_OPEN_FILE, "%NOSUCH%", 0},
        DirectiveError{"failing_directive_in_included_file", "%M\n#include bad\n",
                       script::Message::ILLEGAL_VALUE, "bad.mnu", 3},
        DirectiveError{"after_an_include_the_outer_file_again",
                       "#include_if_exist nothing\n#include_if_exist missing\n#bogus\n",
                       script::Message::SYNTAX_ERROR, "main.mnu", 3},
        DirectiveError{"includes_itself", "%M\n#include main.mnu\n",
                       script::Message::CANNOT_OPEN_FILE, "main.mnu", 2},
        DirectiveError{"includes_itself_by_another_name", "%M\n\n#include ./main\n",
                       script::Message::CANNOT_OPEN_FILE, "main.mnu", 3}),
    [](const auto& info) { return std::string(info.param.name); });

// An included file continues the menu and the item that are open: Shared becomes item 2, and the
// command in tail belongs to Last in the outer file. The two names also show that a file is found
// with .mnu added, as common is, or exactly as written, as tail is.
TEST(Include, ItemsJoinTheCurrentMenu) {
    ScriptSandbox sandbox;
    sandbox.write("common.mnu", "Shared\n shared command\n");
    sandbox.write("tail", " tail command\n");
    const auto outcome = sandbox.load("%Main\nFirst\n#include common\nLast\n#include=tail\n");
    ASSERT_FALSE(outcome.ended) << outcome.report;
    EXPECT_EQ(describe_menus(),
              "%Main @255,255 p0\n 1 First\n 2 Shared\n  > shared command\n 3 Last\n  > tail command\n");
}

// The variable is found whatever the case of its name, in both forms of include. "menus_sales"
// does not exist and is passed over, so the menu can only come from sales.mnu.
TEST(Include, NameFromTheEnvironment) {
    ScriptSandbox sandbox;
    sandbox.environment({"DEPT=sales"});
    sandbox.write("sales.mnu", "%Sales\n");
    ASSERT_FALSE(sandbox.load("#include_if_exist menus_%dept%\n#include %DEPT%\n").ended);
    EXPECT_EQ(describe_menus(), "%Sales @255,255 p0\n");
}

// A variable set to nothing is not the same as one that is unset. Here the name becomes empty,
// which is an illegal value at the include's own line, while an unset one stays as text and is
// looked for as a file.
TEST(Include, AnEmptyNameAfterSubstitutionStopsWithMessage3) {
    ScriptSandbox sandbox;
    sandbox.environment({"EMPTY="});
    const auto outcome = sandbox.load("%M\n#include %EMPTY%\n");
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.report, report_for(script::Message::ILLEGAL_VALUE, "main.mnu", 2));
}

// Item A still joins the open menu, so passing over the file leaves the state of the load as it
// was.
TEST(Include, IfExistPassesOverAMissingFile) {
    ScriptSandbox sandbox;
    ASSERT_FALSE(sandbox.load("%M\n#include_if_exist missing\nA\n").ended);
    EXPECT_EQ(describe_menus(), "%M @255,255 p0\n 1 A\n");
}

TEST(Include, ThroughOthersBackToItselfIsRefusedAtTheIncludeLine) {
    ScriptSandbox sandbox;
    sandbox.write("b.mnu", "x\n#include c\n");
    sandbox.write("c.mnu", "; c\n\n#include main\n");
    const auto outcome = sandbox.load("%M\n#include b\n");
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.report, report_for(script::Message::CANNOT_OPEN_FILE, "c.mnu", 3));
}

// Only files still being read count as a loop. The first include has ended when the second begins,
// so both add their item.
TEST(Include, TheSameFileTwiceInARowIsNoLoop) {
    ScriptSandbox sandbox;
    sandbox.write("item.mnu", "Again\n");
    ASSERT_FALSE(sandbox.load("%M\n#include item\n#include item\n").ended);
    EXPECT_EQ(describe_menus(), "%M @255,255 p0\n 1 Again\n 2 Again\n");
}

TEST(Include, NestingDeeperThanTheLimitIsRefused) {
    ScriptSandbox sandbox;
    for (int i = 1; i < 30; ++i)
        sandbox.write("f" + std::to_string(i) + ".mnu", "#include f" + std::to_string(i + 1) + "\n");
    sandbox.write("f30.mnu", "%Deep\n");
    const auto outcome = sandbox.load("#include f1\n");
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.report, report_for(script::Message::CANNOT_OPEN_FILE, "f15.mnu", 1));
}

// The other side of the same limit: f15 holds the menu and includes nothing, so the deepest level
// allowed is read to its end.
TEST(Include, FifteenLevelsAreRead) {
    ScriptSandbox sandbox;
    for (int i = 1; i < 15; ++i)
        sandbox.write("f" + std::to_string(i) + ".mnu", "#include f" + std::to_string(i + 1) + "\n");
    sandbox.write("f15.mnu", "%Deep\n");
    const auto outcome = sandbox.load("#include f1\n");
    ASSERT_FALSE(outcome.ended) << outcome.report;
    EXPECT_EQ(describe_menus(), "%Deep @255,255 p0\n");
}

TEST(Include, NamesAsLongAsALinuxPath) {
    // Two directories of 150 letters and a slash make 301 characters. Each part stays below the
    // 255 that Linux allows for a single file name, so the path can really be created.
    ScriptSandbox sandbox;
    // A long directory through a variable: the name is not cut at 79 (nor at 139).
    const std::string dir = std::string(150, 'd') + "/" + std::string(150, 'e');
    sandbox.write(dir + "/common.mnu", "Shared\n shared\n");
    sandbox.environment({"MENUS=" + sandbox.absolute(dir)});
    const auto read = sandbox.load("%M\n#include %MENUS%/common\n");
    ASSERT_FALSE(read.ended) << read.report;
    EXPECT_EQ(describe_menus(), "%M @255,255 p0\n 1 Shared\n  > shared\n");
    // A name longer than any path is refused at the include line.
    sandbox.environment({"MENUS=/" + std::string(PATH_MAX, 'n')});
    const auto refused = sandbox.load("%M\n#include %MENUS%/common\n");
    ASSERT_TRUE(refused.ended);
    // Unlike a file that is merely missing, this one is reported by the including file and its
    // line, not by the name that was asked for.
    EXPECT_EQ(refused.report, report_for(script::Message::CANNOT_OPEN_FILE, "main.mnu", 2));
}

// Each include is looked for from the directory of the file it stands in: site/main.mnu finds
// site/common.mnu, and that one finds site/parts/tail.mnu. If the current directory were used, the
// items would read Wrong or Wrong too.
TEST(Include, ARelativeNameIsFoundBesideTheIncludingFile) {
    ScriptSandbox sandbox;
    // The current directory has files of the same names: they are not the ones read.
    sandbox.write("common.mnu", "Wrong\n wrong\n");
    sandbox.write("parts/common.mnu", "Wrong too\n wrong\n");
    sandbox.write("site/common.mnu", "Shared\n#include parts/tail\n");
    // The command joins the item Shared, opened one file further out. The absolute name that does
    // not exist is passed over without an error.
    sandbox.write("site/parts/tail.mnu", " from tail\n#include_if_exist /nowhere/at/all\n");
    sandbox.write("elsewhere/abs.mnu", "Absolute\n abs\n");
    // An absolute name is taken as it is, not joined to site/, and .mnu is still added to it.
    sandbox.write("site/main.mnu", "%Main\n#include common\n#include " +
                                       sandbox.absolute("elsewhere/abs") + "\n");
    const auto read = sandbox.load_file(sandbox.absolute("site/main.mnu"));
    ASSERT_FALSE(read.ended) << read.report;
    EXPECT_EQ(describe_menus(),
              "%Main @255,255 p0\n 1 Shared\n  > from tail\n 2 Absolute\n  > abs\n");
    // A missing one is reported by the name the script gave, wherever it was looked for.
    sandbox.write("site/bad.mnu", "%Main\n#include missing\n");
    const auto missing = sandbox.load_file(sandbox.absolute("site/bad.mnu"));
    ASSERT_TRUE(missing.ended);
    // The report holds the bare name, with neither the directory that was searched nor an added
    // .mnu.
    EXPECT_EQ(missing.report, report_for(script::Message::CANNOT_OPEN_FILE, "missing"));
}

// The condition opened in sub.mnu ends with that file, so Inside and its command are skipped while
// After is read as usual. If the skipping carried over into the outer file, the rest of the menu
// would be lost without any error.
TEST(Include, AFailingConditionWithoutEndifSkipsToTheEndOfThatFileOnly) {
    ScriptSandbox sandbox;
    sandbox.write("sub.mnu", "#if %NOSUCH%\nInside\n x\n");
    const auto outcome = sandbox.load("%M\n#include sub\nAfter\n y\n");
    ASSERT_FALSE(outcome.ended) << outcome.report;
    EXPECT_EQ(describe_menus(), "%M @255,255 p0\n 1 After\n  > y\n");
}

}  // namespace
