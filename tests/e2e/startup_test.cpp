// Start-up failures of the real programs in a real terminal: the fatal report on standard
// error (never on the screen), exit code 1, and the terminal left clean.
#include "tests/e2e/program_fixture.h"

namespace e2e {
namespace {

std::string report(const std::string& message) { return "Corvalis v1.78\n\n" + message + "\n\n"; }

class StartupTest : public ProgramTest {};

TEST_P(StartupTest, NoArgumentSaysWhereTheProgramBelongs) {
    Terminal& t = run_program({});
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_code(), 1);
    EXPECT_EQ(t.error_output(), report("Corvalis.exe should be called from inside CORVA.BAT"));
    EXPECT_TRUE(clean_terminal(t));
}

TEST_P(StartupTest, NoArgumentWithoutTheHandOffVariableStillSaysWhereItBelongs) {
    // The missing argument is found before `t` is looked at.
    Terminal& t = run_program({}, {}, {}, {"t"});
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_code(), 1);
    EXPECT_EQ(t.error_output(), report("Corvalis.exe should be called from inside CORVA.BAT"));
}

TEST_P(StartupTest, ABadDisplayWordIsABadParameter) {
    for (const char* word : {"purple", "monochrome", "colour", "mon", "-mono"}) {
        SCOPED_TRACE(word);
        Terminal& t = run_program({example_script().string(), word});
        ASSERT_TRUE(t.wait_exit());
        EXPECT_EQ(t.exit_code(), 1);
        EXPECT_EQ(t.error_output(), report("Bad command line parameter"));
        EXPECT_TRUE(clean_terminal(t));
    }
}

TEST_P(StartupTest, TheDisplayWordIsCheckedBeforeTheVariable) {
    // A bad word with no `t`: the display comes first.
    Terminal& t = run_program({example_script().string(), "purple"}, {}, {}, {"t"});
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.error_output(), report("Bad command line parameter"));
}

TEST_P(StartupTest, WithThreeArgumentsTheWordIsIgnored) {
    // The word would be bad, but only two arguments make it count: the next check speaks.
    Terminal& t = run_program({example_script().string(), "purple", "extra"}, {}, {}, {"t"});
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_code(), 1);
    EXPECT_EQ(t.error_output(), report("Improper 't' enviroment variable"));
}

TEST_P(StartupTest, ABadHandOffVariableIsReportedBeforeTheScriptIsRead) {
    // This script would fail to load with its own report (an item before any heading,
    // naming the file and line); the variable is checked first, so that never shows.
    const std::string script = box.write("broken.mnu", "An item before any heading\n echo x\n").string();
    struct Case {
        const char* what;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"missing", std::nullopt},
        {"empty", ""},
        {"too short", "x.t"},
        {"no dot", (box.tmp() / "corvatmp").string()},
        {"two-character extension", (box.tmp() / "corva.tm").string()},
        {"four-character extension", (box.tmp() / "corva.tmpx").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Terminal& t = c.value ? run_program({script}, {}, {{"t", *c.value}})
                              : run_program({script}, {}, {}, {"t"});
        ASSERT_TRUE(t.wait_exit());
        EXPECT_EQ(t.exit_code(), 1);
        EXPECT_EQ(t.error_output(), report("Improper 't' enviroment variable"));
        EXPECT_TRUE(clean_terminal(t));
    }
}

E2E_FOR_BOTH_BUILDS(StartupTest);

}  // namespace
}  // namespace e2e
