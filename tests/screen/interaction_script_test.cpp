// Whole scripts through the reader, the first display and the real main loop: sub-menus,
// going back, clicks on lower windows, the option runner's classes and stop conditions.
#include <gtest/gtest.h>

#include <functional>

#include "app/main_loop.h"
#include "commands/runner.h"
#include "interaction/events.h"
#include "platform/keys.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/reader.h"
#include "script/settings.h"
#include "script/substitution.h"
#include "support/interaction_fixture.h"

namespace {

namespace scan = platform::scan;

using namespace interaction_support;
using interaction::events;

// Each expected hand-off text starts with this. The letters after the colon come in pairs, one
// pair per open menu: in the cases below A, B or C is the position of the highlighted line, and J
// follows it when that line itself was chosen.
const std::string head = "@REM   Temporary file for Corvalis :";

// Reads the window stack between runs. Level 0 is the first menu, so both helpers work with no
// sub-menu open, once a script has been loaded.
struct Scripted : ScriptFixture {
    std::string top_title() {
        return std::string(screen::windows.levels[screen::windows.level].menu->title);
    }
    std::string current() { return std::string(screen::top_level()->item->text); }
};

// Main refers to %tools while the menu is headed %Tools, so opening it also proves that labels
// match whatever their letter case. In Main and in Tools the sub-menu is the second line, which is
// why Down and Enter open either of them.
const char* menus = R"(%Main
First
 echo first
Tools
 %tools
Last
 echo last

%Tools
Edit
 edit
Deeper
 %Deeper
View
 view

%Deeper
Alpha
 alpha
Beta
 beta
)";

// Windows stay as they are between calls of run(), so the test can walk two levels down and back
// and check every stop. Escape (27) and Backspace (8) each close one level, and the highlight is
// found again on the line that opened the closed menu.
TEST_F(Scripted, SubMenusOpenAndEscapeGoesBackWhereItWas) {
    load(menus);
    host.press(scan::down);
    host.key(13);
    run();
    EXPECT_EQ(top_title(), "Tools");
    EXPECT_EQ(current(), "Edit");
    host.press(scan::down);
    host.key(13);
    run();
    EXPECT_EQ(top_title(), "Deeper");
    host.key(27);
    run();
    EXPECT_EQ(top_title(), "Tools");
    EXPECT_EQ(current(), "Deeper");
    host.key(8);
    run();
    EXPECT_EQ(top_title(), "Main");
    EXPECT_EQ(current(), "Tools");
    EXPECT_FALSE(screen_has("Edit"));
}

// The search for "%Tools" is case-sensitive and so passes over "%tools" inside Main; the cut
// therefore starts at the second menu and drops the short Main.
TEST_F(Scripted, ClickOnTheFirstMenuClosesEveryWindowAbove) {
    // A first menu taller than the others, so that its title row lies clear of them.
    load(std::string("%Main\nFirst\n echo first\nTools\n %tools\nA\n a\nB\n b\nC\n c\nD\n d\n") +
         std::string(menus).substr(std::string(menus).find("%Tools")));
    host.press(scan::down);
    host.key(13);
    host.press(scan::down);
    host.key(13);
    run();
    ASSERT_EQ(screen::windows.level, 2);
    const auto& first = screen::windows.levels[0];
    // One row below the top of the frame is the title, so the click hits no option: both sub-menus
    // close, and Tools keeps the highlight without being opened again.
    host.mouse(uint8_t(first.geometry.left + 2), uint8_t(first.geometry.top + 1), 1);
    run();
    EXPECT_EQ(screen::windows.level, 0);
    EXPECT_EQ(current(), "Tools");
    EXPECT_FALSE(screen_has("Alpha"));
}

// Tools is line B of Main, and End moves to View, line C of its own menu, hence BJCJ.
TEST_F(Scripted, ChoiceTwoLevelsDownWritesTheWholeRecord) {
    load(menus);
    host.press(scan::down);
    host.key(13);
    host.press(scan::end);
    host.key(13);
    ASSERT_TRUE(run());
    EXPECT_EQ(code, 0);
    EXPECT_EQ(handoff(), head + "BJCJ\nview\n");
}

TEST_F(Scripted, LabelThatNamesNoMenuShowsTheBoxAndStays) {
    load("%Main\nOne\n %Nowhere\n echo never\nTwo\n echo two\n");
    host.key(13);
    // The step runs once the Enter that chose One has been used up and the box is showing; its own
    // Enter then dismisses the box.
    EXPECT_FALSE(run({[&] {
        EXPECT_TRUE(screen_has("Unable to locate menu labeled:"));
        EXPECT_TRUE(screen_has("Nowhere"));
        host.key(13);
    }}));
    EXPECT_FALSE(screen_has("Nowhere"));
    EXPECT_EQ(screen::windows.level, 0);
    EXPECT_EQ(current(), "One");
    EXPECT_FALSE(dir.exists("menu.BAT"));
}

