// A headless screen with every program-wide record reset, for the clock, saver, prompt and
// disk tests; and small readers of the grid (a row as text, a cell's attribute).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/handoff.h"
#include "app/main_loop.h"
#include "commands/audit.h"
#include "commands/runner.h"
#include "interaction/clock.h"
#include "interaction/events.h"
#include "platform/headless.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/environment.h"
#include "script/messages.h"
#include "script/records.h"
#include "script/settings.h"
#include "support/cells.h"
#include "script/substitution.h"

namespace corvalis_test {

// The rows of a grid as text, a byte a cell (code page 437).
inline std::vector<std::string> grid_rows(const platform::Grid& grid) {
    std::vector<std::string> rows;
    for (uint8_t r = 0; r <= grid.last_row; ++r) {
        std::string row;
        for (uint8_t c = 0; c < grid.columns; ++c) append_cp437(row, grid.at(c, r));
        rows.push_back(row);
    }
    return rows;
}

inline bool shows(const std::vector<std::string>& rows, const std::string& text) {
    for (const auto& row : rows)
        if (row.find(text) != std::string::npos) return true;
    return false;
}

// The headless host that also keeps every frame it was given and, each time the program
// waits with nothing queued, plays the next step of a list (typing keys, moving the clock).
struct RecordingHost : platform::Headless {
    std::vector<std::vector<std::string>> frames;
    std::vector<platform::CursorState> cursors;
    std::deque<std::function<void(RecordingHost&)>> steps;
    int idle_calls = 0;

    RecordingHost() {
        on_idle = [](platform::Headless& h) {
            auto& self = static_cast<RecordingHost&>(h);
            ++self.idle_calls;
            if (self.steps.empty()) throw platform::InputExhausted{};
            auto step = std::move(self.steps.front());
            self.steps.pop_front();
            step(self);
        };
    }
    void present(const platform::Grid& grid, const platform::CursorState& cursor) override {
        Headless::present(grid, cursor);
        frames.push_back(grid_rows(grid));
        cursors.push_back(cursor);
    }
    // The next idle wait types these characters.
    void then_type(std::string chars) {
        steps.push_back([chars](RecordingHost& h) { h.type(chars); });
    }
    void then_press(uint8_t scan) {
        steps.push_back([scan](RecordingHost& h) { h.press(scan); });
    }
    void then(std::function<void(RecordingHost&)> step) { steps.push_back(std::move(step)); }
    // The frame shown at the last wait.
    const std::vector<std::string>& last_frame() const { return frames.back(); }
    bool ever_showed(const std::string& text) const {
        for (const auto& f : frames)
            if (shows(f, text)) return true;
        return false;
    }
};

class PromptsFixture : public ::testing::Test {
protected:
    RecordingHost host;
    commands::RunContext run;  // the option open_option opened, at its first line
    interaction::Outcome ended;  // how the command under test ended

    // The state it left for the runner: IDLE when it waited for nothing.
    uint16_t ended_state() const { return ended ? ended->state : uint16_t(interaction::IDLE); }
    uint8_t ended_arg() const { return ended ? ended->arg : uint8_t(0); }

    void SetUp() override {
        platform::set_host(&host);
        app::reset_state();
        screen::init_video("");
    }
    void TearDown() override {
        app::reset_state();
        platform::set_host(nullptr);
    }

    // The characters of a screen row, a byte a cell (code page 437).
    static std::string row_text(uint8_t row) {
        std::string out;
        for (uint8_t c = 0; c < screen::video.screen_columns; ++c)
            append_cp437(out, screen::video.grid.at(c, row));
        return out;
    }
    static std::string cells(uint8_t column, uint8_t row, size_t count) {
        return row_text(row).substr(column, count);
    }
    static uint8_t attr(uint8_t column, uint8_t row) {
        return screen::video.grid.at(column, row).attr;
    }
    // A first menu titled Main with one option whose command lines are `lines`, opened and
    // drawn as the program shows it; the option is current, and `run` runs its first line.
    script::MenuItem* open_option(const std::vector<std::string>& lines, uint8_t palette = 0) {
        auto& r = script::records;
        script::Menu* menu = r.new_menu();
        menu->title = script::records.keep_text("Main");
        menu->title_length = 4;
        menu->palette = palette;
        script::MenuItem* item = r.new_item();
        item->text = script::records.keep_text("Run it");
        item->text_length = 6;
        item->number = 1;
        script::Link<script::CommandLine>* link = &item->commands;
        for (const auto& text : lines) {
            script::CommandLine* c = r.new_command();
            c->text = script::records.keep_text(text);
            *link = c;
            link = &c->next;
        }
        menu->first_item = item;
        menu->item_count = 1;
        r.first_menu = menu;
        if (screen::open_menu_window(menu, script::settings.quickselect) ==
            screen::Refusal::OPENED) {
            screen::draw_menu_window(nullptr);
            screen::move_highlight(item);
        }
        run = commands::RunContext{item, item->commands, lines.empty() ? "" : lines.front()};
        return item;
    }
    // A function key slot with a command, so that the key gives JUMP.
    static void define_function_key(uint8_t n) {
        script::MenuItem* k = script::records.new_item();
        k->text = script::records.keep_text("Key");
        k->text_length = 3;
        k->commands = script::records.new_command();
        k->commands->text = script::records.keep_text("echo key");
        script::records.key_table[n] = k;
    }

    static void set_time(platform::Headless& h, uint8_t hour, uint8_t minute,
                         uint8_t weekday = 2, uint8_t day = 5, uint8_t month = 3) {
        h.time = platform::LocalTime{hour, minute, weekday, day, month};
    }
    // Both clocks move on by `ms`, as in a sleep of that long (the day stays the same).
    static void pass_time(platform::Headless& h, uint64_t ms) {
        h.clock_ms += ms;
        platform::LocalTime& t = h.time;
        const uint64_t into_day = ((t.hour * 60u + t.minute) * 60u + t.second) * 1000u +
                                  t.millisecond + ms;
        t.millisecond = uint16_t(into_day % 1000);
        t.second = uint8_t(into_day / 1000 % 60);
        t.minute = uint8_t(into_day / 60000 % 60);
        t.hour = uint8_t(into_day / 3600000 % 24);
    }
};

}  // namespace corvalis_test
