// The window stack and menu windows. Geometry is in screen cells; every drawing routine here
// works on the top level's menu, line and geometry. Placement is worked out in plain integers
// before it is stored in the 8-bit fields, so a menu far to the right or low down is clamped,
// never wrapped.
#include "screen/windows.h"

#include <algorithm>
#include <new>

#include "app/fatal.h"
#include "platform/text.h"
#include "screen/background.h"
#include "screen/text_box.h"
#include "screen/video.h"
#include "script/messages.h"
#include "script/settings.h"

namespace screen {

using script::Message;

// Keeps every open window as a level in the one global stack `windows` and paints into the shared
// cell grid. Opening a menu measures it, places it, pushes a level and saves the cells beneath;
// the caller then draws it and moves the highlight. Closing runs the other way, from the top down,
// because each saved image may contain the windows below it. The shadow changes attributes outside
// its window's frame, so it has to come off before cells are saved or put back. TransientWindow
// builds its own menu records and uses the same stack, popping its levels before those records go.
WindowStack windows;
void reset_windows() { windows = WindowStack{}; }

WindowLevel* top_level() {
    return windows.level < window_levels ? &windows.levels[windows.level] : nullptr;
}

uint8_t top_palette() {
    const WindowLevel* top = top_level();
    return top && top->menu ? top->menu->palette : script::settings.default_palette;
}

namespace {

constexpr char32_t kTopLeft = U'╔', kTopRight = U'╗', kDouble = U'═', kSide = U'║';
constexpr char32_t kTitleLeft = U'╠', kTitleRight = U'╣';
constexpr char32_t kDividerLeft = U'╟', kDividerRight = U'╢', kSingle = U'─';
constexpr char32_t kBottomLeft = U'╚', kBottomRight = U'╝';

// `to` is exclusive, so callers pass g.right to stop just before the right frame. When `from` has
// already reached `to`, nothing is written.
void fill_row(uint8_t from, uint8_t to, uint8_t row, char32_t ch, uint8_t attr) {
    for (int c = from; c < to; ++c) put_cell(uint8_t(c), row, ch, attr);
}

// The character before an option's text in quick-select mode: "1".."9", then "A" on.
char32_t quick_select_char(uint8_t number) {
    // The 7 skips the characters between '9' and 'A': 9 gives '9', while 10 gives ':' (58), moved
    // on to 'A' (65).
    char32_t ch = char32_t(number + '0');
    if (ch > '9') ch += 7;
    return ch;
}

// Compares addresses, not numbers or texts, so an equal-looking line of another menu does not
// match. A null item belongs to no menu, which lets callers test the item here before reading its
// fields.
bool belongs_to(const script::Menu* menu, const script::MenuItem* item) {
    if (!item) return false;
    for (script::MenuItem* line = menu->first_item; line; line = line->next)
        if (line == item) return true;
    return false;
}

const script::Palette& palette_row(uint8_t palette) {
    return script::settings.palette_table[palette < script::palette_rows
                                              ? palette
                                              : script::palette_rows - 1];
}

}  // namespace

// Width and height are distances from the first frame cell to the last, one less than the cells
// covered. A 10-cell text gives width 13: 14 columns, of which two are frame, two blanks and ten
// text. Five lines give height 8: nine rows, with the top edge, title, rule and bottom edge. A
// numbered option needs three more columns for its character, ')' and a blank.
MenuSize menu_size(const script::Menu& menu, bool quickselect) {
    MenuSize size{menu.title_length + 3, menu.item_count + 3};
    for (const script::MenuItem* line = menu.first_item; line; line = line->next) {
        const int extra = (quickselect && script::is_option(line)) ? 6 : 3;
        if (line->text_length + extra > size.width) size.width = line->text_length + extra;
    }
    return size;
}

// These limits are what make the clamping in place_menu work. With last_row 24 the frame may use
// rows 3 to 23, so the height is at most 20, which is 17 lines. With 80 columns the width is at
// most 78, from column 0 to 78.
bool menu_fits(MenuSize size, int columns, int last_row) {
    return size.height <= last_row - 4 && size.width <= columns - 2;
}

script::MenuItem* first_option_of(const script::Menu& menu) {
    script::MenuItem* line = menu.first_item;
    while (line && !script::is_option(line)) line = line->next;
    return line;
}

std::optional<Geometry> place_menu(const script::Menu& menu, uint8_t level, bool numbered,
                                   const Geometry& first, int columns, int last_row,
                                   std::optional<uint8_t> row) {
    const auto& s = script::settings;
    const MenuSize size = menu_size(menu, numbered);
    const int height = size.height;
    const int width = size.width;
    if (!menu_fits(size, columns, last_row)) return std::nullopt;

    const uint8_t asked_row = row.value_or(menu.row);
    // 255 in a column or row asks for centring, each on its own: width 33 on 80 columns gives left
    // 23.
    int left = menu.column;
    int top = asked_row;
    if (left == 255) left = (columns - width) / 2;
    if (top == 255) {
        top = (last_row - height) / 2;
    } else if (s.cascade && level != 0 && menu.column == first.left && asked_row == first.top) {
        // Only a menu that asks for exactly the first window's corner is stepped away from it; one
        // with a place of its own keeps it. With the first at (10, 5) and steps of 2 and 1, level
        // 2 lands at (14, 7).
        left = first.left + level * s.cascade_dx;
        top = first.top + level * s.cascade_dy;
    }
    if (top < 3) top = 3;  // rows 0-2 are the header
    int right = left + width;
    // Moves the window left without narrowing it. On 80 columns, left 60 with width 30 would end
    // at 90, so right becomes 78 and left 48. The left edge cannot go below 0, since menu_fits has
    // limited the width.
    if (right >= columns - 1) {  // the last column stays free for the shadow
        right = columns - 2;
        left = right - width;
    }
    int bottom = top + height;
    // Comes after the header clamp and cannot undo it: the height is at most last_row - 4, so a
    // bottom at last_row - 1 still leaves top at 3 or more.
    if (bottom > last_row - 1) {  // the footer row stays free
        bottom = last_row - 1;
        top = bottom - height;
    }
    return Geometry{uint8_t(left), uint8_t(right),  uint8_t(width),
                    uint8_t(top),  uint8_t(bottom), uint8_t(height)};
}

// Every refusal returns before the stack is touched, so keep new checks above the assignment to
// w.level. Level 9 is the tenth window, and with it open no further menu is accepted.
Refusal open_menu_window(script::Menu* menu, bool numbered) {
    auto& w = windows;
    if (!menu) return Refusal::NO_MENU;
    // A box above ten menus counts as full too.
    if (w.level != no_window && w.level >= 9) return Refusal::TOO_MANY;
    const uint8_t level = uint8_t(w.level + 1);  // 255, nothing open, becomes level 0

    const std::optional<Geometry> placed = place_menu(
        *menu, level, numbered, w.levels[0].geometry, video.screen_columns, video.last_row);
    if (!placed) return Refusal::MENU_TOO_LARGE;

    script::MenuItem* first_option = first_option_of(*menu);
    if (!first_option) return Refusal::NO_OPTIONS;

    w.level = level;
    WindowLevel& entry = w.levels[w.level];
    // Popping leaves old entries in place, so this clears the choice code, saved cells and content
    // of whatever window last used this level.
    entry = WindowLevel{};
    entry.menu = menu;
    entry.item = first_option;
    entry.geometry = *placed;
    entry.numbered = numbered;
    // A shadow still on the screen would be saved with the cells and come back stuck.
    remove_shadow();
    // Must happen before the caller draws, while the grid still shows what lies beneath. Level 0
    // keeps an empty buffer, from which restore_cells puts nothing back.
    if (w.level != 0) entry.saved_cells = save_cells(entry.geometry);
    return Refusal::OPENED;
}

namespace {

// A null `line` means active: the frame takes p[4] and all options p[1], with the bar left to
// move_highlight. Otherwise the frame dims to p[3], the given line is marked with p[4] and any
// drawn shadow goes if shadows are on. A text box level has no menu and is not drawn here.
void draw_window(const WindowLevel* top, const script::MenuItem* line) {
    if (!top || !top->menu) return;
    const script::Menu* menu = top->menu;
    const Geometry& g = top->geometry;
    const script::Palette& p = palette_row(menu->palette);
    const uint8_t bg = uint8_t(p[0] << 4);
    uint8_t frame;
    if (!line) {
        if (windows.shadow_active) draw_shadow(g);
        frame = uint8_t(bg | p[4]);
        ++windows.drawn_active;
    } else {
        if (windows.shadow_active) remove_shadow();
        frame = uint8_t(bg | p[3]);
    }

    put_cell(g.left, g.top, kTopLeft, frame);
    fill_row(uint8_t(g.left + 1), g.right, g.top, kDouble, frame);
    put_cell(g.right, g.top, kTopRight, frame);

    const uint8_t title_row = uint8_t(g.top + 1);
    const uint8_t title_attr = uint8_t(bg | p[2]);
    put_cell(g.left, title_row, kSide, frame);
    // The lengths count screen cells, not bytes. Width 20 has 19 cells inside the frame, so a
    // 7-cell title gets 6 blanks before it and 6 after. The second fill starts where put_text
    // really stopped, so no old cells show through.
    const int title_blanks = (g.width - menu->title_length) / 2;
    uint8_t c = uint8_t(g.left + 1);
    fill_row(c, uint8_t(c + title_blanks), title_row, U' ', title_attr);
    c = put_text(uint8_t(c + title_blanks), title_row, menu->title, title_attr, g.right);
    fill_row(c, g.right, title_row, U' ', title_attr);
    put_cell(g.right, title_row, kSide, frame);

    put_cell(g.left, uint8_t(g.top + 2), kTitleLeft, frame);
    fill_row(uint8_t(g.left + 1), g.right, uint8_t(g.top + 2), kDouble, frame);
    put_cell(g.right, uint8_t(g.top + 2), kTitleRight, frame);

    int row = g.top + 3;
    // The row test keeps a list longer than item_count from being drawn over the bottom frame.
    for (script::MenuItem* item = menu->first_item; item && row < g.bottom; item = item->next, ++row) {
        const auto r = uint8_t(row);
        if (script::is_option(item)) {
            const uint8_t attr = uint8_t(bg | (item == line ? p[4] : p[1]));
            put_cell(g.left, r, kSide, frame);
            c = uint8_t(g.left + 1);
            put_cell(c++, r, U' ', attr);
            if (top->numbered) {
                put_cell(c++, r, quick_select_char(item->number), attr);
                put_cell(c++, r, U')', attr);
                put_cell(c++, r, U' ', attr);
            }
            c = put_text(c, r, item->text, attr, g.right);
            fill_row(c, g.right, r, U' ', attr);
            put_cell(g.right, r, kSide, frame);
        } else {
            put_cell(g.left, r, kDividerLeft, frame);
            const int rule = (g.width - item->text_length) / 2;
            c = uint8_t(g.left + 1);
            fill_row(c, uint8_t(c + rule), r, kSingle, frame);
            c = put_text(uint8_t(c + rule), r, item->text, frame, g.right);
            fill_row(c, g.right, r, kSingle, frame);
            put_cell(g.right, r, kDividerRight, frame);
        }
    }

    put_cell(g.left, g.bottom, kBottomLeft, frame);
    fill_row(uint8_t(g.left + 1), g.right, g.bottom, kDouble, frame);
    put_cell(g.right, g.bottom, kBottomRight, frame);
}

}  // namespace

void draw_menu_window(const script::MenuItem* line) { draw_window(top_level(), line); }

void draw_level(uint8_t level, const script::MenuItem* line) {
    if (level < window_levels) draw_window(&windows.levels[level], line);
}

// Changes attributes only, so the window must already be drawn. The old line is painted normal
// before the new one gets the bar; in the other order, moving to the line already highlighted
// would wipe its bar. A null line just removes the highlight.
void move_highlight(script::MenuItem* line) {
    WindowLevel* top = top_level();
    if (!top || !top->menu) return;
    const script::Menu* menu = top->menu;
    const Geometry& g = top->geometry;
    const uint8_t normal = script::palette_attribute(menu->palette, 1);
    const script::Palette& p = palette_row(menu->palette);
    // Background in the high four bits, text colour in the low four: 7 and 0 make 0x70.
    const uint8_t bar = uint8_t((p[5] << 4) | p[6]);

    // Only lines of the shown menu are painted: a line of another menu has no row here.
    auto paint = [&](const script::MenuItem* item, uint8_t attr) {
        if (!belongs_to(menu, item)) return;
        const int row = g.top + item->number + 2;
        if (item->number == 0 || row >= g.bottom) return;
        for (int c = g.left + 1; c < g.right; ++c) set_attribute(uint8_t(c), uint8_t(row), attr);
    };
    paint(top->item, normal);
    top->item = line;
    paint(line, bar);
    // The terminal's cursor follows the highlight, onto the option's first character.
    if (belongs_to(menu, line) && line->number != 0 && g.top + line->number + 2 < g.bottom)
        rest_cursor(uint8_t(g.left + 2), uint8_t(g.top + line->number + 2));
}

void rest_cursor_on_highlight() {
    auto& w = windows;
    if (w.level >= window_levels) return;
    // Walks down past text boxes, which have no menu. It can stop at level 0 without finding one,
    // hence the menu test that follows.
    int k = w.level;
    while (k > 0 && !w.levels[size_t(k)].menu) --k;
    const WindowLevel& e = w.levels[size_t(k)];
    if (!e.menu || !belongs_to(e.menu, e.item) || e.item->number == 0) return;
    const Geometry& g = e.geometry;
    if (g.top + e.item->number + 2 < g.bottom)
        rest_cursor(uint8_t(g.left + 2), uint8_t(g.top + e.item->number + 2));
}

size_t draw_input_line(const WindowLevel& level, size_t blank_to) {
    const Geometry& g = level.geometry;
    // Also keeps the subtraction for `room` from going below zero and wrapping: at right = left +
    // 3 the room is exactly 0.
    if (!level.menu || g.right < g.left + 3) return 0;
    const auto column = uint8_t(g.left + 2);
    const auto row = uint8_t(g.top + 3);
    const uint8_t colours = script::palette_attribute(level.menu->palette, 1);
    const std::string_view shown = level.content.input;
    // With left 10 and right 30 the text starts at column 12 and has 17 cells, up to column 28.
    // Column 29 stays for the cursor, just inside the frame.
    const size_t room = size_t(g.right - column - 1);
    const std::string_view tail = shown.substr(platform::suffix_in_cells(shown, room));
    const uint8_t end = put_text(column, row, tail, colours, uint8_t(column + room));
    // Erases what a longer text left behind: if 8 cells were shown and 5 are now, a blank_to of 8
    // clears the last three.
    for (size_t c = end; c < column + std::min(blank_to, room); ++c)
        put_cell(uint8_t(c), row, U' ', colours);
    move_cursor(end, row);
    return size_t(end - column);
}

void close_windows(int count) {
    auto& w = windows;
    // Must precede the restoring: removed later, the shadow would write its old attributes over
    // cells already put back.
    if (w.shadow_active) remove_shadow();
    for (; count > 0 && w.level < window_levels; --count) {
        WindowLevel& top = w.levels[w.level];
        // The first menu stays open whatever the count asked for.
        if (w.level == 0 && top.menu) break;
        restore_cells(top.geometry, top.saved_cells);
        pop_level();
    }
    // Not on a window that has gone.
    rest_cursor_on_highlight();
}

void pop_level() {
    // From level 0 the cast wraps to 255, which is no_window. The entry itself is not cleared and
    // its cells are not restored, so callers restore first.
    if (windows.level < window_levels) windows.level = uint8_t(windows.level - 1);
}

// Stores the cells row by row, with an empty cell for any position off the screen. That keeps the
// index the same here, in restore_cells and in put_background_cell.
std::vector<platform::Cell> save_cells(const Geometry& g) {
    std::vector<platform::Cell> buffer;
    try {
        buffer.reserve(size_t(g.width + 1) * size_t(g.height + 1));
    } catch (const std::bad_alloc&) {
        app::fatal_error(Message::MEMORY_ERROR);
    }
    for (int r = g.top; r <= g.bottom; ++r)
        for (int c = g.left; c <= g.right; ++c)
            buffer.push_back(c < video.screen_columns && r <= video.last_row
                                 ? video.grid.at(uint8_t(c), uint8_t(r))
                                 : platform::Cell{});
    return buffer;
}

void restore_cells(const Geometry& g, std::vector<platform::Cell>& buffer) {
    size_t i = 0;
    for (int r = g.top; r <= g.bottom; ++r)
        for (int c = g.left; c <= g.right; ++c, ++i)
            if (i < buffer.size() && c < video.screen_columns && r <= video.last_row)
                video.grid.at(uint8_t(c), uint8_t(r)) = buffer[i];
    // Swapping with an empty vector frees the memory as well, and a second restore from this
    // buffer does nothing.
    std::vector<platform::Cell>().swap(buffer);
}

// The shadow is the window's outline moved one cell right and down. For columns 10 to 30 and rows
// 5 to 12 it covers row 13 from column 11 to 31, and column 31 from row 6 to 12. The corner
// belongs to the row part, so no cell is saved twice.
void draw_shadow(const Geometry& g) {
    auto& w = windows;
    if (w.shadow_drawn) remove_shadow();  // never two shadows at once
    if (w.shadow_cells.empty()) allocate_shadow_cells();
    // The shadow row may lie on the footer row: a lit label would be left lit under it.
    clear_label_highlight();
    const uint8_t color = script::settings.shadow_color;
    const uint8_t below = uint8_t(g.bottom + 1);
    for (int k = g.width + 1; k >= 1; --k) {
        const int c = g.left + k;
        if (c >= video.screen_columns) continue;  // a text box may touch the last column
        w.shadow_cells[size_t(k)] = get_attribute(uint8_t(c), below);
        set_attribute(uint8_t(c), below, color);
    }
    const int right = g.right + 1;
    if (right < video.screen_columns) {
        for (int k = g.height; k >= 1; --k) {
            const auto r = uint8_t(g.top + k);
            w.shadow_cells[size_t(video.screen_columns + k)] = get_attribute(uint8_t(right), r);
            set_attribute(uint8_t(right), r, color);
        }
    }
    w.shadow_window = g;
    w.shadow_drawn = true;
}

void remove_shadow() {
    auto& w = windows;
    if (!w.shadow_drawn) return;
    w.shadow_drawn = false;
    // Uses the geometry kept when the shadow was drawn, since the top level may be another window
    // by now. The loops and bounds must mirror draw_shadow, or attributes return to the wrong
    // cells.
    const Geometry& g = w.shadow_window;
    const uint8_t below = uint8_t(g.bottom + 1);
    for (int k = g.width + 1; k >= 1; --k) {
        const int c = g.left + k;
        if (c >= video.screen_columns) continue;
        set_attribute(uint8_t(c), below, w.shadow_cells[size_t(k)]);
    }
    const int right = g.right + 1;
    if (right >= video.screen_columns) return;
    for (int k = g.height; k >= 1; --k)
        set_attribute(uint8_t(right), uint8_t(g.top + k),
                      w.shadow_cells[size_t(video.screen_columns + k)]);
}

void put_background_cell(uint8_t column, uint8_t row, platform::Cell cell) {
    auto& w = windows;
    if (column >= video.screen_columns || row > video.last_row) return;
    auto contains = [&](const Geometry& g) {
        return g.left <= column && column <= g.right && g.top <= row && row <= g.bottom;
    };
    for (const Geometry& box : w.background_boxes)
        if (contains(box)) return;
    if (w.level < window_levels) {
        // Searches upwards because only the lowest window over this cell saved the background;
        // those above it saved parts of windows.
        for (int k = 0; k <= w.level; ++k) {
            WindowLevel& e = w.levels[size_t(k)];
            const Geometry& g = e.geometry;
            if (!contains(g)) continue;
            // Level 0 keeps no cells: what lies under the first menu is never uncovered.
            const size_t i = size_t(row - g.top) * size_t(g.width + 1) + size_t(column - g.left);
            if (i < e.saved_cells.size()) e.saved_cells[i] = cell;
            return;
        }
    }
    if (w.shadow_drawn && !w.shadow_cells.empty()) {
        const Geometry& g = w.shadow_window;
        // 0 can stand for "not in the shadow" because both parts of shadow_cells count from 1.
        size_t k = 0;
        if (row == g.bottom + 1 && column > g.left && column <= g.right + 1)
            k = size_t(column - g.left);
        else if (column == g.right + 1 && row > g.top && row <= g.bottom)
            k = size_t(video.screen_columns) + size_t(row - g.top);
        if (k != 0 && k < w.shadow_cells.size()) {
            w.shadow_cells[k] = uint8_t(cell.attr);
            video.grid.at(column, row).ch = cell.ch;
            return;
        }
    }
    video.grid.at(column, row) = cell;
}

// The indices depend on the screen size, and draw_shadow allocates only when the vector is empty,
// so call this again after the size changes. Take any drawn shadow off first, as the attributes it
// covered are overwritten with zeros.
void allocate_shadow_cells() {
    try {
        // One to spare: index k runs to width + 1, which may reach screen_columns.
        windows.shadow_cells.assign(size_t(video.screen_columns) + video.last_row + 1, 0);
    } catch (const std::bad_alloc&) {
        app::fatal_error(Message::MEMORY_ERROR);
    }
}

// Transient windows.

void TransientWindow::set_title(std::string_view title) {
    menu_.title = texts_.keep(title);
    // Capped so that it cannot wrap in 8 bits. A 300-cell title counts as 255, which needs width
    // 258, more than any 8-bit screen width allows, so the menu is refused as too large.
    menu_.title_length = uint8_t(std::min<size_t>(platform::text_width(title), 255));
}

void TransientWindow::place(uint8_t column, uint8_t row, uint8_t palette) {
    menu_.column = column;
    menu_.row = row;
    menu_.palette = palette;
}

script::MenuItem& TransientWindow::add_line(std::string_view text, bool choosable) {
    // Read before adding, while the last record is still the previous line; it is needed to link
    // both ways.
    script::MenuItem* const last = lines_.last();
    script::MenuItem& line = *lines_.add();
    line.text = texts_.keep(text);
    line.text_length = uint8_t(std::min<size_t>(platform::text_width(text), 255));
    line.number = uint8_t(lines_.size());
    if (choosable && choosable_.size() == 0) choosable_.add();
    line.commands = choosable ? choosable_.last() : nullptr;
    line.previous = last;
    if (last) last->next = &line;
    else menu_.first_item = &line;
    menu_.item_count = uint8_t(lines_.size());
    return line;
}

Refusal TransientWindow::opened(Refusal result) {
    // A refused window leaves level_ at no_window, because both open functions call close() first.
    if (result == Refusal::OPENED) level_ = windows.level;
    return result;
}

Refusal TransientWindow::open_menu(bool numbered) {
    close();
    return opened(open_menu_window(&menu_, numbered));
}

Refusal TransientWindow::open_box(const std::vector<std::string>& lines, uint8_t column,
                                  uint8_t row, uint8_t palette) {
    close();
    return opened(open_text_box(lines, column, row, palette));
}

bool TransientWindow::is_open() const {
    // The stack's no_window is 255 and would pass the last comparison, so it is tested separately.
    // A stack that has dropped below level_ means the window was already closed by others.
    return level_ != no_window && windows.level != no_window && windows.level >= level_;
}

void TransientWindow::close() {
    if (is_open()) {
        // Its own levels go whatever they are, the first one too: nothing may keep its records.
        if (windows.shadow_active) remove_shadow();
        // The no_window test ends the loop after level 0 is popped: 255 is still >= level_ and
        // would index past the array.
        while (windows.level != no_window && windows.level >= level_) {
            WindowLevel& top = windows.levels[windows.level];
            restore_cells(top.geometry, top.saved_cells);
            pop_level();
        }
        rest_cursor_on_highlight();
    }
    level_ = no_window;
}

}  // namespace screen