TEST_F(Scripted, LinesAfterASubMenuAreNeverRun) {
    load("%Main\nOne\n %Sub\n #exit\n\n%Sub\nIn\n echo in\n");
    host.key(13);
    EXPECT_FALSE(run());
    EXPECT_EQ(top_title(), "Sub");
    // Both keys go into one run: Escape returns to Main with One still highlighted, so the Enter
    // lands on the same line.
    host.key(27);
    host.key(13);  // again: opens it again, never reaches #exit
    EXPECT_FALSE(run());
    EXPECT_EQ(top_title(), "Sub");
}

TEST_F(Scripted, ConditionsAtRunTime) {
    dir.write("here", "x");
    // A missing file sends the option to its #else part, so the #exit above that is passed over.
    // In the second script the file is there, and the #exit under #else is passed over instead.
    load("%Main\nOne\n #if_exist " + dir.file("missing") + "\n #exit\n #else\n echo else\n"
         " #endif\nTwo\n #if_exist " + dir.file("here") + "\n echo here\n #else\n #exit\n"
         " #endif\n echo after\n");
    host.key(13);
    ASSERT_TRUE(run());
    EXPECT_EQ(handoff(), head + "AJ\necho else\n");
    // The first script has ended in a hand-off, so the fixture is set up again by hand. The file
    // written at the top has to outlive this, because the second script tests the same path.
    SetUp();
    load("%Main\nTwo\n #if_exist " + dir.file("here") + "\n echo here\n #else\n #exit\n"
         " #endif\n echo after\n");
    host.key(13);
    ASSERT_TRUE(run());
    EXPECT_EQ(handoff(), head + "AJ\necho here\necho after\n");
}

TEST_F(Scripted, FalseConditionAfterTheFirstCommandLeavesItsLinesOut) {
    load("%Main\nOne\n echo one\n #if_exist " + dir.file("missing") + "\n echo no\n #endif\n"
         " echo yes\n");
    host.key(13);
    ASSERT_TRUE(run());
    EXPECT_EQ(handoff(), head + "AJ\necho one\necho yes\n");
}

// A typed answer is not pasted into the command. It is assigned to a shell variable in single
// quotes, where the quote in it's becomes '\'' (close, escaped quote, reopen), and the command
// expands that variable in double quotes, so $(x) stays plain text. %OTHER% has no answer and is
// left as it is.
TEST_F(Scripted, AskedAnswerIsWrittenInPlaceOfItsName) {
    load("%Main\nGreet\n #ask NAME,Your name:\n echo hello %NAME% %OTHER%\n");
    host.key(13);
    ASSERT_TRUE(run({[&] {
        host.type("it's $(x)");
        host.key(13);
    }}));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(handoff(), head + "AJ\ncorva_a1='it'\\''s $(x)'\necho hello \"${corva_a1}\" %OTHER%\n");
}

TEST_F(Scripted, EscapeInAPromptWritesNothing) {
    load("%Main\nGreet\n #ask NAME,Your name:\n echo hello %NAME%\n");
    host.key(13);
    EXPECT_FALSE(run({[&] { host.key(27); }}));
    EXPECT_FALSE(dir.exists("menu.BAT"));
    EXPECT_EQ(current(), "Greet");
}

TEST_F(Scripted, ConfirmedPasswordRunsTheOptionAgain) {
    load("%Main\nGuarded\n #password open\n");
    host.key(13);
    // Counted because a step that is never called would fail none of its own expectations; two
    // prompts prove that the accepted password started the option over.
    int prompts = 0;
    EXPECT_FALSE(run({[&] {
        ++prompts;
        host.type("open");
        host.key(13);
    }, [&] {
        ++prompts;
        EXPECT_TRUE(screen_has("Please enter password:"));
        host.key(27);
    }}));
    EXPECT_EQ(prompts, 2);
    EXPECT_FALSE(screen_has("Please enter password:"));
}

TEST_F(Scripted, ConfirmedPasswordOfAKeyRunsTheKeysOptionAgain) {
    load("#f2=Guard\n #password open\n%Main\nOther\n echo other\n");
    host.press(scan::f(2));
    int prompts = 0;
    // Other is highlighted all along. If accepting the password chose the highlighted line instead
    // of the key's option, echo other would be handed off.
    EXPECT_FALSE(run({[&] {
        ++prompts;
        host.type("open");
        host.key(13);
    }, [&] {
        ++prompts;
        EXPECT_TRUE(screen_has("Please enter password:"));
        host.key(27);
    }}));
    EXPECT_EQ(prompts, 2);
    EXPECT_FALSE(dir.exists("menu.BAT"));  // the highlighted line was not run
}

