// The clock on row 1 of the header, the idle timer counted in minute changes, and the screen
// saver: its black screen with a wandering text, its loop, and the rebuild of the screen
// after it. Everything here happens at most once a minute, at the first poll after the
// minute changes; the event wait and the saver loop sleep until then.
#include "interaction/clock.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "interaction/boxes.h"
#include "interaction/events.h"
#include "interaction/rebuild.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "screen/background.h"
#include "screen/text_box.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/messages.h"
#include "script/settings.h"

namespace interaction {

using script::Message;

ClockState clock;
void reset_clock() { clock = ClockState{}; }

namespace {

// The clock text has room for this many characters; a longer replaced format is cut.
constexpr size_t clock_room = 49;
// Width of the field the clock clears, so that a shorter text wipes out a longer one.
constexpr size_t clock_field = 31;

// Whether the format continues at `pos` with the token, letters in either case.
bool token_at(std::string_view format, size_t pos, std::string_view token) {
    return format.size() - pos >= token.size() &&
           platform::same_ascii_letters(format.substr(pos, token.size()), token);
}

std::string hour_minute(unsigned hour, unsigned minute) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%u:%02u", hour, minute);
    return buffer;
}

// Milliseconds of the wall clock's minute gone by (a leap second counts as the minute's
// last).
int into_minute_ms() {
    const platform::LocalTime now = platform::host().local_time();
    return std::min<int>(now.second, 59) * 1000 + std::min<int>(now.millisecond, 999);
}

// The start of a text that fits in `cells` cells.
std::string cut(std::string text, size_t cells) {
    text.resize(platform::prefix_in_cells(text, cells));
    return text;
}

// The clock at the right end of header row 1, in the header's text attribute, with the
// blanks of its field; never over the frame in column 0 or the one in the last column.
void draw_clock_text(const std::string& text, uint8_t attr) {
    const auto& v = screen::video;
    if (v.screen_columns < 4 || v.last_row < 1) return;
    const size_t end = size_t(v.screen_columns) - 3;  // last column of the text
    const size_t room = end;                           // columns 1 … end
    const std::vector<platform::Cell> shown = screen::text_cells(text, attr, room);
    const size_t length = shown.size();
    const size_t field =
        std::min(std::max({length, clock_field, size_t(clock.clock_width)}), room);
    clock.clock_width = uint8_t(std::max(length, size_t(clock.clock_width)));
    const size_t start = end + 1 - field;
    // Beneath any window or box over the header: it shows when they close.
    for (size_t c = start; c + length <= end; ++c)
        screen::put_background_cell(uint8_t(c), 1, platform::make_cell(U' ', attr));
    size_t c = end + 1 - length;
    for (const platform::Cell& cell : shown) screen::put_background_cell(uint8_t(c++), 1, cell);
}

// The saver screen: black, and the text at the place saver_ticks gives. The text is cut so
// that it ends no further right than the column before the last one.
void draw_saver_screen(const std::string& clock_text, uint8_t attr) {
    const auto& v = screen::video;
    screen::fill_screen(U' ', 0);
    if (v.screen_columns < 2) return;
    const auto& message = script::settings.saver_message;
    const std::string shown = cut(message ? *message : clock_text, size_t(v.screen_columns) - 1);
    const auto length = uint16_t(platform::text_width(shown));
    const uint16_t ticks = clock.saver_ticks;
    const auto column = uint8_t(ticks % uint16_t(v.screen_columns - length));
    const auto row = uint8_t(v.last_row == 0 ? 0 : ticks % uint16_t(v.last_row));
    screen::put_text(column, row, shown, attr);
}

}  // namespace

std::string format_clock(uint8_t hour, uint8_t minute, uint8_t weekday, uint8_t day,
                         uint8_t month) {
    const std::string& format = script::message(Message::CLOCK_FORMAT);
    std::string text;
    size_t pos = 0;
    while (pos < format.size()) {
        if (token_at(format, pos, "day_name")) {
            text += script::message(script::day_name(weekday));
            pos += 8;
        } else if (token_at(format, pos, "day_number")) {
            text += std::to_string(day);
            pos += 10;
        } else if (token_at(format, pos, "month_name")) {
            text += script::message(script::month_name(month));
            pos += 10;
        } else if (token_at(format, pos, "month_number")) {
            text += std::to_string(month);
            pos += 12;
        } else if (token_at(format, pos, "am_pm")) {
            const bool pm = hour >= 12;
            unsigned h = pm ? hour - 12u : hour;
            if (h == 0) h = 12;
            text += hour_minute(h, minute);
            text += pm ? " pm" : " am";
            pos += 5;
        } else if (token_at(format, pos, "24_time")) {
            text += hour_minute(hour, minute);
            pos += 7;
        } else {
            text += format[pos];
            ++pos;
        }
    }
    return cut(std::move(text), clock_room);
}

