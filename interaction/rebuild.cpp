// The screen rebuilt from the window stack. Each level is placed again as it was placed when
// it opened (a menu by its column and row, cascading from the first menu; a box at the place
// it asked for), its saved cells taken again from the screen beneath, and drawn: so the screen
// is the one a fresh start at this size shows with the same windows open.
#include "interaction/rebuild.h"

#include <algorithm>
#include <deque>

#include "interaction/clock.h"
#include "interaction/events.h"
#include "platform/text.h"
#include "screen/background.h"
#include "screen/text_box.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/settings.h"

namespace interaction {

namespace {

struct ResizeState {
    bool too_small = false;
    std::deque<platform::Key> held;  // typed while the notice stood
};
ResizeState resize_state;

// The grid at the terminal's size (80 x 25 when it cannot tell), blank.
void take_host_size() {
    auto& v = screen::video;
    const uint8_t columns = platform::host().columns();
    const uint8_t rows = platform::host().rows();
    const bool known = columns != 0 && rows != 0;
    v.screen_columns = known ? columns : 80;
    v.last_row = known ? uint8_t(rows - 1) : 24;
    v.grid.resize(v.screen_columns, v.last_row);
    auto& w = screen::windows;
    w.shadow_drawn = false;
    w.background_boxes.clear();
    if (!w.shadow_cells.empty()) screen::allocate_shadow_cells();
}

void show_notice(ScreenSize needed) {
    const auto& v = screen::video;
    screen::fill_screen(U' ', 0x07);
    const std::string text = small_terminal_notice(needed, v.screen_columns);
    const auto length = int(platform::text_width(text));
    const int column = std::max(0, (v.screen_columns - length) / 2);
    screen::put_text(uint8_t(column), uint8_t(v.last_row / 2), text, 0x07);
}

// Places level k again on the screen as it is now; false when it does not fit.
bool place_level(uint8_t k) {
    auto& w = screen::windows;
    const auto& v = screen::video;
    screen::WindowLevel& e = w.levels[k];
    std::optional<screen::Geometry> g;
    if (e.menu) {
        std::optional<uint8_t> row;
        if (e.content.row_below_middle) row = uint8_t(v.last_row / 2 + 4);
        g = screen::place_menu(*e.menu, k, e.numbered, w.levels[0].geometry, v.screen_columns,
                               v.last_row, row);
    } else {
        g = screen::place_text_box(e, v.screen_columns, v.last_row);
    }
    if (!g) return false;
    e.geometry = *g;
    return true;
}

// Draws level k at its new place over the levels below it, as the user left it: below the
// top inactive with its line marked, the top as it is worked in.
void draw_again(uint8_t k, uint8_t top) {
    auto& w = screen::windows;
    screen::WindowLevel& e = w.levels[k];
    w.level = k;
    if (k > 0 || !e.menu) e.saved_cells = screen::save_cells(e.geometry);
    if (!e.menu) {
        screen::draw_text_box(e);
        return;
    }
    if (k < top) {
        screen::draw_level(k, e.item);
        return;
    }
    screen::draw_menu_window(nullptr);
    screen::move_highlight(e.item);
    if (e.content.input_box) screen::draw_input_line(e);
}

}  // namespace

ScreenSize size_needed() {
    const auto& w = screen::windows;
    ScreenSize needed;
    auto need = [&](int columns, int rows) {
        needed.columns = std::max(needed.columns, columns);
        needed.rows = std::max(needed.rows, rows);
    };
    // Between the header and the footer, the last column free for the shadow.
    auto need_menu = [&](const script::Menu& menu, bool numbered) {
        const screen::MenuSize size = screen::menu_size(menu, numbered);
        need(size.width + 2, size.height + 5);
    };
    if (w.level >= screen::window_levels) {
        if (script::records.first_menu)
            need_menu(*script::records.first_menu, script::settings.quickselect);
        return needed;
    }
    for (int k = 0; k <= w.level; ++k) {
        const screen::WindowLevel& e = w.levels[size_t(k)];
        if (e.menu) {
            need_menu(*e.menu, e.numbered);
        } else {
            // A box may touch the last column; it never reaches the footer row.
            const auto& lines = e.content.box_lines;
            need(screen::longest_line(lines) + 4, int(lines.size()) + 3);
        }
    }
    return needed;
}

std::string small_terminal_notice(ScreenSize needed, int columns) {
    const std::string size = std::to_string(needed.columns) + " x " + std::to_string(needed.rows);
    for (std::string text : {"Terminal too small: " + size + " needed", "Too small: " + size,
                             size + " needed"})
        if (int(text.size()) <= columns) return text;
    return size.substr(0, size_t(std::max(columns, 0)));
}

void reset_rebuild() { resize_state = ResizeState{}; }

bool terminal_too_small() { return resize_state.too_small; }

bool key_waiting() { return !resize_state.held.empty() || platform::host().key_waiting(); }

platform::Key next_key() {
    if (resize_state.held.empty()) return platform::host().read_key();
    const platform::Key k = resize_state.held.front();
    resize_state.held.pop_front();
    return k;
}

bool follow_terminal_size() {
    auto& host = platform::host();
    if (!host.size_changed()) {
        if (!resize_state.too_small) return false;
        // Nothing typed is lost: it waits for the menus (and counts as the user's action for
        // the idle timer). Pointer reports mean nothing now.
        while (host.key_waiting()) {
            resize_state.held.push_back(host.read_key());
            script::settings.timer_countdown = script::settings.timer_reload;
        }
        platform::Pointer last = host.read_pointer();
        for (int i = 0; i < 256; ++i) {
            const platform::Pointer p = host.read_pointer();
            if (p == last) break;
            last = p;
        }
        // A button held down now is no new press when the menus are back.
        events.last_pointer = last;
        return false;
    }
    screen::hide_pointer();
    take_host_size();
    // The saver's black screen fits any size; the windows come back when it ends.
    if (clock.saver_running) redraw_saver();
    else rebuild_or_notice();
    screen::show_pointer();
    return true;
}

bool rebuild_or_notice() {
    const ScreenSize needed = size_needed();
    const auto& v = screen::video;
    resize_state.too_small = needed.columns > v.screen_columns || needed.rows > v.last_row + 1;
    if (resize_state.too_small) show_notice(needed);
    else rebuild_screen();
    return !resize_state.too_small;
}

void present_notice() {
    // No cursor over the notice; a prompt's comes back with it.
    platform::host().present(screen::video.grid, platform::CursorState{});
}

void rebuild_screen() {
    auto& w = screen::windows;
    redraw_background();
    const uint8_t top = w.level;
    if (top >= screen::window_levels) return;
    for (uint8_t k = 0; k <= top; ++k) {
        if (!place_level(k)) break;  // the size was checked: every level fits
        draw_again(k, top);
    }
    w.level = top;
    screen::rest_cursor_on_highlight();
}

}  // namespace interaction
