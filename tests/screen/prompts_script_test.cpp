// Prompts, passwords, disk checks and the saver in whole scripts: read by the real reader,
// run through the main loop, with what reaches the hand-off file.
#include <gtest/gtest.h>

#include <functional>

#include "app/main_loop.h"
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

const std::string head = "@REM   Temporary file for Corvalis :";

using PromptScript = ScriptFixture;

TEST_F(PromptScript, SpaceCheckFailingStopsTheOption) {
    // Drives are counted from A as 1, so 3 is C. Its 400,000 bytes are fewer than 500 K, whether a
    // K is taken as 1000 or 1024.
    host.drives[3] = 400000;
    load("%Main\nInstall\n #space C: 500\n setup\n");
    host.key(13);
    EXPECT_FALSE(run({[&] {
        EXPECT_TRUE(screen_has("This option requires 500 K bytes"));
        EXPECT_TRUE(screen_has("of free disk space on drive C:."));
        host.key(13);
    }}));
    EXPECT_FALSE(dir.exists("menu.BAT"));
    EXPECT_FALSE(screen_has("This option requires"));
}

TEST_F(PromptScript, SpaceCheckMetHandsTheOptionOver) {
    // Six thousand million bytes do not fit in 32 bits, so the sizes must be kept wider than that.
    // The script's amount may hold commas, and its drive letter may be small.
    host.drives[3] = 6000000000ull;
    load("%Main\nInstall\n #space c: 5,000,000\n setup\n");
    host.key(13);
    ASSERT_TRUE(run());
    EXPECT_EQ(code, 0);
    EXPECT_EQ(handoff(), head + "AJ\nsetup\n");
}

// The free space is given to drive 2, which is B, and so B: is what the name stands for. The drive
// name goes into the command directly, without a shell variable.
TEST_F(PromptScript, FloppyDriveNameReachesTheCommand) {
    host.floppies = 2;
    host.drives[2] = 1440000;
    load("%Main\nBackup\n #floppy DISK\n copy data %DISK%\n");
    host.key(13);
    ASSERT_TRUE(run({[&] {
        EXPECT_TRUE(screen_has("** Please Insert a Formatted Diskette. **"));
        host.key(' ');
    }}));
    EXPECT_EQ(handoff(), head + "AJ\ncopy data B:\n");
}

TEST_F(PromptScript, ChoiceValueWrittenAsItStands) {
    load("%Main\nList\n #ask DRV,Pick a drive\n \"Drive A\"=A:\n \"Drive B\"=B: $X\n dir %DRV%\n");
    host.key(13);
    ASSERT_TRUE(run({[&] {
        EXPECT_TRUE(screen_has("Pick a drive"));
        host.press(scan::down);
        host.key(13);
    }}));
    // The picked value comes from the script's author, so $X is left for the shell to expand,
    // unlike a typed answer, which is kept in a quoted variable.
    EXPECT_EQ(handoff(), head + "AJ\ndir B: $X\n");
}

TEST_F(PromptScript, WrongPasswordStopsRightOneInOtherCaseRuns) {
    load("%Main\nGuarded\n #password Sesame\n secret-tool\n");
    host.key(13);
    EXPECT_FALSE(run({[&] {
        host.type("nope");
        host.key(13);
    }, [&] {
        // The box takes no key until this time has passed; an Enter sent earlier would not close
        // it.
        host.clock_ms += 2000;  // the box's hold
    }, [&] {
        EXPECT_TRUE(screen_has("This password is not authorized."));
        host.key(13);
    }}));
    EXPECT_FALSE(dir.exists("menu.BAT"));

    host.key(13);
    ASSERT_TRUE(run({[&] {
        EXPECT_TRUE(screen_has("Please enter password:"));
        // Enter is left for the next step, so that the masked text can be seen on the screen
        // first.
        host.type("SESAME");
    }, [&] {
        EXPECT_TRUE(screen_has("XXXXXX"));
        EXPECT_FALSE(screen_has("SESAME"));
        host.key(13);
    }}));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(handoff(), head + "AJ\nsecret-tool\n");
}

TEST_F(PromptScript, AnswerThatCannotStandInItsCommandStopsTheOption) {
    // A typed text in an arithmetic expansion is evaluated there: only a whole number goes.
    load("%Main\nCount\n #ask N,How many:\n echo $((%N% + 1))\n");
    host.key(13);
    EXPECT_FALSE(run({[&] {
        host.type("a[$(touch x)]");
        host.key(13);
    }, [&] {
        EXPECT_TRUE(screen_has("Illegal or Missing Value."));
        EXPECT_TRUE(screen_has("Action aborted."));
        host.key(13);
    }}));
    EXPECT_FALSE(dir.exists("menu.BAT"));
    EXPECT_FALSE(screen_has("Illegal or Missing Value."));
    // Stopping clears the answers, so choosing the option again asks the question afresh.
    EXPECT_EQ(script::answers.answer_count, 0);

    // The option can be chosen again, and a number is handed off as it stands.
    host.key(13);
    ASSERT_TRUE(run({[&] {
        EXPECT_TRUE(screen_has("How many:"));
        host.type("-12");
        host.key(13);
    }}));
    EXPECT_EQ(code, 0);
    // A whole number is written straight into the expression, with no variable before it.
    EXPECT_EQ(handoff(), head + "AJ\necho $((-12 + 1))\n");
}

