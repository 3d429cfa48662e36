// Prompts through corva in a real terminal: a typed answer reaches a command exactly as
// typed (quotes, $, backquotes and the like are data, never code) and leaves nothing behind
// in corva's shell; a password refuses a wrong answer and lets the option run with the right
// one, and never shows what was typed.
#include "tests/e2e/program_fixture.h"

namespace e2e {
namespace {

class PromptsTest : public ProgramTest {
protected:
    void SetUp() override {
        // Writes its first argument, byte for byte, to the named file.
        box.add_command("save-answer", "#!/bin/sh\nprintf '%s' \"$2\" > \"$1\"\n");
    }
};

TEST_P(PromptsTest, ATypedAnswerReachesTheCommandExactlyAsTyped) {
    const std::string script = box.write("menu.mnu",
                                         "#notime\n"
                                         "%Main,2,4\n"
                                         "Ask a name\n"
                                         " #ask NAME,Your name:\n"
                                         " save-answer bare.txt %NAME%\n"
                                         " save-answer quoted.txt \"%NAME%\"\n"
                                         " save-answer single.txt '%NAME%'\n"
                                         " echo done > done.txt\n")
                                   .string();
    const std::string typed = "O'Brien \"Q\" $HOME $(touch pwned) `touch pwned2` \\ ;|& %d";
    ASSERT_LE(typed.size(), 56u);

    Terminal& t = run_corva({script});
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Ask a name"); }));
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_for_text("Your name:"));
    t.type(typed);
    ASSERT_TRUE(t.wait_for_text("$(touch pwned)"));  // echoed as typed
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_until([&] { return box.read("done.txt") == "done\n"; }));
    EXPECT_EQ(box.read("bare.txt"), typed);
    EXPECT_EQ(box.read("quoted.txt"), typed);
    EXPECT_EQ(box.read("single.txt"), typed);
    EXPECT_FALSE(box.exists("pwned"));
    EXPECT_FALSE(box.exists("pwned2"));
    // And the menu comes back.
    EXPECT_TRUE(t.wait_until([&] { return highlighted(t, "Ask a name"); }));
}

TEST_P(PromptsTest, ATypedAnswerInBackquotesStaysDataAndDoesNotStayAfterwards) {
    // Backquotes around a quoted answer ran the typed text when it was written into the line.
    const std::string script = box.write("menu.mnu",
                                         "#notime\n"
                                         "%Main,2,4\n"
                                         "Base name\n"
                                         " #ask F,File:\n"
                                         " v=`basename \"%F%\"`\n"
                                         " printf '%s' \"$v\" > base.txt\n"
                                         "Later\n"
                                         " printf '%s' \"${corva_a1-none}\" > later.txt\n")
                                   .string();
    const std::string typed = "$(touch PWNED)";

    Terminal& t = run_corva({script});
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Base name"); }));
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_for_text("File:"));
    t.type(typed);
    ASSERT_TRUE(t.wait_for_text(typed));
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_until([&] { return box.exists("base.txt"); }));
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Base name"); }));
    EXPECT_EQ(box.read("base.txt"), typed);
    EXPECT_FALSE(box.exists("PWNED"));

    // The answer is gone from corva's shell once its commands have run.
    t.press(Key::Down);
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Later"); }));
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_until([&] { return box.exists("later.txt"); }));
    EXPECT_EQ(box.read("later.txt"), "none");
}

TEST_P(PromptsTest, APasswordRefusesAWrongAnswerAndRunsWithTheRightOne) {
    const std::string script = box.write("menu.mnu",
                                         "#notime\n"
                                         "%Main,2,4\n"
                                         "Secret\n"
                                         " #password Open Sesame\n"
                                         " echo ran > ran.txt\n")
                                   .string();
    Terminal& t = run_corva({script});
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Secret"); }));

    // A wrong password: only X's on the screen, then the refusal, and nothing runs.
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_for_text("Please enter password:"));
    t.type("guess me");
    ASSERT_TRUE(t.wait_for_text("XXXXXXXX"));
    EXPECT_FALSE(t.contains("guess"));
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_for_text("This password is not authorized."));
    EXPECT_TRUE(t.contains("Action aborted."));
    ASSERT_TRUE(t.wait_for_text("Press any key to continue."));  // after the box's hold
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_until([&] { return !t.contains("Action aborted.") && highlighted(t, "Secret"); }));
    EXPECT_FALSE(box.exists("ran.txt"));
    // The option can be tried again.
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_for_text("Please enter password:"));

    // The right one, typed in another letter case.
    t.type("oPEN sESAME");
    ASSERT_TRUE(t.wait_for_text("XXXXXXXXXXX"));
    EXPECT_FALSE(t.contains("ESAME"));
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_until([&] { return box.read("ran.txt") == "ran\n"; }));
    EXPECT_TRUE(t.wait_until([&] { return highlighted(t, "Secret"); }));
}

TEST_P(PromptsTest, EscapeInThePasswordBoxEndsTheOptionSilently) {
    const std::string script = box.write("menu.mnu",
                                         "#notime\n%Main,2,4\nSecret\n #password x\n echo ran > ran.txt\n"
                                         "Other\n echo other > other.txt\n")
                                   .string();
    Terminal& t = run_corva({script});
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Secret"); }));
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_for_text("Please enter password:"));
    t.press(Key::Escape);
    ASSERT_TRUE(t.wait_until([&] { return !t.contains("Please enter password:"); }));
    EXPECT_FALSE(t.contains("not authorized"));
    // The next option still runs; the guarded one never did.
    t.press(Key::Down);
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Other"); }));
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_until([&] { return box.read("other.txt") == "other\n"; }));
    EXPECT_FALSE(box.exists("ran.txt"));
}

E2E_FOR_BOTH_BUILDS(PromptsTest);

}  // namespace
}  // namespace e2e