TEST_F(Scripted, ConfirmedAnswerOfAKeyAsksAgain) {
    load("#f2=Ask\n #ask N,Name:\n%Main\nOther\n echo other\n");
    host.press(scan::f(2));
    EXPECT_FALSE(run({[&] {
        host.type("x");
        host.key(13);
    }, [&] {
        EXPECT_TRUE(screen_has("Name:"));
        host.key(27);
    }}));
    EXPECT_FALSE(dir.exists("menu.BAT"));
}

TEST_F(Scripted, TenthAnswerIsFatal) {
    std::string text = "%Main\nMany\n";
    for (int i = 0; i < 10; ++i) text += " #ask A" + std::to_string(i) + ",Q:\n";
    load(text);
    host.key(13);
    std::vector<Step> steps;
    for (int i = 0; i < 10; ++i) steps.push_back([&] { host.type("x"); host.key(13); });
    ASSERT_TRUE(run(steps));
    EXPECT_EQ(code, 1);
    EXPECT_EQ(host.error_output, "Corvalis v1.78\n\nMemory allocation error.\n\n");
}

TEST_F(Scripted, NineAnswersAreAllowed) {
    std::string text = "%Main\nMany\n";
    for (int i = 0; i < 9; ++i) text += " #ask A" + std::to_string(i) + ",Q:\n";
    text += " echo %A0%%A8%\n";
    load(text);
    host.key(13);
    std::vector<Step> steps;
    // The counter is copied because the steps are called after the loop has ended, when a
    // reference to it would dangle.
    for (int i = 0; i < 9; ++i) steps.push_back([&, i] { host.type(std::to_string(i)); host.key(13); });
    ASSERT_TRUE(run(steps));
    EXPECT_EQ(code, 0);
    // Shell variables are numbered in order of use and made just for the answers that a command
    // mentions: A8, the ninth answer, becomes corva_a2.
    EXPECT_EQ(handoff(), head + "AJ\ncorva_a1='0'\ncorva_a2='8'\necho \"${corva_a1}\"\"${corva_a2}\"\n");
}

TEST_F(Scripted, TimerWithoutOptionShowsTheSaver) {
    script::settings.timer_reload = 0;
    load("%Main\nOne\n echo one\n");
    // The timer's option sits in slot 0 of the key table; null there stands for a timer without
    // one.
    script::records.key_table[0] = nullptr;
    // run_option with no option runs the saver, which waits for an action.
    host.key('x');
    EXPECT_NO_THROW(commands::run_option(script::records.key_table[0]));
    EXPECT_EQ(script::answers.answer_count, 0);
}

TEST_F(Scripted, FunctionKeyDefinedInTheScriptRunsFromAnyMenu) {
    load(std::string("#f5=Five\n echo five\n") + menus);
    host.press(scan::down);
    host.key(13);
    host.press(scan::f(5));
    ASSERT_TRUE(run());
    // BJ records Tools in Main, A the highlighted Edit, and P takes the place of J for function
    // key 5. The command is the key's, not Edit's.
    EXPECT_EQ(handoff(), head + "BJAP\necho five\n");
}

}  // namespace

// Classification of substituted texts, in the table's order.
TEST(Classify, KeywordsInOrder) {
    using namespace commands;
    // Letter case is ignored, and a keyword must stand at the very start, so a leading blank makes
    // the text plain. #space and #ask need a blank or the end after them (#spaces is plain), while
    // #display also matches #displayed. #if must not swallow #if_member and its kind.
    const std::pair<const char*, CommandClass> cases[] = {
        {"%Menu", CMD_MENU},           {"%", CMD_MENU},
        {"#display", CMD_DISPLAY},     {"#displayed", CMD_DISPLAY},
        {"#DISPLAY 1,2", CMD_DISPLAY}, {"#space C,100", CMD_SPACE},
        {"#space", CMD_SPACE},         {"#spaces", CMD_PLAIN},
        {"#floppy A", CMD_FLOPPY},     {"#ask NAME", CMD_ASK},
        {"#ask", CMD_ASK},             {"#asking", CMD_PLAIN},
        {"#password x", CMD_PASSWORD}, {"#logout", CMD_LOGOUT},
        {"#reboot", CMD_REBOOT},       {"#exit", CMD_EXIT},
        {"#exit now", CMD_EXIT},       {"#Exit", CMD_EXIT},
        {"#if a==b", CMD_IF},          {"#endif", CMD_ENDIF},
        {"#if_member G", CMD_IF_MEMBER}, {"#if_username U", CMD_IF_USERNAME},
        {"#if_exist f", CMD_IF_EXIST}, {"#else", CMD_ELSE},
        {"#dispaly", CMD_PLAIN},       {"echo #exit", CMD_PLAIN},
        {"\"quoted\"", CMD_PLAIN},     {"", CMD_PLAIN},
        {" #exit", CMD_PLAIN},
    };
    for (const auto& [text, c] : cases) EXPECT_EQ(classify_command(text), c) << text;
}