TEST_F(PromptScript, LineOfAQuotedDocumentThatTypedTextWouldEndStopsTheOption) {
    // A shell expands no variables in a here-document with a quoted end word, so the answer would
    // have to stand there literally. Typed as END, it would close the document early and turn the
    // rest into commands.
    load("%Main\nNote\n #ask T,Text:\n cat >note <<'END'\n %T%\n END\n echo done\n");
    host.key(13);
    EXPECT_FALSE(run({[&] {
        host.type("END");
        host.key(13);
    }, [&] {
        EXPECT_TRUE(screen_has("Illegal or Missing Value."));
        host.key(13);
    }}));
    EXPECT_FALSE(dir.exists("menu.BAT"));
}

TEST_F(PromptScript, TypedPasswordNeverReachesTheFile) {
    load("%Main\nGuarded\n #password Sesame\n #ask N,Name:\n echo %N%\n echo Sesame\n");
    host.key(13);
    ASSERT_TRUE(run({[&] {
        // Typed in mixed case so that it could be told from the script's own "echo Sesame", which
        // is expected in the file. The name takes variable number 1, so the password has used up
        // no answer.
        host.type("sEsAmE");
        host.key(13);
    }, [&] {
        EXPECT_TRUE(screen_has("Name:"));
        host.type("Ann");
        host.key(13);
    }}));
    EXPECT_EQ(handoff(), head + "AJ\ncorva_a1='Ann'\necho \"${corva_a1}\"\necho Sesame\n");
}

TEST_F(PromptScript, SaverAfterTheTimerAndTheMenusBack) {
    load("#timer 1\n#saver message=Wake up\n%Main\nOne\n echo one\nTools\n %Sub\n"
         "#default placement=40,10\n%Sub\nAlpha\n echo alpha\nBeta\n echo beta\n");
    host.press(scan::down);
    host.key(13);  // opens Sub
    // Kept outside the steps because the first one fills it and the last one compares with it.
    std::vector<std::string> before;
    auto rows = [] {
        std::vector<std::string> out;
        for (int row = 0; row <= screen::video.last_row; ++row)
            if (row != 1) out.push_back(row_text(row));  // the clock row moves on
        return out;
    };
    EXPECT_FALSE(run({[&] {
        before = rows();
        host.time.minute = 1;  // the keys reloaded the timer: two minute changes to go
    }, [&] {
        EXPECT_TRUE(screen_has("Alpha"));
        host.time.minute = 2;
    }, [&] {
        // The first minute change has left the menu up, and the second brings the saver, which
        // hides the menus completely.
        EXPECT_TRUE(screen_has("Wake up"));
        EXPECT_FALSE(screen_has("Alpha"));
        host.key(13);  // ends the saver, chooses nothing
    }, [&] {
        EXPECT_EQ(rows(), before);
        EXPECT_FALSE(screen_has("Wake up"));
    }}));
    EXPECT_FALSE(dir.exists("menu.BAT"));
    // Sub is still open over Main, so the key that ended the saver neither closed a window nor
    // chose Alpha.
    EXPECT_EQ(screen::windows.level, 1);
}

// The same timing as above with Sub open, but here #noreturn closes it: after the saver the first
// menu alone is left.
TEST_F(PromptScript, SaverWithNoreturnBackAtTheFirstMenu) {
    load("#timer 1\n#noreturn\n%Main\nOne\n echo one\nTools\n %Sub\n"
         "%Sub\nAlpha\n echo alpha\n");
    host.press(scan::down);
    host.key(13);
    EXPECT_FALSE(run({[&] { host.time.minute = 1; },
                      [&] { host.time.minute = 2; },
                      [&] { host.key('x'); },
                      [&] { EXPECT_FALSE(screen_has("Alpha")); }}));
    EXPECT_EQ(screen::windows.level, 0);
}

TEST_F(PromptScript, TimerOptionRunsLikeAnyJump) {
    load("#timer 1\n logout-now\n%Main\nOne\n echo one\n");
    // No key has been pressed to reload the timer, so one minute change is enough here, against
    // two in the saver tests.
    ASSERT_TRUE(run({[&] { host.time.minute = 1; }}));
    // A is the highlighted line, and K marks the timer where a chosen line has J. The commands are
    // the timer's, and echo one is not run.
    EXPECT_EQ(handoff(), head + "AK\nlogout-now\n");
}

}  // namespace
