// The idle timer through the event wait, and the screen saver: its black screen, the key or
// pointer change that ends it, and the menus rebuilt after it.
#include <gtest/gtest.h>

#include <set>

#include "interaction/boxes.h"
#include "platform/keys.h"
#include "screen/background.h"
#include "support/prompts_fixture.h"

namespace {

namespace scan = platform::scan;

using corvalis_test::PromptsFixture;
using corvalis_test::shows;

// Plays the idle timer and the screen saver against a host whose waits run queued steps, so no
// real time passes. A step moves the minute, queues input or records the grid, and the code under
// test returns to the next wait until something ends it. The countdown in script::settings, the
// window levels and interaction::clock are shared state: tests prepare them before waiting and
// inspect them afterwards. The saver tests build on the timer fixture, open a sub-menu over the
// first menu, mark the timer as run out, and then check what the saver shows and which menus come
// back.
class IdleTimer : public PromptsFixture {
protected:
    void SetUp() override {
        PromptsFixture::SetUp();
        set_time(host, 10, 0);
    }
    // Each wait with nothing queued moves the clock on by a minute.
    void advance_minute() {
        // Wraps from 59 to 0 and leaves the hour alone; the timer counts changes of the minute,
        // not elapsed time.
        host.time.minute = uint8_t((host.time.minute + 1) % 60);
        ++minute_changes;
    }
    int minute_changes = 0;
};

// A one-minute timer is stored as 2. The forced first update counts it down to 1, and the key then
// starts the wait anew. Since an action can fall anywhere within a minute, one or two changes may
// pass before the jump to slot 0.
TEST_F(IdleTimer, OneMinuteTimerFiresAfterOneToTwoMinuteChanges) {
    auto& s = script::settings;
    s.timer_countdown = s.timer_reload = 2;
    open_option({"echo"});
    interaction::update_clock();  // the header's forced first update
    host.type("x");               // the last action, within minute 0
    // More steps than the timer can need, so a late jump fails the bound below rather than running
    // out of steps.
    for (int i = 0; i < 5; ++i)
        host.then([this](corvalis_test::RecordingHost&) { advance_minute(); });
    EXPECT_EQ(interaction::wait_event().state, interaction::KEY);  // the key
    EXPECT_EQ(interaction::wait_event(), interaction::jump(0));
    EXPECT_GE(minute_changes, 1);
    EXPECT_LE(minute_changes, 2);
}

TEST_F(IdleTimer, DoesNotFireWhileKeysArrive) {
    auto& s = script::settings;
    s.timer_countdown = s.timer_reload = 2;
    open_option({"echo"});
    interaction::update_clock();  // the header's forced first update
    host.press(scan::insert);             // the last action, within minute 0
    for (int i = 0; i < 10; ++i) {
        // The minute moves before the key arrives, so the countdown drops and is then reloaded,
        // ten times over. Without the reload the timer would fire within the first two steps. As
        // Ins returns no event, one wait_event call spans the whole sequence.
        host.then([this](corvalis_test::RecordingHost& h) {
            advance_minute();
            h.press(scan::insert);  // Ins: no state, but an action
        });
    }
    host.then([this](corvalis_test::RecordingHost&) { advance_minute(); });
    host.then([this](corvalis_test::RecordingHost&) { advance_minute(); });
    host.then([this](corvalis_test::RecordingHost&) { advance_minute(); });
    EXPECT_EQ(interaction::wait_event().state, interaction::JUMP);
    // Ten changes came with keys; the eleventh or twelfth, without one, fires the timer.
    EXPECT_GE(minute_changes, 11);
    EXPECT_LE(minute_changes, 12);
}

class Saver : public IdleTimer {
protected:
    script::Menu* second = nullptr;

