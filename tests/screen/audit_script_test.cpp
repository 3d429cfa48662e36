// What the system log is told, in whole scripts run through the main loop: one line for
// every run of an option naming how it ended, a refused password's line for the
// authentication log, nothing typed in any line; and the box of a refused password, which
// stays two seconds by the clock the test moves while the keys typed meanwhile are dropped.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "commands/audit.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "screen/windows.h"
#include "script/reader.h"
#include "support/interaction_fixture.h"
#include "support/log_socket.h"

namespace {

using namespace interaction_support;
using platform::LogLine;

// Drives small menu scripts through the main loop and checks what reaches host.logged. The first
// test replays this script once per table row: it resets the shared host, queues the keys that
// choose an option, lets run() perform one queued step per wait, then compares the single logged
// line with the row. The other two tests load scripts of their own, one to follow a refused
// password's box against host.clock_ms, one to put control bytes into titles. The numbers beside
// the options are the Down presses that reach them, so moving an option means renumbering the
// table.
const char* const script_text =
    "#timer 1\n"
    " #exit\n"
    "#f2=Help\n"
    " #display\n"
    " \"Help text\"\n"
    "%Main\n"
    "Hand off\n"       // 0
    " echo handed\n"
    "Show a box\n"     // 1
    " #display\n"
    " \"Hello\"\n"
    "Guarded\n"        // 2
    " #password Canary-Pass-9\n"
    " echo guarded\n"
    "Log out\n"        // 3
    " #logout\n"
    "Tools\n"          // 4
    " %Sub\n"
    "Ask\n"            // 5
    " #ask NAME,Name:\n"
    " echo %NAME%\n"
    "Leave\n"          // 6
    " #exit\n"
    "Restart\n"        // 7
    " #reboot\n"
    "Log in again\n"   // 8
    " #logout\n"
    " login-again\n"
    "%Sub\n"
    "Alpha\n"
    " echo alpha\n";

struct Expected {
    // ACTION or REFUSAL; the refused password is the one row in the table that expects REFUSAL.
    LogLine kind;
    // These pairs must be present, but the line may hold others: a row that omits "menu" does not
    // check it. The exceptions are key, password and logout, whose absence here means they must be
    // absent from the line too.
    std::map<std::string, std::string> pairs;  // besides user, tty and script
};

struct ActionCase {
    const char* what;
    int line;                      // the option chosen with Enter; -1: the steps do it all
    std::vector<std::string> keys;  // typed at each wait, in order (a '\x01' moves the minute)
    bool ends;
    // Compared only when ends is true; rows that stay in the menu carry a 0 that is never looked
    // at.
    int code;
    Expected line_written;
};

class AuditScript : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        // The value the script= pair must report. The table test sets it again after
        // reset_everything.
        commands::audit.script = "/etc/corvalis/menu.mnu";
    }
};

