// The whole loop through the real corva: an option's commands run in the calling shell (a
// file written, a cd that lasts), the menu comes back where the user was, a later option
// sees the new directory; leaving through "Exit Menu?" leaves nothing behind; #reboot asks
// the (stub) service manager.
#include "tests/e2e/program_fixture.h"

namespace e2e {
namespace {

class CorvaTest : public ProgramTest {};

// Two menus placed apart, so that both can be seen when the second is open.
std::string round_trip_script(const std::filesystem::path& elsewhere) {
    return "#notime\n"
           "%Main,2,4\n"
           "First\n"
           " true\n"
           "Go deeper\n"
           " %Second\n"
           "\n"
           "%Second,30,8\n"
           "Alpha\n"
           " true\n"
           "Write and move\n"
           " echo written > made.txt\n"
           " cd '" + elsewhere.string() + "'\n"
           " printf 'ran-%s\\n' write\n"
           "Where am I\n"
           " pwd > where.txt\n";
}

TEST_P(CorvaTest, AnOptionRunsAndTheMenuComesBackWhereTheUserWas) {
    const auto elsewhere = box.work() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    const std::string script = box.write("menu.mnu", round_trip_script(elsewhere)).string();

    Terminal& t = run_corva({script});
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "First"); }));
    t.press(Key::Down);
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Go deeper"); }));
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Alpha"); }));
    t.press(Key::Down);
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Write and move"); }));

    const size_t before = t.transcript().size();
    t.press(Key::Enter);
    // The commands ran in the calling shell, on the terminal...
    ASSERT_TRUE(t.wait_for_output("ran-write", before));
    EXPECT_EQ(box.read("made.txt"), "written\n");
    // ...and the program came back with both menus open: the first drawn inactive (white
    // frame), the second active (yellow frame) with the same option highlighted.
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Write and move"); }));
    EXPECT_TRUE(shows(t, 2, 4, "╔", 15, 1));
    EXPECT_TRUE(shows(t, 30, 8, "╔", 14, 1));
    EXPECT_TRUE(t.contains("Main"));
    EXPECT_TRUE(t.contains("Second"));
    EXPECT_FALSE(highlighted(t, "Alpha"));

    // A later option runs in the directory the earlier one moved to.
    t.press(Key::Down);
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Where am I"); }));
    t.press(Key::Enter);
    EXPECT_TRUE(t.wait_until([&] { return box.read(elsewhere / "where.txt") == elsewhere.string() + "\n"; }));
    EXPECT_FALSE(box.exists("where.txt"));
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Where am I"); }));
    EXPECT_TRUE(t.running());
}

TEST_P(CorvaTest, LeavingThroughTheExitQuestionLeavesNothingBehind) {
    const std::string script = box.write("menu.mnu", "#notime\n%Main\nFirst\n true\n").string();
    Terminal& t = run_corva({script});
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "First"); }));
    ASSERT_TRUE(box.leftovers().size() == 1) << "corva keeps one private directory while it runs";
    t.press(Key::Escape);
    ASSERT_TRUE(t.wait_for_text("Exit Menu?"));
    // "Yes" comes first and is highlighted (the message palette's bar: white on magenta).
    ASSERT_TRUE(t.wait_until([&] {
        const auto at = t.find("Yes");
        return at && pc_bg(t.cell(at->first, at->second)) == 5;
    }));
    EXPECT_TRUE(t.contains("No"));
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_exit());
    EXPECT_TRUE(t.status().exited);
    EXPECT_TRUE(clean_terminal(t));
    EXPECT_TRUE(box.leftovers().empty()) << box.leftovers().front();
    EXPECT_TRUE(box.systemctl_calls().empty());
}

TEST_P(CorvaTest, TheExitQuestionAnsweredNoGoesBackToTheMenu) {
    const std::string script = box.write("menu.mnu", "#notime\n%Main\nFirst\n true\nSecond\n true\n").string();
    Terminal& t = run_corva({script});
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "First"); }));
    t.press(Key::Down);
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Second"); }));
    t.press(Key::Escape);
    ASSERT_TRUE(t.wait_for_text("Exit Menu?"));
    t.press(Key::Down);
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_until([&] { return !t.contains("Exit Menu?") && highlighted(t, "Second"); }));
    EXPECT_TRUE(t.running());
}

TEST_P(CorvaTest, RebootAsksTheServiceManager) {
    const std::string script =
        box.write("menu.mnu", "#notime\n%Main\nRestart\n #reboot\n echo never > after.txt\n").string();
    Terminal& t = run_corva({script});
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Restart"); }));
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(box.systemctl_calls(), std::vector<std::string>{"reboot"});
    EXPECT_FALSE(box.exists("after.txt"));
    EXPECT_TRUE(box.leftovers().empty());
}

TEST_P(CorvaTest, RebootFromTheProgramAloneEndsWithItsOwnCode) {
    // Started without corva, the program never restarts anything itself.
    const std::string script = box.write("menu.mnu", "#notime\n%Main\nRestart\n #reboot\n").string();
    Terminal& t = run_program({script});
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Restart"); }));
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_code(), 3);
    EXPECT_TRUE(box.systemctl_calls().empty());
    EXPECT_TRUE(clean_terminal(t));
}

TEST_P(CorvaTest, CommandsUseTheTerminalAndCtrlCStopsOnlyTheCommand) {
    // Waits until interrupted, saying so first; the trap is set before it speaks.
    box.add_command("wait-for-interrupt",
                    "#!/bin/sh\n"
                    "trap 'echo interrupted > interrupted.txt; exit 130' INT\n"
                    "echo waiting-now\n"
                    "while :; do sleep 1; done\n");
    const std::string script = box.write("menu.mnu",
                                         "#notime\n"
                                         "%Main,2,4\n"
                                         "Read a line\n"
                                         " echo reading-now\n"
                                         " read answer\n"
                                         " printf '%s\\n' \"$answer\" > typed.txt\n"
                                         "Wait\n"
                                         " wait-for-interrupt\n")
                                   .string();
    Terminal& t = run_corva({script});
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Read a line"); }));

    // A command reads what is typed on the terminal, which echoes it as usual.
    size_t before = t.transcript().size();
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_for_output("reading-now", before));
    t.type("hello there\r");
    ASSERT_TRUE(t.wait_until([&] { return box.read("typed.txt") == "hello there\n"; }));
    // The echo may still be on its way from the terminal when the file is there.
    EXPECT_TRUE(t.wait_for_output("hello there", before));
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Read a line"); }));

    // Ctrl-C during a command ends the command; corva carries on and the menu comes back.
    t.press(Key::Down);
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Wait"); }));
    before = t.transcript().size();
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_for_output("waiting-now", before));
    t.type("\x03");
    ASSERT_TRUE(t.wait_until([&] { return box.read("interrupted.txt") == "interrupted\n"; }));
    ASSERT_TRUE(t.wait_until([&] { return highlighted(t, "Wait"); }));
    EXPECT_TRUE(t.running());
}

E2E_FOR_BOTH_BUILDS(CorvaTest);

}  // namespace
}  // namespace e2e