Event update_clock() {
    const platform::LocalTime now = platform::host().local_time();
    if (now.minute == clock.last_minute) return {};
    clock.last_minute = now.minute;
    const std::string text = format_clock(now.hour, now.minute, now.weekday, now.day, now.month);
    const uint8_t attr = script::palette_attribute(script::settings.header_palette, 1);

    auto& s = script::settings;
    Event e;
    if (s.timer_countdown != 0) {
        --s.timer_countdown;
        if (s.timer_countdown == 0) e = jump(0);  // the timer slot
    }

    const bool saver = clock.saver_running && s.timer_countdown == 0 && s.timer_reload != 0;
    if (!saver && !s.show_clock) return e;
    screen::hide_pointer();
    if (saver)
        draw_saver_screen(text, attr);
    else
        draw_clock_text(text, attr);
    screen::show_pointer();
    return e;
}

int clock_wait_ms() {
    const auto& s = script::settings;
    if (!s.show_clock && s.timer_reload == 0) return -1;
    return 60000 - into_minute_ms() + minute_margin_ms;
}

void draw_background() {
    screen::draw_backdrop();
    screen::draw_header();
    clock.clock_width = 0;  // the header row holds no clock now
    update_clock();         // a timer that runs out here has nothing to end yet
    screen::draw_footer();
    // The labels are drawn unlit: the pointer lights one again when it moves.
    screen::footer.hot_label = 0;
    draw_display_boxes();
}

namespace {

std::string clock_text_now() {
    const platform::LocalTime now = platform::host().local_time();
    return format_clock(now.hour, now.minute, now.weekday, now.day, now.month);
}

uint8_t clock_attribute() { return script::palette_attribute(script::settings.header_palette, 1); }

}  // namespace

void redraw_background() {
    screen::draw_backdrop();
    screen::draw_header();
    clock.clock_width = 0;
    if (script::settings.show_clock) draw_clock_text(clock_text_now(), clock_attribute());
    screen::draw_footer();
    screen::footer.hot_label = 0;
    // A rebuilt screen waits for nobody: a box that does not fit is passed over.
    for (const auto* box = script::records.first_display_box; box; box = box->next)
        screen::draw_display_box(*box);
}

namespace {

// The passes a loop polling once a second from the saver's start would have made before
// `ms` milliseconds had gone by: one at the start, then one at each whole second.
uint16_t passes_before(uint64_t ms) { return uint16_t((ms + saver_step_ms - 1) / saver_step_ms); }

}  // namespace

void redraw_saver() { draw_saver_screen(clock_text_now(), clock_attribute()); }

void run_saver() {
    auto& s = script::settings;
    auto& w = screen::windows;
    auto& host = platform::host();
    clock.last_minute = 61;  // the saver text is drawn at once
    w.shadow_active = false;

    clock.saver_running = true;
    const uint64_t started = host.monotonic_ms();
    const uint16_t ticks_at_start = clock.saver_ticks;
    // Without a timer nothing would ever end the loop; the saver only follows a timer.
    while (s.timer_countdown == 0 && s.timer_reload != 0) {
        // The place of this minute's text: the passes made before the first of them that
        // saw the minute begin (none in the saver's first minute).
        const uint64_t ran = host.monotonic_ms() - started;
        const uint64_t to_minute = ran - std::min(ran, uint64_t(into_minute_ms()));
        clock.saver_ticks = uint16_t(ticks_at_start + passes_before(to_minute));
        follow_terminal_size();
        update_clock();
        poll_mouse();
        if (key_waiting()) read_key();
        if (s.timer_countdown != 0) break;
        screen::present();
        host.wait_input(clock_wait_ms());
    }
    // Every pass it would have made, the one that saw the action among them.
    clock.saver_ticks =
        uint16_t(ticks_at_start + passes_before(host.monotonic_ms() - started) + 1);

    clock.saver_running = false;
    screen::hide_pointer();
    const uint8_t n = w.level;
    if (n != screen::no_window && !s.resume_position) {
        // The windows above the first menu are given up.
        w.level = 0;
        for (uint8_t k = 1; k <= n && k < screen::window_levels; ++k) {
            w.levels[k].saved_cells.clear();
            w.levels[k].saved_cells.shrink_to_fit();
        }
    }
    w.shadow_active = s.shadow;
    // Every window as it was, at the size the terminal has now.
    rebuild_or_notice();
    screen::show_pointer();
    clock.last_minute = 61;  // the clock is rewritten (and the timer counted) at the next poll
}

}  // namespace interaction