// All rows share one fixture object, so the loop rebuilds the state itself. Two rows show how
// steps are spent: the refused password types the wrong word, lets 2000 ms pass, then dismisses
// the box with Enter; the timer row moves the minute once, which is enough for "#timer 1" to reach
// its " #exit" and code 1.
TEST_F(AuditScript, EveryRunOfAnOptionIsOneLineSayingHowItEnded) {
    const ActionCase cases[] = {
        {"hand-off", 0, {}, true, 0,
         {LogLine::ACTION, {{"menu", "Main"}, {"option", "Hand off"}, {"action", "handoff"}}}},
        {"built-in commands only", 1, {"\r"}, false, 0,
         {LogLine::ACTION, {{"option", "Show a box"}, {"action", "builtin"}}}},
        {"refused password", 2, {"Wrong-Canary-1\r", "", "\r"}, false, 0,
         {LogLine::REFUSAL, {{"option", "Guarded"}, {"action", "password-refused"}}}},
        {"accepted password", 2, {"canary-pass-9\r"}, true, 0,
         {LogLine::ACTION, {{"option", "Guarded"}, {"action", "handoff"}, {"password", "accepted"}}}},
        {"logout", 3, {}, false, 0, {LogLine::ACTION, {{"option", "Log out"}, {"action", "logout"}}}},
        {"a sub-menu", 4, {}, false, 0, {LogLine::ACTION, {{"option", "Tools"}, {"action", "menu"}}}},
        {"a prompt left with Escape", 5, {"Canary-Answer-7\x1b"}, false, 0,
         {LogLine::ACTION, {{"option", "Ask"}, {"action", "cancelled"}}}},
        {"a typed answer handed off", 5, {"Canary-Answer-7\r"}, true, 0,
         {LogLine::ACTION, {{"option", "Ask"}, {"action", "handoff"}}}},
        {"#exit", 6, {}, true, 1, {LogLine::ACTION, {{"option", "Leave"}, {"action", "exit"}}}},
        {"#reboot", 7, {}, true, 3, {LogLine::ACTION, {{"option", "Restart"}, {"action", "reboot"}}}},
        {"a logout, then a hand-off", 8, {}, true, 0,
         {LogLine::ACTION, {{"option", "Log in again"}, {"action", "handoff"}, {"logout", "yes"}}}},
        {"Exit Menu? answered Yes", -1, {"\x1b", "\r"}, true, 1,
         {LogLine::ACTION, {{"menu", "Main"}, {"option", ""}, {"action", "exit"}}}},
        {"the timer's exit", -1, {"\x01"}, true, 1,
         {LogLine::ACTION, {{"option", ""}, {"key", "timer"}, {"action", "exit"}}}},
        {"a function key", -1, {"\x02", "\r"}, false, 0,
         {LogLine::ACTION, {{"option", "Help"}, {"key", "F2"}, {"action", "builtin"}}}},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.what);
        reset_everything(host);
        set_t(dir.file("menu.BAT"));
        commands::audit.script = "/etc/corvalis/menu.mnu";
        // A line left from the previous row would break the count of exactly one below, and a
        // leftover key would act in the next menu.
        host.logged.clear();
        host.keys.clear();
        load(script_text);
        if (c.line >= 0) {
            // Zero presses leave the highlight on "Hand off"; five reach "Ask". Enter (13) then
            // chooses it. These keys are queued before run(), so they use up none of the steps.
            for (int i = 0; i < c.line; ++i) host.press(platform::scan::down);
            host.key(13);
        }
        std::vector<Fixture::Step> steps;
        // The steps are stored now and executed inside run(), hence the copy of k in the capture.
        for (const std::string& k : c.keys)
            steps.push_back([this, k] {
                if (k == "\x01") host.time.minute = uint8_t(host.time.minute + 1);
                else if (k == "\x02") host.press(platform::scan::f(2));
                else if (k.empty()) host.clock_ms += 2000;  // the refused password's box
                else host.type(k);
            });
        EXPECT_EQ(run(steps), c.ends);
        if (c.ends) {
            EXPECT_EQ(code, c.code);
        }
        // An ASSERT, because front() on an empty vector is undefined. It leaves the whole test, so
        // the rows after a failing one are not run.
        ASSERT_EQ(host.logged.size(), 1u);
        const auto& logged = host.logged.front();
        EXPECT_EQ(logged.kind, c.line_written.kind);
        auto pairs = support::parse_pairs(logged.line);
        EXPECT_EQ(pairs["user"], platform::account_name());
        EXPECT_EQ(pairs["tty"], "/dev/pts/7");
        EXPECT_EQ(pairs["script"], "/etc/corvalis/menu.mnu");
        for (const auto& [key, value] : c.line_written.pairs) EXPECT_EQ(pairs[key], value) << key;
        // Both spellings are needed: the script holds Canary-Pass-9 while the accepted row types
        // canary-pass-9, which also shows that letter case does not matter for a password. "echo"
        // stands for the option's commands, which must stay out of the line as well.
        for (const char* never : {"Canary", "canary", "echo"})
            EXPECT_EQ(logged.line.find(never), std::string::npos) << logged.line;
        if (!c.line_written.pairs.count("key")) {
            EXPECT_EQ(logged.line.find("key="), std::string::npos);
        }
        // The equals sign matters: a refusal contains "password-refused" as its action, and a
        // search for the bare word would reject it.
        for (const char* optional : {"password", "logout"})
            if (!c.line_written.pairs.count(optional)) {
                EXPECT_EQ(logged.line.find(std::string(optional) + "="), std::string::npos);
            }
    }
}

