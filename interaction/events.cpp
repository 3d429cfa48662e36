// The event wait and what it makes of keys and mouse reports: a state code in events.state
// with one byte of detail in events.state_arg. Also the modal menus, the hit tests of the
// pointer against the windows and the footer labels. Coordinates are screen cells.
#include "interaction/events.h"

#include <algorithm>
#include <cstdint>

#include "interaction/clock.h"
#include "interaction/navigation.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/settings.h"

namespace interaction {

EventState events;
void reset_events() { events = EventState{}; }

namespace {

void set_state(uint16_t state, uint8_t arg = 0) {
    events.state = state;
    events.state_arg = arg;
}

bool is_option(const script::MenuItem* line) { return line && line->commands; }

uint8_t line_count() {
    const script::Menu* menu = script::loader.current_menu;
    return menu ? menu->item_count : 0;
}

script::MenuItem* slot(int n) { return script::records.key_table[size_t(n)]; }
bool slot_empty(int n) { return !slot(n) || !slot(n)->commands; }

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

void read_extended_key(uint8_t code) {
    namespace scan = platform::scan;
    switch (code) {
    case scan::home: case scan::page_up: set_state(FIRST); return;
    case scan::up: set_state(UP); return;
    case scan::down: set_state(DOWN); return;
    case scan::end: case scan::page_down: set_state(LAST); return;
    case scan::left: case scan::del: set_state(BACK, 1); return;
    default: break;
    }
    if (code >= scan::f(1) && code <= scan::f(10)) {
        const uint8_t n = uint8_t(code - scan::f(1) + 1);
        if (!slot_empty(n)) set_state(JUMP, n);
        else set_state(KEY, 0);
        return;
    }
    const uint8_t n = key_slot_for(0, code);
    if (n) set_state(JUMP, n);
    else set_state(IDLE);
}

// The character a line's text begins with, as drawing shows it.
int first_character(const script::MenuItem* line) {
    if (line->text.empty()) return -1;
    const size_t bytes = platform::prefix_bytes(line->text, 1);
    const auto decoded = platform::decode_text(std::string_view(line->text).substr(0, bytes));
    return decoded.empty() ? -1 : decoded[0];
}

// The column where function key i's label starts: the end of the nearest label below it.
uint8_t label_start(int i) {
    for (int k = i - 1; k >= 1; --k)
        if (!slot_empty(k)) return slot(k)->number;
    return 0;
}

void paint_label(int i, uint8_t attr) {
    const uint8_t end = slot(i)->number;
    screen::hide_pointer();
    for (int x = label_start(i); x < end; ++x)
        screen::set_attribute(uint8_t(x), screen::video.last_row, attr);
    screen::show_pointer();
}

}  // namespace

void wait_event() {
    screen::show_pointer();
    events.state = IDLE;
    for (;;) {
        poll_mouse();
        if (events.state != IDLE) break;
        update_clock();
        if (events.state != IDLE) break;
        if (platform::host().key_waiting()) {
            read_key();
            if (events.state != IDLE) break;
            continue;
        }
        // Nothing left to read: show what was drawn, then sleep until input or the next
        // moment the clock or the timer can change the screen.
        screen::present();
        platform::host().wait_input(clock_wait_ms());
    }
    screen::hide_pointer();
}

void hold_input(uint32_t ms) {
    auto& host = platform::host();
    screen::present();
    const uint64_t until = host.monotonic_ms() + ms;
    for (uint64_t now = host.monotonic_ms(); now < until; now = host.monotonic_ms()) {
        // Sleeps until input comes or the time is up; what came is dropped.
        host.wait_input(int(std::min<uint64_t>(until - now, uint64_t(INT32_MAX))));
        host.discard_input();
    }
    host.discard_input();
    // A button pressed during the hold and still down is no new press afterwards.
    events.last_pointer.buttons = host.read_pointer().buttons;
}

void wait_dismiss() {
    do {
        wait_event();
    } while (events.state == GOTO_ITEM);
    if (events.state != JUMP && events.state != ESCAPE) events.state = IDLE;
}

uint8_t run_modal_menu(script::Menu* menu) {
    if (!screen::open_menu_window(menu)) {
        set_state(ESCAPE, 1);
        return 0;
    }
    screen::draw_menu_window(nullptr);
    screen::move_highlight(script::loader.current_item);
    for (;;) {
        wait_event();
        if (events.state == KEY) handle_character(events.state_arg);
        if (move_by_state(events.state, events.state_arg)) continue;
        switch (events.state) {
        case ESCAPE:
        case CHOOSE:
        case JUMP: {
            const script::MenuItem* current = script::loader.current_item;
            const uint8_t number = current ? current->number : 0;
            screen::close_windows();
            return number;
        }
        default: break;  // BACK does not leave a modal menu
        }
    }
}

void read_key() {
    script::settings.timer_countdown = script::settings.timer_reload;
    const platform::Key key = platform::host().read_key();
    set_state(KEY, key.ch);
    if (key.ch == 0) {
        read_extended_key(key.scan);
        return;
    }
    switch (key.ch) {
    case 8: set_state(BACK, 1); return;
    case 13: set_state(CHOOSE); return;
    case 27: set_state(ESCAPE, 1); return;
    default: break;
    }
    if (events.text_entry_active) {
        // Break, suspend and quit keys are not text either.
        if (key.ch == 3 || key.ch == 26 || key.ch == 28) set_state(IDLE);
        return;
    }
    if (const uint8_t n = key_slot_for(key.ch, 0)) {
        set_state(JUMP, n);
        return;
    }
    // Ctrl-C, Ctrl-Z and Ctrl-\ are ordinary keys in raw mode; unclaimed, they do nothing
    // anywhere (no letter search, and they dismiss no box).
    if (key.ch == 3 || key.ch == 26 || key.ch == 28) set_state(IDLE);
}

void handle_character(uint8_t c) {
    auto& l = script::loader;
    if (c == ' ') {
        set_state(DOWN);
        return;
    }
    if (c == 0 || !l.current_menu) return;  // an undefined function key claims nothing
    const int8_t ch = int8_t(c | 0x20);
    const int count = l.current_menu->item_count;
    if (script::settings.quickselect) {
        int number = 0;
        if (ch >= '1' && ch <= '9' && ch <= '0' + count) number = ch - '0';
        else if (ch > 0x60 && ch <= 0x57 + count) number = ch - 0x57;
        if (number == 0) return;
        script::MenuItem* line = find_line(uint8_t(number));
        if (!is_option(line) || line->number != number) return;
        l.current_item = line;
        auto& w = screen::windows;
        if (w.level != screen::no_window) w.levels[w.level].item = line;
        set_state(CHOOSE);
        return;
    }
    const auto matches = [&](const script::MenuItem* line) {
        if (!is_option(line)) return false;
        const int first = first_character(line);
        return first >= 0 && uint8_t(first | 0x20) == uint8_t(ch);
    };
    script::MenuItem* found = nullptr;
    for (script::MenuItem* line = l.current_item ? l.current_item->next : nullptr; line;
         line = line->next)
        if (matches(line)) { found = line; break; }
    if (!found)
        for (script::MenuItem* line = first_option(); line && line != l.current_item;
             line = line->next)
            if (matches(line)) { found = line; break; }
    if (found) set_state(GOTO_ITEM, found->number);
}

void poll_mouse() {
    const platform::Pointer p = screen::read_pointer();
    if (p.column == 0 && p.row == 0) return;
    const platform::Pointer last = events.last_pointer;
    if (p == last) return;

    const screen::Geometry& w = screen::windows.current_window;
    auto& l = script::loader;
    const uint8_t x = p.column, y = p.row;
    const uint8_t r = uint8_t(y - w.top - 2);
    const uint8_t count = line_count();
    const bool on_lines = r >= 1 && r <= count;
    const bool inside_columns = w.left < x && x < w.right;

    if (inside_columns) {
        if (on_lines) {
            if (!l.current_item || r != l.current_item->number) {
                script::MenuItem* line = find_line(r);
                if (is_option(line) && line->number == r) set_state(GOTO_ITEM, r);
            }
        } else if (count > 0 && last.row > w.top + 2 && last.row < w.bottom) {
            // Just left the lines through the title or the bottom frame.
            const uint8_t target = last.row > y ? 1 : count;
            script::MenuItem* line = find_line(target);
            if (is_option(line)) set_state(GOTO_ITEM, line->number);
        }
    }

    if (y == screen::video.last_row) highlight_label(x);
    else if (events.hot_label != 0) clear_label_highlight();

    if ((p.buttons & 1) && !(last.buttons & 1)) {
        set_state(CLICK);
        script::MenuItem* line = inside_columns && on_lines ? find_line(r) : nullptr;
        if (is_option(line) && line->number == r) {
            // A click may come without a motion report before it: the line clicked is the
            // one that runs, not whichever was highlighted.
            l.current_item = line;
            set_state(CHOOSE);
        } else if (events.hot_label != 0) {
            set_state(JUMP, events.hot_label);
        } else if (x < w.left || x > w.right || y > w.bottom || y < w.top) {
            if (const uint8_t n = window_at(x, y)) set_state(ESCAPE, n);
        }
    }
    if ((p.buttons & 2) && !(last.buttons & 2)) set_state(ESCAPE, 1);

    script::settings.timer_countdown = script::settings.timer_reload;
    events.last_pointer = p;
    screen::show_pointer();
}

uint8_t window_at(uint8_t column, uint8_t row) {
    const auto& ws = screen::windows;
    if (ws.level == screen::no_window) return 0;
    for (int n = int(ws.level) - 1; n >= 0; --n) {
        const screen::WindowLevel& e = ws.levels[size_t(n)];
        if (e.left <= column && column <= e.right && e.top <= row && row <= e.bottom)
            return uint8_t(ws.level - n);
    }
    return 0;
}

void highlight_label(uint8_t column) {
    int i = 11;
    for (int k = 1; k <= 10; ++k)
        if (!slot_empty(k) && slot(k)->number > column) {
            i = k;
            break;
        }
    if (i == events.hot_label) return;
    clear_label_highlight();
    if (i == 11) return;
    events.hot_label = uint8_t(i);
    paint_label(i, script::settings.footer_highlight_color);
}

void clear_label_highlight() {
    if (events.hot_label == 0) return;
    if (!slot_empty(events.hot_label)) paint_label(events.hot_label, script::settings.footer_color);
    events.hot_label = 0;
}

}  // namespace interaction
