// The hand-off file: the first line with the resume record, the command lines from the
// first ordinary command on, answers filled in, conditions evaluated and not written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "app/handoff.h"
#include "platform/platform.h"
#include "screen/windows.h"
#include "script/substitution.h"
#include "support/interaction_fixture.h"

namespace {

using namespace interaction_support;

const std::string head = "@REM   Temporary file for Corvalis :";

struct Writer : Fixture {
    script::Menu* main = nullptr;
    script::Menu* sub = nullptr;
    void SetUp() override {
        Fixture::SetUp();
        main = make_menu("Main");
        add_option(main, "One", {"echo one"});
        add_divider(main);
        add_option(main, "Utilities", {"%Sub"});
        sub = make_menu("Sub");
        add_option(sub, "Edit", {"edit"});
    }
    // Shows Main, chooses its line `line` with `choice`, then runs `commands` from the first.
    script::MenuItem* choose(int line, int choice, std::initializer_list<std::string> commands) {
        show_by_hand(main, 10, 4);
        auto& top = screen::windows.levels[0];
        top.item = main->first_item;
        while (top.item->number != line) top.item = top.item->next;
        top.choice_code = uint16_t(choice);
        script::Menu* m = make_menu("Run");
        script::MenuItem* option = add_option(m, "Run", commands);
        script::loader.current_item = option;
        script::loader.current_command = option->commands;
        return option;
    }
};

TEST_F(Writer, TwoLevelRecordAndCommandsAsWritten) {
    show_by_hand(main, 10, 4);
    screen::windows.levels[0].item = main->first_item->next->next;  // line 3
    show_by_hand(sub, 20, 6);
    script::MenuItem* wp = add_option(sub, "Word", {"cd \\apps\\wp", "wp %FILE%"});
    screen::windows.levels[1].item = wp;  // line 2
    script::loader.current_item = wp;
    script::loader.current_command = wp->commands;
    const app::HandoffFile f = app::compose_handoff_file();
    EXPECT_EQ(f.bytes, head + "CJBJ\ncd \\apps\\wp\nwp %FILE%\n");
    EXPECT_EQ(f.exit_code, 0);
}

TEST_F(Writer, FunctionKeyAtTheFirstMenuGivesN) {
    show_by_hand(main, 10, 4);
    screen::windows.levels[0].choice_code = 14;  // F3
    show_by_hand(sub, 20, 6);
    script::loader.current_command = sub->first_item->commands;
    EXPECT_EQ(app::compose_handoff_file().bytes, head + "ANAJ\nedit\n");
}

TEST_F(Writer, ExitAfterACommandEndsTheFileWithCodeTwo) {
    choose(1, 10, {"echo a", "echo b", "#exit now", "echo never"});
    const app::HandoffFile f = app::compose_handoff_file();
    EXPECT_EQ(f.bytes, head + "AJ\necho a\necho b\n");
    EXPECT_EQ(f.exit_code, 2);
}

TEST_F(Writer, BuiltInLinesAfterTheFirstCommandAreWrittenAsTheyStand) {
    choose(1, 10, {"cls", "#display 1,2", "\"quoted", "%Sub", "#logout", "#reboot", "#endif"});
    EXPECT_EQ(app::compose_handoff_file().bytes,
              head + "AJ\ncls\n#display 1,2\n\"quoted\n%Sub\n#logout\n#reboot\n");
}

TEST_F(Writer, FalseConditionLeavesItsSectionOut) {
    TempDir dir;
    dir.write("here", "x");
    choose(1, 10,
           {"echo first", "#if_exist " + dir.file("missing"), "echo missing", "#else",
            "echo else", "#endif", "#if_exist " + dir.file("here"), "echo here", "#else",
            "echo not here", "#endif", "echo last"});
    EXPECT_EQ(app::compose_handoff_file().bytes,
              head + "AJ\necho first\necho else\necho here\necho last\n");
}

TEST_F(Writer, AnswersAreFilledInAndOtherNamesLeftAsWritten) {
    choose(1, 10, {"copy %SRC% %DEST% %FILE% 100%", "echo %src%"});
    put_answer("%SRC%", "a.txt");
    put_answer("%DEST%", "");  // empty: left as written
    EXPECT_EQ(app::compose_handoff_file().bytes,
              head + "AJ\ncopy a.txt %DEST% %FILE% 100%\necho a.txt\n");
}

TEST_F(Writer, WritesTheFileWithModeSixHundredAndEnds) {
    TempDir dir;
    set_t(dir.file("menu.BAT"));
    choose(1, 10, {"echo hi"});
    try {
        app::write_handoff_file();
        FAIL() << "returned";
    } catch (const platform::ProcessEnded& e) {
        EXPECT_EQ(e.code, 0);
    }
    EXPECT_EQ(dir.read("menu.BAT"), head + "AJ\necho hi\n");
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("menu.BAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Writer, ExitCodeTwoFromTheFile) {
    TempDir dir;
    set_t(dir.file("menu.BAT"));
    choose(1, 10, {"echo hi", "#EXIT"});
    try {
        app::write_handoff_file();
        FAIL() << "returned";
    } catch (const platform::ProcessEnded& e) {
        EXPECT_EQ(e.code, 2);
    }
    EXPECT_EQ(dir.read("menu.BAT"), head + "AJ\necho hi\n");
}

TEST_F(Writer, FileThatCannotBeMadeIsFatalErrorOne) {
    TempDir dir;
    set_t(dir.file("no/such/dir/menu.BAT"));
    choose(1, 10, {"echo hi"});
    try {
        app::write_handoff_file();
        FAIL() << "returned";
    } catch (const platform::ProcessEnded& e) {
        EXPECT_EQ(e.code, 1);
    }
    EXPECT_EQ(host.error_output, "Corvalis v1.78\n\nUnable to open file.\n\n");
}

TEST_F(Writer, NeverWritesThroughASymbolicLink) {
    TempDir dir;
    dir.write("target", "keep");
    ASSERT_EQ(::symlink(dir.file("target").c_str(), dir.file("menu.BAT").c_str()), 0);
    set_t(dir.file("menu.BAT"));
    choose(1, 10, {"echo hi"});
    EXPECT_THROW(app::write_handoff_file(), platform::ProcessEnded);
    EXPECT_EQ(dir.read("target"), "keep");
}

}  // namespace
