// The hand-off file: the first line with the resume record, the command lines from the
// first ordinary command on, answers filled in, conditions evaluated and not written.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commands/handoff.h"
#include "platform/platform.h"
#include "screen/windows.h"
#include "script/settings.h"
#include "script/substitution.h"
#include "support/interaction_fixture.h"

namespace {

using namespace interaction_support;

const std::string head = "@REM   Temporary file for Corvalis :";

struct Writer : Fixture {
    script::Menu* main = nullptr;
    script::Menu* sub = nullptr;
    const script::CommandLine* from = nullptr;  // the line the hand-off starts at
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
        // Only Main is shown. The commands hang on an option of the menu Run, which is never
        // shown, so the record holds Main's pair of bytes and nothing else.
        show_by_hand(main, 10, 4);
        auto& top = screen::windows.levels[0];
        // Items are a linked list searched by number, so `line` must be a line Main really has:
        // the loop has no other end.
        top.item = main->first_item;
        while (top.item->number != line) top.item = top.item->next;
        top.choice_code = uint16_t(choice);
        script::Menu* m = make_menu("Run");
        script::MenuItem* option = add_option(m, "Run", commands);
        from = option->commands;
        return option;
    }
};

TEST_F(Writer, TwoLevelRecordAndCommandsAsWritten) {
    show_by_hand(main, 10, 4);
    screen::windows.levels[0].item = main->first_item->next->next;  // line 3
    show_by_hand(sub, 20, 6);
    script::MenuItem* wp = add_option(sub, "Word", {"cd \\apps\\wp", "wp %FILE%"});
    screen::windows.levels[1].item = wp;  // line 2
    from = wp->commands;
    const commands::HandoffFile f = commands::compose_handoff_file(from);
    // %FILE% has no answer here, so it stays in the command as written.
    EXPECT_EQ(f.bytes, head + "CJBJ\ncd \\apps\\wp\nwp %FILE%\n");
    EXPECT_EQ(f.exit_code, 0);
}

TEST_F(Writer, FunctionKeyAtTheFirstMenuGivesN) {
    show_by_hand(main, 10, 4);
    // 14 + 64 = 78, the letter N. The code belongs to the first level only, so Sub still ends in
    // J.
    screen::windows.levels[0].choice_code = 14;  // F3
    show_by_hand(sub, 20, 6);
    from = sub->first_item->commands;
    EXPECT_EQ(commands::compose_handoff_file(from).bytes, head + "ANAJ\nedit\n");
}

TEST_F(Writer, ExitAfterACommandEndsTheFileWithCodeTwo) {
    // The line #exit is not written itself. It stops the file there, whatever text follows the
    // word, and shows up only as exit code 2.
    choose(1, 10, {"echo a", "echo b", "#exit now", "echo never"});
    const commands::HandoffFile f = commands::compose_handoff_file(from);
    EXPECT_EQ(f.bytes, head + "AJ\necho a\necho b\n");
    EXPECT_EQ(f.exit_code, 2);
}

TEST_F(Writer, BuiltInLinesAfterTheFirstCommandAreWrittenAsTheyStand) {
    // Lines such as #display or %Sub are copied like ordinary commands once a command has come
    // before them; #endif alone is dropped, as it belongs to the conditions.
    choose(1, 10, {"cls", "#display 1,2", "\"quoted", "%Sub", "#logout", "#reboot", "#endif"});
    EXPECT_EQ(commands::compose_handoff_file(from).bytes,
              head + "AJ\ncls\n#display 1,2\n\"quoted\n%Sub\n#logout\n#reboot\n");
}

TEST_F(Writer, FalseConditionLeavesItsSectionOut) {
    TempDir dir;
    dir.write("here", "x");
    // The conditions are decided while the file is composed, against files that exist at that
    // moment. Each of the two sections keeps exactly one branch, and none of #if_exist, #else and
    // #endif reaches the output.
    choose(1, 10,
           {"echo first", "#if_exist " + dir.file("missing"), "echo missing", "#else",
            "echo else", "#endif", "#if_exist " + dir.file("here"), "echo here", "#else",
            "echo not here", "#endif", "echo last"});
    EXPECT_EQ(commands::compose_handoff_file(from).bytes,
              head + "AJ\necho first\necho else\necho here\necho last\n");
}

