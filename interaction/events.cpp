// The event wait and what it makes of keys and mouse reports: an Event, a state code with one
// byte of detail. Also the hit tests of the pointer against the windows and the footer labels.
// Coordinates are screen cells.
#include "interaction/events.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "interaction/clock.h"
#include "interaction/navigation.h"
#include "interaction/rebuild.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "screen/background.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/settings.h"

namespace interaction {

EventState events;
void reset_events() { events = EventState{}; }

namespace {

using script::is_option;
using script::slot_empty;

script::MenuItem* slot(int n) { return script::records.key_table[size_t(n)]; }

// The first '#key' slot for this character and scan code, or 0.
uint8_t key_slot_for(uint8_t ch, uint8_t scan) {
    for (int n = script::first_key_slot; n < script::records.key_count && n < script::key_slots;
         ++n) {
        if (slot_empty(n)) continue;
        const script::MenuItem* k = slot(n);
        if (k->number != ch) continue;
        if (ch == 0 && k->text_length != scan) continue;
        return uint8_t(n);
    }
    return 0;
}

Event read_extended_key(uint8_t code) {
    namespace scan = platform::scan;
    switch (code) {
    case scan::home: case scan::page_up: return {FIRST};
    case scan::up: return {UP};
    case scan::down: return {DOWN};
    case scan::end: case scan::page_down: return {LAST};
    case scan::left: case scan::del: return {BACK, 1};
    default: break;
    }
    if (code >= scan::f(1) && code <= scan::f(10)) {
        const uint8_t n = uint8_t(code - scan::f(1) + 1);
        return slot_empty(n) ? Event{KEY, 0} : jump(n);
    }
    const uint8_t n = key_slot_for(0, code);
    return n ? jump(n) : Event{IDLE};
}

// The top window's menu and the line it highlights; both null with none, the menu null over a
// text box.
const script::Menu* top_menu() {
    const screen::WindowLevel* top = screen::top_level();
    return top ? top->menu : nullptr;
}
const script::MenuItem* top_item() {
    const screen::WindowLevel* top = screen::top_level();
    return top ? top->item : nullptr;
}

// The code page 437 code of the character a line's text begins with, as drawing shows it;
// -1 for none.
int first_character(const script::MenuItem* line) {
    if (line->text.empty()) return -1;
    const std::optional<uint8_t> c =
        platform::unicode_to_cp437(platform::character_at(line->text, 0).ch);
    return c ? *c : -1;
}


}  // namespace

Event wait_event(Input input) {
    screen::show_pointer();
    Event e;
    for (;;) {
        if (follow_terminal_size()) continue;
        if (terminal_too_small()) {
            // Only a size change counts now: no clock, no timer; keys wait for the menus.
            present_notice();
            platform::host().wait_input(-1);
            continue;
        }
        if ((e = poll_mouse()).state != IDLE) break;
        if ((e = update_clock()).state != IDLE) break;
        if (key_waiting()) {
            if ((e = read_key(input)).state != IDLE) break;
            continue;
        }
        // Nothing left to read: show what was drawn, then sleep until input or the next
        // moment the clock or the timer can change the screen.
        screen::present();
        platform::host().wait_input(clock_wait_ms());
    }
    screen::hide_pointer();
    return e;
}

void hold_input(uint32_t ms) {
    auto& host = platform::host();
    screen::present();
    const uint64_t until = host.monotonic_ms() + ms;
    for (uint64_t now = host.monotonic_ms(); now < until; now = host.monotonic_ms()) {
        // Sleeps until input comes or the time is up; what came is dropped.
        host.wait_input(int(std::min<uint64_t>(until - now, uint64_t(INT32_MAX))));
        host.discard_input();
        if (follow_terminal_size()) screen::present();
    }
    host.discard_input();
    // A button pressed during the hold and still down is no new press afterwards.
    events.last_pointer.buttons = host.read_pointer().buttons;
}

Event wait_dismiss() {
    Event e;
    do {
        e = wait_event();
    } while (e.state == GOTO_ITEM);
    return e.state == JUMP || e.state == ESCAPE ? e : Event{IDLE};
}

Event read_key(Input input) {
    script::settings.timer_countdown = script::settings.timer_reload;
    const platform::Key key = next_key();
    if (key.ch == 0 && key.text == 0) return read_extended_key(key.scan);
    switch (key.ch) {
    case 8: return {BACK, 1};
    case 13: return {CHOOSE};
    case 27: return escape(1);
    default: break;
    }
    // Ctrl-C, Ctrl-Z and Ctrl-\ are ordinary keys in raw mode; unclaimed, they do nothing
    // anywhere (no letter search, no text, and they dismiss no box).
    const bool break_key = key.ch == 3 || key.ch == 26 || key.ch == 28;
    if (input == Input::TEXT)
        return break_key ? Event{IDLE} : Event{KEY, key.ch, platform::typed_character(key)};
    // A character code page 437 does not have claims no key definition, no letter.
    if (key.ch == 0) return Event{KEY, 0};
    if (const uint8_t n = key_slot_for(key.ch, 0)) return jump(n);
    return break_key ? Event{IDLE} : Event{KEY, key.ch};
}

Event handle_character(uint8_t c) {
    if (c == ' ') return {DOWN};
    screen::WindowLevel* top = screen::top_level();
    const Event unclaimed{KEY, c};
    // An undefined function key claims nothing.
    if (c == 0 || !top || !top->menu) return unclaimed;
    const int8_t ch = int8_t(c | 0x20);
    const int count = top->menu->item_count;
    if (top->numbered) {
        int number = 0;
        if (ch >= '1' && ch <= '9' && ch <= '0' + count) number = ch - '0';
        else if (ch > 0x60 && ch <= 0x57 + count) number = ch - 0x57;
        if (number == 0) return unclaimed;
        script::MenuItem* line = find_line(uint8_t(number));
        if (!is_option(line) || line->number != number) return unclaimed;
        top->item = line;
        return {CHOOSE};
    }
    const auto matches = [&](const script::MenuItem* line) {
        if (!is_option(line)) return false;
        const int first = first_character(line);
        return first >= 0 && uint8_t(first | 0x20) == uint8_t(ch);
    };
    const script::MenuItem* current = top->item;
    script::MenuItem* found = nullptr;
    for (script::MenuItem* line = current ? current->next : nullptr; line; line = line->next)
        if (matches(line)) { found = line; break; }
    if (!found)
        for (script::MenuItem* line = first_option(); line && line != current; line = line->next)
            if (matches(line)) { found = line; break; }
    return found ? Event{GOTO_ITEM, found->number} : unclaimed;
}

Event poll_mouse() {
    const platform::Pointer p = screen::read_pointer();
    // A window drawn active since the last look: the pointer over it counts as moved.
    if (screen::windows.drawn_active != events.drawn_seen) {
        events.drawn_seen = screen::windows.drawn_active;
        events.last_pointer.column = 0;
    }
    if (p.column == 0 && p.row == 0) return {};
    const platform::Pointer last = events.last_pointer;
    if (p == last) return {};

    screen::WindowLevel* top = screen::top_level();
    const screen::Geometry w = top ? top->geometry : screen::Geometry{};
    const script::MenuItem* current = top_item();
    const script::Menu* menu = top_menu();
    const uint8_t x = p.column, y = p.row;
    const uint8_t r = uint8_t(y - w.top - 2);
    const uint8_t count = menu ? menu->item_count : 0;
    const bool on_lines = r >= 1 && r <= count;
    const bool inside_columns = w.left < x && x < w.right;
    Event e;

    if (inside_columns) {
        if (on_lines) {
            if (!current || r != current->number) {
                script::MenuItem* line = find_line(r);
                if (is_option(line) && line->number == r) e = {GOTO_ITEM, r};
            }
        } else if (count > 0 && last.row > w.top + 2 && last.row < w.bottom) {
            // Just left the lines through the title or the bottom frame.
            const uint8_t target = last.row > y ? 1 : count;
            script::MenuItem* line = find_line(target);
            if (is_option(line)) e = {GOTO_ITEM, line->number};
        }
    }

    if (y == screen::video.last_row) screen::light_label(screen::label_at(x));
    else screen::clear_label_highlight();

    if ((p.buttons & 1) && !(last.buttons & 1)) {
        e = {CLICK};
        script::MenuItem* line = inside_columns && on_lines ? find_line(r) : nullptr;
        if (is_option(line) && line->number == r) {
            // A click may come without a motion report before it: the line clicked is the
            // one that runs, not whichever was highlighted.
            top->item = line;
            e = {CHOOSE};
        } else if (screen::footer.hot_label != 0) {
            e = jump(screen::footer.hot_label);
        } else if (x < w.left || x > w.right || y > w.bottom || y < w.top) {
            if (const uint8_t n = window_at(x, y)) e = escape(n);
        }
    }
    if ((p.buttons & 2) && !(last.buttons & 2)) e = escape(1);

    script::settings.timer_countdown = script::settings.timer_reload;
    events.last_pointer = p;
    screen::show_pointer();
    return e;
}

uint8_t window_at(uint8_t column, uint8_t row) {
    const auto& ws = screen::windows;
    if (ws.level == screen::no_window) return 0;
    for (int n = int(ws.level) - 1; n >= 0; --n) {
        const screen::Geometry& g = ws.levels[size_t(n)].geometry;
        if (g.left <= column && column <= g.right && g.top <= row && row <= g.bottom)
            return uint8_t(ws.level - n);
    }
    return 0;
}

}  // namespace interaction