    // The first menu with a sub-menu open above it, both as the program shows them.
    void open_two_menus() {
        open_option({"%Tools"});
        // The first menu must be on the grid before the sub-menu opens, because the cells saved
        // beneath the sub-menu are taken from it.
        screen::draw_menu_window(screen::top_level()->item);
        second = script::records.new_menu();
        second->title = script::records.keep_text("Tools");
        // Lengths are stored beside the text and must be kept equal to it: 5 for Tools and Alpha,
        // 4 for Beta.
        second->title_length = 5;
        second->column = 40;
        second->row = 8;
        script::MenuItem* a = script::records.new_item();
        a->text = script::records.keep_text("Alpha");
        a->text_length = 5;
        a->number = 1;
        a->commands = script::records.new_command();
        a->commands->text = script::records.keep_text("echo alpha");
        script::MenuItem* b = script::records.new_item();
        b->text = script::records.keep_text("Beta");
        b->text_length = 4;
        b->number = 2;
        b->commands = script::records.new_command();
        b->commands->text = script::records.keep_text("echo beta");
        // Items are linked both ways, and item_count has to agree with the chain.
        a->next = b;
        b->previous = a;
        second->first_item = a;
        second->item_count = 2;
        script::records.first_menu->next = second;
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_TRUE(interaction::open_menu(second, script::settings.quickselect).opened);
        screen::draw_menu_window(nullptr);
        // Beta rather than the first item, so that a restored highlight can be told from a freshly
        // opened menu.
        screen::move_highlight(b);
    }
    void run_out() {
        auto& s = script::settings;
        s.timer_reload = 2;
        // Zero with a non-zero reload means a timer that has run out; a zero reload would mean no
        // timer.
        s.timer_countdown = 0;
    }
};

TEST_F(Saver, BlackScreenWithTheMessageUntilAKey) {
    open_two_menus();
    run_out();
    script::settings.saver_message = "Touch a key";
    std::vector<std::string> during;
    host.then([&](corvalis_test::RecordingHost& h) {
        // The grid has to be copied during the wait, because the menus are drawn over it once the
        // key ends the saver.
        during = corvalis_test::grid_rows(screen::video.grid);
        h.type("\r");
    });
    // The timer's slot is empty: running it runs the saver.
    ended = commands::run_option(nullptr);
    int text_rows = 0;
    for (const auto& row : during) {
        if (row.find("Touch a key") != std::string::npos) ++text_rows;
        else EXPECT_EQ(row, std::string(80, ' '));
    }
    EXPECT_EQ(text_rows, 1);
    // Enter ended the saver and did nothing else.
    EXPECT_EQ(ended_state(), interaction::IDLE);
    // Leaving the saver reloads the countdown, so it does not start again at once.
    EXPECT_EQ(script::settings.timer_countdown, 2);
    // The Enter was consumed; left in the queue it would choose the highlighted option.
    EXPECT_TRUE(host.keys.empty());
}

TEST_F(Saver, SameMenusOpenAfterwards) {
    open_two_menus();
    const auto before = corvalis_test::grid_rows(screen::video.grid);
    // grid_rows returns text without colours, so a cell inside the sub-menu is kept to compare its
    // attribute as well.
    const uint8_t attr_before_bar = attr(41, 12);
    run_out();
    host.then_type("x");
    interaction::run_saver();
    EXPECT_EQ(screen::windows.level, 1);
    EXPECT_EQ(screen::top_level()->menu, second);
    EXPECT_EQ(screen::top_level()->item->text, "Beta");
    const auto after = corvalis_test::grid_rows(screen::video.grid);
    // The sub-menu over the first menu as before, its highlight on Beta; of the first menu,
    // what the sub-menu leaves uncovered.
    for (int r = 8; r <= 13; ++r)
        EXPECT_EQ(after[size_t(r)].substr(40, 9), before[size_t(r)].substr(40, 9)) << r;
    EXPECT_EQ(attr(41, 12), attr_before_bar);
    EXPECT_TRUE(shows(after, "  Ma"));
    EXPECT_TRUE(shows(after, " Run"));
    // 61 is no real minute, so the next update_clock sees a change and redraws the clock.
    EXPECT_EQ(interaction::clock.last_minute, 61);
    // The sub-menu's saved cells hold the first menu beneath.
    EXPECT_FALSE(screen::windows.levels[1].saved_cells.empty());
}

TEST_F(Saver, NoreturnGoesBackToTheFirstMenu) {
    open_two_menus();
    run_out();
    // With this off the saver closes the sub-menu: level falls to 0 and the cells saved for level
    // 1 are released.
    script::settings.resume_position = false;
    host.then_type("x");
    interaction::run_saver();
    EXPECT_EQ(screen::windows.level, 0);
    EXPECT_EQ(screen::top_level()->menu, script::records.first_menu);
    EXPECT_TRUE(screen::windows.levels[1].saved_cells.empty());
    EXPECT_FALSE(shows(corvalis_test::grid_rows(screen::video.grid), "Alpha"));
}

TEST_F(Saver, PointerMovementEndsIt) {
    open_two_menus();
    run_out();
    // No key is queued here; the pointer's change of position has to be enough.
    host.then([](corvalis_test::RecordingHost& h) { h.mouse(12, 12); });
    ended = commands::run_option(nullptr);
    EXPECT_EQ(ended_state(), interaction::IDLE);
    EXPECT_EQ(screen::windows.level, 1);
}

// The saver's loop as first designed: a pass at its start and one each second after it; the
// pass that first sees a new minute (the first one, too) places the text by the passes made
// before it, and every pass counts itself, the one that reads the key as well.
struct OneSecondPasses {
    std::vector<uint16_t> placed;  // the count each minute's text was placed by
    uint16_t ticks;                // the count afterwards
};
OneSecondPasses one_second_passes(uint16_t ticks, uint64_t start_into_minute_ms,
                                  uint64_t key_after_ms) {
    OneSecondPasses passes{{}, ticks};
    uint64_t minute_seen = UINT64_MAX;
    for (uint64_t at = 0; at < key_after_ms; at += 1000) {
        const uint64_t minute = (start_into_minute_ms + at) / 60000;
        if (minute != minute_seen) passes.placed.push_back(passes.ticks);
        minute_seen = minute;
        ++passes.ticks;
    }
    ++passes.ticks;  // the pass that reads the key
    return passes;
}

// The saver sleeps from minute to minute, yet its text lands each minute where one pass a
// second would have put it, and the count goes on from there (it is never reset).
TEST_F(Saver, SleepsToTheMinuteAndPlacesTheTextAsPassesOnceASecondWould) {
    struct Case {
        uint8_t second;
        uint16_t millisecond;
        uint16_t ticks_before;  // left by earlier savers
        int minutes;            // minute changes slept through before the key
        uint64_t key_into_minute_ms;
    };
    const Case cases[] = {
        {30, 250, 7, 4, 12345},   // mid-minute, a key well into the last minute
        {0, 0, 0, 2, 50},         // on the minute; the key at a wake
        {59, 999, 65530, 3, 1},   // a millisecond before the minute; the count wraps
        {12, 600, 300, 0, 40000}, // a key within the saver's first minute
    };
    const size_t width = 80 - 9;  // "wandering" on 80 columns
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.second));
        app::reset_state();
        screen::init_video("");
        set_time(host, 10, 0);
        host.time.second = c.second;
        host.time.millisecond = c.millisecond;
        host.clock_ms = 5000;
        host.wait_timeouts.clear();
        host.idle_calls = 0;
        open_two_menus();
        run_out();
        script::settings.saver_message = "wandering";
        interaction::clock.saver_ticks = c.ticks_before;

        std::vector<std::pair<size_t, size_t>> places;
        auto record_place = [&] {
            const auto rows = corvalis_test::grid_rows(host.presented);
            for (size_t r = 0; r < rows.size(); ++r)
                if (const size_t col = rows[r].find("wandering"); col != std::string::npos)
                    places.emplace_back(r, col);
        };
        uint64_t ran = 0;
        // Each wait sleeps as long as it asked for, through the next minute boundary.
        for (int m = 0; m < c.minutes; ++m)
            host.then([&](corvalis_test::RecordingHost& h) {
                record_place();
                ran += uint64_t(h.wait_timeouts.back());
                pass_time(h, uint64_t(h.wait_timeouts.back()));
            });
        const uint64_t into_minute = uint64_t(c.second) * 1000 + c.millisecond;
        host.then([&](corvalis_test::RecordingHost& h) {
            record_place();
            // The key comes this far into the minute the last wait reached.
            const uint64_t now_into = (into_minute + ran) % 60000;
            const uint64_t wait = c.key_into_minute_ms >= now_into
                                      ? c.key_into_minute_ms - now_into
                                      : c.key_into_minute_ms + 60000 - now_into;
            ASSERT_LT(wait, uint64_t(h.wait_timeouts.back()));
            ran += wait;
            pass_time(h, wait);
            h.type(" ");
        });
        interaction::run_saver();

        const OneSecondPasses expected = one_second_passes(c.ticks_before, into_minute, ran);
        ASSERT_EQ(places.size(), expected.placed.size());
        for (size_t i = 0; i < places.size(); ++i)
            EXPECT_EQ(places[i], std::make_pair(size_t(expected.placed[i] % 24),
                                                size_t(expected.placed[i] % width)))
                << "minute " << i;
        EXPECT_EQ(interaction::clock.saver_ticks, expected.ticks);
        // One wait a minute, each to just past the next boundary.
        std::vector<int> to_minute;
        for (int m = 0; m <= c.minutes; ++m)
            to_minute.push_back(m == 0 ? int(60000 - into_minute) + interaction::minute_margin_ms
                                       : 60000);
        EXPECT_EQ(host.wait_timeouts, to_minute);
        EXPECT_EQ(host.idle_calls, c.minutes + 1);
    }
}

TEST_F(Saver, ClockRewrittenAtTheNextPoll) {
    open_two_menus();
    run_out();
    host.then_type("x");
    interaction::run_saver();
    // The minute is still 0, as before the saver, so the clock appears only because the saver
    // forced a redraw.
    interaction::update_clock();
    EXPECT_TRUE(shows(corvalis_test::grid_rows(screen::video.grid), "Tuesday, March 5, 10:00 am"));
}

TEST_F(Saver, WithoutATimerReturnsAtOnce) {
    open_two_menus();
    // No run_out here, so no timer is set: the empty slot must return without a single wait, or
    // the test would hang on an empty queue.
    ended = commands::run_option(nullptr);
    EXPECT_EQ(host.idle_calls, 0);
    EXPECT_EQ(ended_state(), interaction::IDLE);
}

}  // namespace
