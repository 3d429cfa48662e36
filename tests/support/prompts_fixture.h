// A headless screen with every program-wide record reset, for the clock, saver, prompt and
// disk tests; and small readers of the grid (a row as text, a cell's attribute).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/handoff.h"
#include "app/messages.h"
#include "commands/runner.h"
#include "interaction/clock.h"
#include "interaction/events.h"
#include "platform/headless.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/records.h"
#include "script/settings.h"
#include "script/substitution.h"

namespace corvalis_test {

class PromptsFixture : public ::testing::Test {
protected:
    platform::Headless host;

    void SetUp() override {
        platform::set_host(&host);
        script::reset_settings();
        script::reset_script();
        script::answers.clear();
        app::reset_messages();
        interaction::reset_clock();
        interaction::reset_events();
        screen::reset_windows();
        screen::init_video("");
    }
    void TearDown() override {
        script::answers.clear();
        platform::set_host(nullptr);
    }

    // The characters of a screen row (code page 437 bytes, which are ASCII here).
    static std::string row_text(uint8_t row) {
        std::string out;
        for (uint8_t c = 0; c < screen::video.screen_columns; ++c)
            out += char(screen::video.grid.at(c, row).ch);
        return out;
    }
    static std::string cells(uint8_t column, uint8_t row, size_t count) {
        return row_text(row).substr(column, count);
    }
    static uint8_t attr(uint8_t column, uint8_t row) {
        return screen::video.grid.at(column, row).attr;
    }
    static void set_time(platform::Headless& h, uint8_t hour, uint8_t minute,
                         uint8_t weekday = 2, uint8_t day = 5, uint8_t month = 3) {
        h.time = platform::LocalTime{hour, minute, weekday, day, month};
    }
};

}  // namespace corvalis_test
