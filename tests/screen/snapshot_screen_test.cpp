// The snapshot on the headless host: its picture is the screen the real start and main loop
// show after the same keys, at the same size and time; every ending stops it at the screen
// before the ending, with `t` set and nothing written there; what it cannot use (a size too
// small, an unknown account) and a script's error give no picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/handoff.h"
#include "app/main_loop.h"
#include "app/snapshot.h"
#include "platform/headless.h"
#include "platform/picture.h"
#include "screen/video.h"
#include "script/environment.h"
#include "script/reader.h"
#include "support/interaction_fixture.h"

namespace {

using app::SnapshotEnding;
using interaction_support::TempDir;

// The order of the options is what the key strings below count on: "Down Down Enter" opens
// Sub-menu, End lands on Leave and "End Up" on Restart. An option added or moved here changes
// where the cases end up.
const char* const script_text =
    "#header message=Snapshots\n"
    "#shadow\n"
    "#f2=Quit\n"
    " #exit\n"
    "%Main\n"
    "Hand off\n"
    " echo handed off\n"
    "Ask first\n"
    " #ask NAME,Your name:\n"
    " echo %NAME%\n"
    "Sub-menu\n"
    " %Second\n"
    "Restart\n"
    " #reboot\n"
    "Leave\n"
    " #exit\n"
    "%Second\n"
    "Inner\n"
    " #display\n"
    " \"Shown until a key.\"\n";

// Weekday 0 is Sunday and month 1 January, so the header reads "Sunday, January 3, 9:30 am", the
// text the first test looks for.
platform::LocalTime sunday_morning() {
    platform::LocalTime t;
    t.hour = 9;
    t.minute = 30;
    t.weekday = 0;
    t.day = 3;
    t.month = 1;
    return t;
}

class SnapshotScreen : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }
    void TearDown() override {
        app::reset_state();
        // The host pointer is global while the hosts belong to one test, so it is cleared before
        // they are destroyed.
        platform::set_host(nullptr);
    }
    // A fresh process: every record reset, `t` naming a file in the test's directory.
    void fresh() {
        app::reset_state();
        script::environment.entries = {"USER=alice", "t=" + dir.file("menu.tmp")};
        script::environment.found = true;
    }
    // Each call writes menu.mnu again, so a request made earlier would from then on read the newer
    // text. Take its snapshot before making a request with another script.
    app::SnapshotRequest request(const std::string& keys, const std::string& text = script_text) {
        dir.write("menu.mnu", text);
        app::SnapshotRequest r;
        r.script = dir.file("menu.mnu");
        r.time = sunday_morning();
        std::string why;
        // A key name that cannot be read leaves the list empty; the check on `why` then fails the
        // test, which would otherwise go on with no keys typed.
        r.keys = app::read_key_names(keys, why).value_or(std::vector<platform::Key>{});
        EXPECT_EQ(why, "");
        return r;
    }
    // The grid a start shows on the headless host after the keys: the start's own steps and
    // main loop, at the request's size and time.
    platform::Grid started(const app::SnapshotRequest& r) {
        // The state is shared by the whole process, so what a snapshot left behind is cleared
        // before the real start runs.
        fresh();
        platform::Headless start;
        start.screen_columns = r.columns;
        start.screen_rows = r.rows;
        start.time = *r.time;
        // All keys are queued before the loop begins. Once they are used up the host throws
        // InputExhausted, which is the expected way out of main_loop here; any other exception
        // leaves this helper and fails the test.
        start.keys.assign(r.keys.begin(), r.keys.end());
        // The steps below take no host argument, so the host must be set, with its size, time and
        // keys, before the first of them.
        platform::set_host(&start);
        screen::init_video(r.display_word);
        screen::init_mouse();
        app::locate_handoff_name();
        script::load_main_script(r.script.c_str());
        app::start_menus();
        try {
            app::main_loop();
        } catch (const platform::InputExhausted&) {
        }
        return start.presented;
    }
    // The snapshot of a fresh process on a fresh host.
    app::Snapshot snap(const app::SnapshotRequest& r) {
        fresh();
        // The host is a member so that it outlives this call; the next snapshot replaces it.
        host = std::make_unique<platform::Headless>();
        return app::take_snapshot(r, *host);
    }
    std::string text_of(const app::Snapshot& shot) {
        return platform::draw_picture(shot.grid, shot.cursor, platform::PictureFormat::text);
    }
    TempDir dir;
    std::unique_ptr<platform::Headless> host;
};

