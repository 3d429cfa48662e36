// The next start reads the resume record back: the recorded menus reopen with the same lines
// highlighted, and the hand-off file is deleted; anything unreadable stops the reading quietly.
#include <gtest/gtest.h>

#include "app/handoff.h"
#include "commands/handoff.h"
#include "interaction/boxes.h"
#include "screen/windows.h"
#include "script/settings.h"
#include "support/interaction_fixture.h"

namespace {

using namespace interaction_support;

const std::string head = "@REM   Temporary file for Corvalis :";

struct Resume : Fixture {
    TempDir dir;
    script::Menu* main = nullptr;
    script::Menu* tools = nullptr;
    script::Menu* deeper = nullptr;
    void SetUp() override {
        Fixture::SetUp();
        main = make_menu("Main");
        add_option(main, "One", {"echo one"});
        add_divider(main);
        add_option(main, "Tools", {"#display", "%Tools"});
        add_option(main, "Four", {"echo four"});
        tools = make_menu("Tools");
        add_option(tools, "Edit", {"edit"});
        add_option(tools, "Deeper", {"%deeper"});
        add_option(tools, "View", {"view"});
        deeper = make_menu("Deeper");
        add_option(deeper, "Alpha", {"a"});
        add_option(deeper, "Beta", {"b"});
        set_t(dir.file("menu.BAT"));
        app::handoff.fresh_start = false;
    }
    // A return with this record in the hand-off file.
    void start_with(const std::string& record, const std::string& rest = "\necho x\n") {
        dir.write("menu.BAT", head + record + rest);
        app::start_menus();
    }
    std::string top_title() {
        return std::string(screen::windows.levels[screen::windows.level].menu->title);
    }
    std::string current() { return std::string(screen::top_level()->item->text); }
};

TEST_F(Resume, OneLevelHighlightsTheSameLineAndDeletesTheFile) {
    start_with("DJ");
    EXPECT_EQ(screen::windows.level, 0);
    EXPECT_EQ(current(), "Four");
    EXPECT_EQ(screen::windows.levels[0].item->text, "Four");
    EXPECT_FALSE(dir.exists("menu.BAT"));
}

TEST_F(Resume, ThreeLevelsReopenWithTheirLines) {
    start_with("CJBJBJ");
    ASSERT_EQ(screen::windows.level, 2);
    EXPECT_EQ(top_title(), "Deeper");
    EXPECT_EQ(current(), "Beta");
    EXPECT_EQ(screen::windows.levels[0].item->text, "Tools");
    EXPECT_EQ(screen::windows.levels[1].item->text, "Deeper");
    EXPECT_FALSE(dir.exists("menu.BAT"));
}

TEST_F(Resume, FunctionKeyReopensItsMenuOnTopOfTheMenuItWasPressedIn) {
    set_function_key(3, 8, {"%Tools"});
    start_with("DNCJ");
    ASSERT_EQ(screen::windows.level, 1);
    EXPECT_EQ(screen::windows.levels[0].item->text, "Four");
    EXPECT_EQ(screen::windows.levels[0].choice_code, 14);
    EXPECT_EQ(top_title(), "Tools");
    EXPECT_EQ(current(), "View");
}

struct StopCase {
    const char* record;
    int level;
    const char* current;
};

TEST_F(Resume, UnreadablePartsStopQuietly) {
    const StopCase cases[] = {
        {"BJ", 0, "One"},        // a divider line
        {"Z", 0, "One"},         // beyond the line count: the current line, no code
        {"C", 0, "Tools"},       // the file ends after a line number
        {"Cz", 0, "Tools"},      // a code above 41
        {"CQ", 0, "Tools"},      // an empty key slot (F6)
        {"C@", 0, "Tools"},      // a code the program never writes
        {"AJBJ", 0, "One"},      // an option that opens no menu
        {"CJCJ", 1, "View"},     // the last line opens nothing: it stays highlighted
        {"CJDJ", 1, "Edit"},     // beyond the line count of the sub-menu: its first option
        {"CJ\nBJ", 1, "Edit"},   // the record ends at the line end
        {"CJ\x01J", 1, "Edit"},  // and at any other control byte
    };
    for (const StopCase& c : cases) {
        SetUp();
        start_with(c.record, "");
        EXPECT_EQ(screen::windows.level, c.level) << c.record;
        EXPECT_EQ(current(), c.current) << c.record;
        EXPECT_FALSE(dir.exists("menu.BAT")) << c.record;
        EXPECT_TRUE(host.error_output.empty()) << c.record;
    }
}

TEST_F(Resume, FirstLineWithoutColonReadsNothing) {
    dir.write("menu.BAT", "echo hi\nDJ\n");
    app::start_menus();
    EXPECT_EQ(current(), "One");
    EXPECT_FALSE(dir.exists("menu.BAT"));
}

TEST_F(Resume, NoReturnDeletesWithoutReading) {
    script::settings.resume_position = false;
    start_with("DJ");
    EXPECT_EQ(current(), "One");
    EXPECT_FALSE(dir.exists("menu.BAT"));
}

TEST_F(Resume, MissingFileOpensTheFirstMenu) {
    app::start_menus();
    EXPECT_EQ(screen::windows.level, 0);
    EXPECT_EQ(current(), "One");
}

TEST_F(Resume, FreshStartReadsNothingAndKeepsTheFile) {
    app::handoff.fresh_start = true;
    start_with("DJ");
    EXPECT_EQ(current(), "One");
    EXPECT_TRUE(dir.exists("menu.BAT"));
}

TEST_F(Resume, WrittenRecordReadsBackToTheSamePlace) {
    // Written by one run, read by the next.
    app::start_menus();
    screen::windows.levels[0].item = main->first_item->next->next;
    screen::windows.levels[0].choice_code = 10;
    ASSERT_TRUE(interaction::open_menu(tools, script::settings.quickselect).opened);
    script::MenuItem* view = tools->first_item->next->next;
    screen::windows.levels[1].item = view;
    dir.write("menu.BAT", commands::compose_handoff_file(view->commands).bytes);

    reset_everything(host);
    SetUp();
    app::start_menus();
    ASSERT_EQ(screen::windows.level, 1);
    EXPECT_EQ(top_title(), "Tools");
    EXPECT_EQ(current(), "View");
}

}  // namespace