TEST_F(Writer, AnswersAreFilledInAndOtherNamesLeftAsWritten) {
    // Names match without regard to case, so %src% takes the answer of %SRC%. The single percent
    // sign after 100 starts no name and must survive.
    choose(1, 10, {"copy %SRC% %DEST% %FILE% 100%", "echo %src%"});
    put_answer("%SRC%", "a.txt");
    put_answer("%DEST%", "");  // empty: left as written
    EXPECT_EQ(commands::compose_handoff_file(from).bytes,
              head + "AJ\ncopy a.txt %DEST% %FILE% 100%\necho a.txt\n");
}

TEST_F(Writer, TypedAnswersAreDefinedRightAfterTheFirstLineOnlyWhenAWrittenLineUsesThem) {
    TempDir dir;
    // %B% stands in a section left out and %C% after #exit, so neither gets a definition. %A% and
    // %a% are one answer and share the variable corva_a1.
    choose(1, 10,
           {"cd /srv", "#if_exist " + dir.file("missing"), "echo %B%", "#endif", "echo %A%",
            "echo %a%", "#exit", "echo %C%"});
    // The third argument marks the answer as typed by the user. Such an answer is not pasted into
    // the command: it goes into a single-quoted shell assignment, and the command refers to the
    // variable in double quotes.
    put_answer("%A%", "it's", true);
    put_answer("%B%", "skipped", true);
    put_answer("%C%", "after exit", true);
    const commands::HandoffFile f = commands::compose_handoff_file(from);
    // A single quote cannot stand inside single quotes in the shell, so it's becomes 'it'\''s':
    // close, an escaped quote, open again.
    EXPECT_EQ(f.bytes, head + "AJ\ncorva_a1='it'\\''s'\ncd /srv\necho \"${corva_a1}\"\necho \"${corva_a1}\"\n");
    EXPECT_EQ(f.exit_code, 2);
}

TEST_F(Writer, AKioskSaysSoOnTheSecondLineBeforeTheAnswersAndTheCommands) {
    script::settings.kiosk = true;
    choose(1, 10, {"less %F%"});
    // The answer has the same text as the kiosk line. Inside its assignment it can't be taken for
    // that line, which stands bare and comes second in the file.
    put_answer("%F%", "# corva kiosk", true);
    EXPECT_EQ(commands::compose_handoff_file(from).bytes,
              head + "AJ\n# corva kiosk\ncorva_a1='# corva kiosk'\nless \"${corva_a1}\"\n");
    // The settings are global, so the flag is put back; the same commands then give the file
    // without the kiosk line.
    script::settings.kiosk = false;
    EXPECT_EQ(commands::compose_handoff_file(from).bytes,
              head + "AJ\ncorva_a1='# corva kiosk'\nless \"${corva_a1}\"\n");
}

TEST_F(Writer, WritesTheFileWithModeSixHundredAndEnds) {
    TempDir dir;
    set_t(dir.file("menu.BAT"));
    choose(1, 10, {"echo hi"});
    try {
        commands::write_handoff_file(from);
        // write_handoff_file must not come back to its caller. Under the test host the end of the
        // process arrives as the exception ProcessEnded, which carries the exit code.
        FAIL() << "returned";
    } catch (const platform::ProcessEnded& e) {
        EXPECT_EQ(e.code, 0);
    }
    EXPECT_EQ(dir.read("menu.BAT"), head + "AJ\necho hi\n");
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("menu.BAT").c_str(), &st), 0);
    // st_mode also holds the file type, so the mask keeps just the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Writer, ExitCodeTwoFromTheFile) {
    TempDir dir;
    set_t(dir.file("menu.BAT"));
    // The directive is matched without regard to case, and its code 2 becomes the exit code of the
    // process once the file is written.
    choose(1, 10, {"echo hi", "#EXIT"});
    try {
        commands::write_handoff_file(from);
        FAIL() << "returned";
    } catch (const platform::ProcessEnded& e) {
        EXPECT_EQ(e.code, 2);
    }
    EXPECT_EQ(dir.read("menu.BAT"), head + "AJ\necho hi\n");
}

