// Script errors of the real programs: the fatal report on standard error names the file
// and, once a line of it was read, the line.
#include "tests/e2e/program_fixture.h"

namespace e2e {
namespace {

class ScriptErrorTest : public ProgramTest {};

TEST_P(ScriptErrorTest, TheReportNamesTheFileAndLine) {
    struct Case {
        const char* what;
        const char* script;
        const char* message;
        const char* file;  // the file named; nullptr: the script itself
        int line;          // 0: no line is named (none of that file was read yet)
    };
    const Case cases[] = {
        {"an item before any heading", "An item before any heading\n echo x\n",
         "Unexpected menu structure.", nullptr, 1},
        {"an unknown directive", "%Main\nFirst\n true\n#bogus\n", "Syntax Error.", nullptr, 4},
        {"a missing include", "%Main\nFirst\n true\n#include no-such-file\n", "Unable to open file.",
         "no-such-file", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string script = box.write("broken.mnu", c.script).string();
        Terminal& t = run_program({script});
        ASSERT_TRUE(t.wait_exit());
        EXPECT_EQ(t.exit_code(), 1);
        std::string expected = std::string("Corvalis v1.78\n\n") + c.message + "\n  file - " +
                               (c.file ? std::string(c.file) : script);
        if (c.line) expected += "\n  line - " + std::to_string(c.line);
        EXPECT_EQ(t.error_output(), expected + "\n\n");
        EXPECT_TRUE(clean_terminal(t));
    }
}

E2E_FOR_BOTH_BUILDS(ScriptErrorTest);

}  // namespace
}  // namespace e2e