TEST_F(SnapshotScreen, ThePictureIsTheScreenAStartShowsAfterTheSameKeys) {
    struct Case {
        const char* keys;
        const char* word;
        uint8_t columns, rows;
        const char* shows;
    };
    // "Down Down Enter" goes from Hand off past Ask first to Sub-menu and opens it, so Inner
    // shows; a second Enter runs Inner's #display. Esc after "Ann" closes the prompt again and
    // leaves the first menu.
    const Case cases[] = {
        {"", "", 80, 25, "Hand off"},
        {"Down Down Enter", "", 80, 25, "Inner"},
        {"Down Down Enter Enter", "", 80, 25, "Shown until a key."},
        {"Down Enter \"Ann\"", "", 80, 25, "Ann"},
        {"Down Enter \"Ann\" Esc", "", 80, 25, "Ask first"},
        {"Esc", "mono", 80, 25, "Exit Menu?"},
        {"End Up", "", 132, 43, "Restart"},
        {"Down Down Enter", "", 40, 20, "Inner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        app::SnapshotRequest r = request(c.keys);
        r.display_word = c.word;
        r.columns = c.columns;
        r.rows = c.rows;
        const app::Snapshot shot = snap(r);
        // Stops the whole test, not just this case, since the comparisons below mean something
        // only for a picture taken after all the keys.
        ASSERT_EQ(shot.ending, SnapshotEnding::KEYS_USED) << shot.message;
        EXPECT_EQ(shot.message, "");
        // Equal grids alone would also pass if both were wrong in the same way, so a text that
        // must be on the screen is looked for first.
        EXPECT_NE(text_of(shot).find(c.shows), std::string::npos) << text_of(shot);
        EXPECT_NE(text_of(shot).find("Sunday, January 3, 9:30 am"), std::string::npos) << text_of(shot);
        const platform::Grid start = started(r);
        // The size is compared apart from the cells, so a failure tells a wrong size from wrong
        // contents.
        EXPECT_EQ(shot.grid.columns, start.columns);
        EXPECT_EQ(shot.grid.last_row, start.last_row);
        EXPECT_TRUE(shot.grid.cells == start.cells)
            << "snapshot:\n" << text_of(shot) << "start:\n"
            << platform::draw_picture(start, {}, platform::PictureFormat::text);
    }
}

TEST_F(SnapshotScreen, EveryEndingStopsAtTheScreenBeforeItAndWritesNothing) {
    struct Case {
        const char* keys;
        SnapshotEnding ending;
        const char* says;
        const char* shows;  // the screen before the ending
    };
    // The count in the message is of the keys left over: in "Enter Down Down" the first key
    // already ends the menu, which leaves 2. "F2 Enter" leaves 1, and the message then says "key",
    // not "keys".
    const Case cases[] = {
        {"Enter", SnapshotEnding::HANDOFF, "hands its commands to corva here", "Hand off"},
        {"Down Enter \"Ann\" Enter", SnapshotEnding::HANDOFF, "nothing was written or run", "Ask first"},
        {"Enter Down Down", SnapshotEnding::HANDOFF, "(2 keys after it not typed)", "Hand off"},
        {"End Enter", SnapshotEnding::EXIT, "the menu ends here", "Leave"},
        {"F2 Enter", SnapshotEnding::EXIT, "(1 key after it not typed)", "Leave"},
        {"Esc Enter", SnapshotEnding::EXIT, "the menu ends here", "Hand off"},
        {"End Up Enter", SnapshotEnding::REBOOT, "#reboot ends the menu here", "Restart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const app::SnapshotRequest r = request(c.keys);
        const app::Snapshot shot = snap(r);
        EXPECT_EQ(shot.ending, c.ending);
        EXPECT_NE(shot.message.find(c.says), std::string::npos) << shot.message;
        // The first line break must be the last character, so the message is exactly one line. An
        // empty message would pass this check, but not the one above it.
        EXPECT_EQ(shot.message.find('\n'), shot.message.size() - 1) << shot.message;
        EXPECT_NE(text_of(shot).find(c.shows), std::string::npos) << text_of(shot);
        EXPECT_NE(text_of(shot).find("Snapshots"), std::string::npos) << text_of(shot);
        // The directory serves all the cases, so a file written by one of them fails the later
        // ones as well.
        EXPECT_FALSE(dir.exists("menu.BAT"));
        EXPECT_FALSE(dir.exists("menu.tmp"));
    }
}

TEST_F(SnapshotScreen, WhatItCannotUseAndAScriptsErrorGiveNoPicture) {
    app::SnapshotRequest small = request("");
    // 18 columns are enough for the 14 needed, but 10 rows fall short of 13: one side too small is
    // enough to refuse the size.
    small.columns = 18;
    small.rows = 10;
    app::Snapshot shot = snap(small);
    EXPECT_EQ(shot.ending, SnapshotEnding::BAD_REQUEST);
    EXPECT_EQ(shot.message, "corvalis: --size 18x10 is too small: the first menu needs 14x13\n");

    app::SnapshotRequest unknown = request("");
    unknown.user = "no-such-user-of-corvalis";
    shot = snap(unknown);
    EXPECT_EQ(shot.ending, SnapshotEnding::BAD_REQUEST);
    EXPECT_EQ(shot.message, "corvalis: --user no-such-user-of-corvalis: no account no-such-user-of-corvalis on this host\n");

    app::SnapshotRequest missing = request("");
    // request has written menu.mnu, but the path now names a file that was never made.
    missing.script = dir.file("missing.mnu");
    shot = snap(missing);
    EXPECT_EQ(shot.ending, SnapshotEnding::FAILED);
    EXPECT_EQ(shot.message, dir.file("missing.mnu") + ": Unable to open file.\n");

    // #palette stands on the fourth line of this script, which is the 4 in the expected prefix.
    const app::SnapshotRequest broken = request("", "%Main\nOne\n echo\n#palette 300\n");
    shot = snap(broken);
    EXPECT_EQ(shot.ending, SnapshotEnding::FAILED);
    // rfind from position 0 matches only at the very start, so this checks the file name and line
    // and leaves the wording after them open.
    EXPECT_EQ(shot.message.rfind(dir.file("menu.mnu") + ":4: ", 0), 0u) << shot.message;
}

}  // namespace
