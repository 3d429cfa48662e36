// How long the event wait sleeps: until just past the next minute boundary of the wall clock
// while the clock or the timer can change the screen, for input alone otherwise; the clock
// after the wall clock is stepped; the saver's sleep.
#include <gtest/gtest.h>

#include "support/prompts_fixture.h"

namespace {

using corvalis_test::PromptsFixture;
using corvalis_test::RecordingHost;
using corvalis_test::shows;
using interaction::minute_margin_ms;

class ClockWait : public PromptsFixture {
protected:
    void SetUp() override {
        PromptsFixture::SetUp();
        open_option({"echo"});
    }
    void at(uint8_t hour, uint8_t minute, uint8_t second, uint16_t millisecond = 0) {
        set_time(host, hour, minute);
        host.time.second = second;
        host.time.millisecond = millisecond;
    }
    // The timeout every wait asked the host for, until the steps ran out.
    std::vector<int> waits() {
        host.wait_timeouts.clear();
        EXPECT_THROW(interaction::wait_event(), platform::InputExhausted);
        return host.wait_timeouts;
    }
};

struct WaitCase {
    bool clock;
    uint8_t timer_reload;
    uint8_t timer_countdown;
    uint8_t second;
    uint16_t millisecond;
    int timeout;
    const char* what;
};

TEST_F(ClockWait, SleepsUntilJustPastTheNextMinuteOrForInputAlone) {
    const int m = minute_margin_ms;
    const WaitCase cases[] = {
        {true, 0, 0, 0, 0, 60000 + m, "clock, on the minute"},
        {true, 0, 0, 30, 250, 29750 + m, "clock, half way"},
        {true, 0, 0, 59, 999, 1 + m, "clock, a millisecond before the minute"},
        {true, 0, 0, 60, 500, 500 + m, "clock, in a leap second"},
        {false, 3, 3, 10, 0, 50000 + m, "notime, a timer counting"},
        {false, 3, 0, 10, 0, 50000 + m, "notime, a timer run out: the saver screen each minute"},
        {false, 0, 0, 10, 0, -1, "notime and no timer: input alone"},
    };
    for (const WaitCase& c : cases) {
        auto& s = script::settings;
        s.show_clock = c.clock;
        s.timer_reload = c.timer_reload;
        s.timer_countdown = c.timer_countdown;
        at(10, 0, c.second, c.millisecond);
        EXPECT_EQ(waits(), std::vector<int>{c.timeout}) << c.what;
    }
}

// Each wait is measured from the wall clock as it is then: a clock set back or forward (or a
// suspend) is on the screen at the next wake, never more than a minute later.
TEST_F(ClockWait, AClockStepIsShownAtTheNextWake) {
    const int m = minute_margin_ms;
    at(10, 0, 30);
    host.then([this](RecordingHost&) { at(9, 55, 10); });  // set back five minutes
    host.then([this](RecordingHost&) { at(10, 7, 45); });  // forward, or after a suspend
    host.then([this](RecordingHost& h) {
        at(10, 7, 50);
        h.press(0x52);  // Ins: wakes the wait, changes nothing
    });
    EXPECT_EQ(waits(), (std::vector<int>{30000 + m, 50000 + m, 15000 + m, 10000 + m}));
    ASSERT_EQ(host.frames.size(), 4u);
    EXPECT_TRUE(shows(host.frames[0], "Tuesday, March 5, 10:00 am"));
    EXPECT_TRUE(shows(host.frames[1], "Tuesday, March 5, 9:55 am"));
    EXPECT_TRUE(shows(host.frames[2], "Tuesday, March 5, 10:07 am"));
    EXPECT_TRUE(shows(host.frames[3], "Tuesday, March 5, 10:07 am"));
}

// A step counts as one minute change for the timer, as any minute change does.
TEST_F(ClockWait, TheTimerCountsAStepAsOneMinuteChange) {
    auto& s = script::settings;
    s.timer_countdown = s.timer_reload = 3;  // two minutes
    at(10, 0, 30);
    host.then([this](RecordingHost&) { at(10, 9, 0); });
    // No JUMP ended the wait: it ran on until the input was used up.
    EXPECT_THROW(interaction::wait_event(), platform::InputExhausted);
    EXPECT_EQ(s.timer_countdown, 1);
}

// The saver sleeps as the menus do: to just past each minute boundary, however it is woken.
TEST_F(ClockWait, TheSaverSleepsToTheMinute) {
    const int m = minute_margin_ms;
    auto& s = script::settings;
    s.timer_reload = 2;
    s.timer_countdown = 0;
    at(10, 0, 30);
    host.then([](RecordingHost& h) { pass_time(h, uint64_t(h.wait_timeouts.back())); });
    host.then([](RecordingHost& h) {
        pass_time(h, 20000);
        h.resize(100, 30);  // wakes it mid-minute: it sleeps to the same boundary again
    });
    host.then([](RecordingHost& h) { h.type(" "); });
    host.wait_timeouts.clear();
    interaction::run_saver();
    EXPECT_EQ(host.wait_timeouts, (std::vector<int>{30000 + m, 60000, 40000}));
}

}  // namespace