TEST_F(Writer, FileThatCannotBeMadeIsFatalErrorOne) {
    TempDir dir;
    // The parent directories do not exist and are not created, so opening fails and the process
    // ends with code 1.
    set_t(dir.file("no/such/dir/menu.BAT"));
    choose(1, 10, {"echo hi"});
    try {
        commands::write_handoff_file(from);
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
    EXPECT_THROW(commands::write_handoff_file(from), platform::ProcessEnded);
    // Whatever becomes of the link itself, the file it points to must keep its contents.
    EXPECT_EQ(dir.read("target"), "keep");
}

struct RecordCase {
    int line;            // the highlighted line of a long first menu
    const char* record;  // what the first line holds after the colon
};

TEST_F(Writer, TheRecordEndsBeforeAControlByte) {
    // Line 202 + 64 wraps to a line feed, which would end the first line early and make
    // the shell run the rest of the record; 63 gives DEL, 192-223 the bytes below a blank.
    script::Menu* tall = make_menu("Tall");
    for (int i = 1; i <= 230; ++i) add_option(tall, "Line " + std::to_string(i), {"%Sub"});
    const RecordCase cases[] = {
        {1, "AJAJ"}, {62, "~JAJ"}, {63, ""}, {64, "\x80JAJ"}, {191, "\xFFJAJ"},
        {192, ""},   {201, ""},     {202, ""}, {223, ""},       {224, " JAJ"},
    };
    for (const RecordCase& c : cases) {
        // Without the reset each case would add its two levels to those of the case before.
        screen::reset_windows();
        show_by_hand(tall, 2, 4);
        auto& first = screen::windows.levels[0];
        for (first.item = tall->first_item; first.item->number != c.line;) first.item = first.item->next;
        first.choice_code = 10;
        show_by_hand(sub, 20, 6);
        screen::windows.levels[1].item = sub->first_item;
        from = sub->first_item->commands;
        EXPECT_EQ(commands::compose_handoff_file(from).bytes, head + c.record + "\nedit\n")
            << c.line;
    }
    // Only the level that cannot be held is left out: the menus below it are recorded.
    screen::reset_windows();
    show_by_hand(main, 10, 4);
    screen::windows.levels[0].item = main->first_item->next->next;  // line 3, Utilities
    show_by_hand(tall, 2, 4);
    auto& second = screen::windows.levels[1];
    for (second.item = tall->first_item; second.item->number != 202;) second.item = second.item->next;
    from = sub->first_item->commands;
    // Main's pair CJ comes before the level that cannot be held, so it stays.
    EXPECT_EQ(commands::compose_handoff_file(from).bytes, head + "CJ\nedit\n");
}

// Files may grow no larger than `bytes` while it lives (SIGXFSZ ignored, so that a write
// past the limit fails with EFBIG as on a full disk).
struct FileSizeLimit {
    rlimit old{};
    struct sigaction old_action {};
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old);
        struct sigaction ignore {};
        // The signal is ignored before the limit is lowered, since its default action would kill
        // the test. The destructor goes the other way round: limit first, then the old handler.
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &old_action);
        rlimit small = old;
        // Only the soft limit changes. The hard one stays, so the destructor can raise the soft
        // limit again without special rights.
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::sigaction(SIGXFSZ, &old_action, nullptr);
    }
};

TEST_F(Writer, AFileThatCannotBeWrittenWholeIsRemoved) {
    TempDir dir;
    set_t(dir.file("menu.BAT"));
    choose(1, 10, {"echo " + std::string(100, 'a'), "echo " + std::string(100, 'b')});
    // Stays -1 if write_handoff_file returns or throws nothing, which the check below then
    // reports.
    int ended_with = -1;
    {
        // The first line takes 39 bytes and each command 106, 251 in all. A limit of 64 therefore
        // lets the file be created and begun, and cuts it inside the first command. The block ends
        // the limit before the checks run.
        const FileSizeLimit limit(64);
        try {
            commands::write_handoff_file(from);
        } catch (const platform::ProcessEnded& e) {
            ended_with = e.code;
        }
    }
    EXPECT_EQ(ended_with, 1);
    EXPECT_EQ(host.error_output, "Corvalis v1.78\n\nUnable to open file.\n\n");
    EXPECT_FALSE(dir.exists("menu.BAT"));
}

}  // namespace