// The clock starts at 0 and the hold ends at 2000. The steps look at it at 0, at 1999 and at 2000,
// then once more after the box has closed.
TEST_F(AuditScript, ARefusedPasswordsBoxStaysTwoSecondsAndDropsTheKeysTypedMeanwhile) {
    load("%Main\nGuarded\n #password right\n echo ran\nOther\n echo other\n");
    host.key(13);
    const char* refused = "This password is not authorized.";
    const char* press = "Press any key to continue.";
    EXPECT_FALSE(run({[&] { host.type("wrong\r"); },
                      [&] {
                          // The hold sleeps for all of its time at once: no one-second poll.
                          EXPECT_EQ(host.wait_timeouts.back(), 2000);
                          EXPECT_TRUE(screen_has(refused));
                          EXPECT_FALSE(screen_has(press));
                          ASSERT_EQ(host.logged.size(), 1u);  // written before the wait
                          EXPECT_EQ(host.logged[0].kind, LogLine::REFUSAL);
                          // Typed at once: dismiss, move down, choose. All dropped.
                          host.clock_ms = 1999;
                          host.key(13);
                          host.press(platform::scan::down);
                          host.key(13);
                          // The pointer press has to be dropped along with the keys.
                          host.mouse(30, 12, 1);
                      },
                      [&] {
                          // 2000 - 1999 leaves 1 ms: the wait is worked out from the fixed end of
                          // the hold, so input arriving meanwhile does not start the two seconds
                          // again.
                          EXPECT_EQ(host.wait_timeouts.back(), 1);
                          EXPECT_TRUE(screen_has(refused));
                          EXPECT_FALSE(screen_has(press));
                          host.clock_ms = 2000;
                      },
                      [&] {
                          // Now the box waits for a key as any error box does.
                          EXPECT_TRUE(screen_has(refused));
                          EXPECT_TRUE(screen_has(press));
                          host.key(13);
                      },
                      [&] {
                          EXPECT_FALSE(screen_has(refused));
                          ASSERT_NE(screen::top_level()->item, nullptr);
                          // The highlight has not moved to "Other", which proves the Down typed
                          // during the hold was lost.
                          EXPECT_EQ(std::string_view(screen::top_level()->item->text), "Guarded");
                      }}));
    // Neither "echo ran" nor "echo other" was handed off, and closing the box logged nothing more.
    EXPECT_FALSE(dir.exists("menu.BAT"));
    EXPECT_EQ(host.logged.size(), 1u);
}

// Puts a line feed in the script name, escape bytes in both titles and a bell in the option. Each
// must come out as a backslash, an x and two lower-case hex digits, so that 0x0a becomes the four
// characters \x0a and the record stays one line.
TEST_F(AuditScript, TitlesAndNamesCannotForgeASecondLine) {
    commands::audit.script = "/tmp/evil\nmenu.mnu";
    load("%Main\x1b[2J\nOne\x1b[7m\x07 more\n #display\n \"Hi\"\n");
    host.key(13);
    EXPECT_FALSE(run({[&] { host.key(13); }}));
    ASSERT_EQ(host.logged.size(), 1u);
    const std::string& line = host.logged[0].line;
    // The cast keeps bytes from 0x80 up from turning negative where char is signed, which would
    // make them look like control bytes.
    for (char b : line) EXPECT_FALSE(uint8_t(b) < 0x20 || b == 0x7f) << line;
    auto pairs = support::parse_pairs(line);
    EXPECT_EQ(pairs["menu"], "Main\\x1b[2J");
    EXPECT_EQ(pairs["option"], "One\\x1b[7m\\x07 more");
    EXPECT_EQ(pairs["script"], "/tmp/evil\\x0amenu.mnu");
}

}  // namespace
