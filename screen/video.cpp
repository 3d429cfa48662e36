// The cell grid, the cursor and pointer, and the choice of colour or monochrome.
#include "screen/video.h"

#include <algorithm>

#include "app/fatal.h"
#include "platform/text.h"
#include "script/settings.h"

namespace screen {

using script::Message;

// Keeps the whole screen as a grid of cells in the shared `video` and hands it to the host in one
// go. The drawing functions change only that grid, so nothing they draw reaches the terminal
// before present is called. init_video has to come first: it sizes the grid and sets
// screen_columns and last_row, the bounds that the cell and text functions check against. Text
// passes through text_cells, which turns bytes into cells, and put_text, which copies them into a
// row.
Video video;
void reset_video() { video = Video{}; }

namespace {

// Overwrites every setting that init_video gives a colour value; one left out here would keep its
// colour value on a monochrome screen.
void monochrome_defaults() {
    auto& s = script::settings;
    s.color_mode = false;
    s.default_palette = 8;
    s.header_palette = 9;
    s.error_palette = 9;
    s.message_palette = 9;
    s.backdrop_color = 0x07;
    s.footer_color = 0x0F;
    s.footer_highlight_color = 0x04;
}

}  // namespace

void init_video(std::string_view display_word) {
    auto& s = script::settings;
    s.color_mode = true;
    s.default_palette = 0;
    s.header_palette = 1;
    s.error_palette = 2;
    s.message_palette = 3;
    s.backdrop_color = 0x13;
    s.footer_color = 0x1F;
    s.footer_highlight_color = 0x71;

    if (platform::same_ascii_letters(display_word, "mono")) {
        monochrome_defaults();
    } else if (platform::same_ascii_letters(display_word, "color") || display_word.empty()) {
        // colour defaults kept
    } else {
        app::fatal_error(Message::BAD_PARAMETER);
    }
    // "color" does not override a terminal without colours.
    if (!platform::host().has_colors()) monochrome_defaults();

    const uint8_t columns = platform::host().columns();
    const uint8_t rows = platform::host().rows();
    // last_row is an index, so 25 rows give 24. Zero rows must not reach the subtraction, which
    // would wrap to 255.
    if (rows == 0 || columns == 0) {
        video.screen_columns = 80;
        video.last_row = 24;
    } else {
        video.screen_columns = columns;
        video.last_row = uint8_t(rows - 1);
    }
    video.grid.resize(video.screen_columns, video.last_row);
    video.cursor = platform::CursorState{};
    video.rest_column = video.rest_row = 0;
}

void init_mouse() {
    platform::host().enable_mouse();
    video.pointer_visibility = -1;
}

void put_cell(uint8_t column, uint8_t row, char32_t ch, uint8_t attr) {
    if (column >= video.screen_columns || row > video.last_row) return;
    video.grid.at(column, row) = platform::make_cell(ch, attr);
}

uint8_t get_attribute(uint8_t column, uint8_t row) {
    if (column >= video.screen_columns || row > video.last_row) return 0;
    return video.grid.at(column, row).attr;
}

// The character stays as it is, which lets paint_label light a footer label without writing its
// text again.
void set_attribute(uint8_t column, uint8_t row, uint8_t attr) {
    if (column >= video.screen_columns || row > video.last_row) return;
    video.grid.at(column, row).attr = attr;
}

void fill_screen(char32_t ch, uint8_t attr) {
    const platform::Cell cell = platform::make_cell(ch, attr);
    for (auto& c : video.grid.cells) c = cell;
}

// Never returns more than `room` cells. With room 4, "a" and two wide characters give "a", both
// halves of the first, and a blank for the second.
std::vector<platform::Cell> text_cells(std::string_view bytes, uint8_t attr, size_t room) {
    std::vector<platform::Cell> cells;
    cells.reserve(std::min(bytes.size(), room));
    // Where the character that combining marks go with stands; none before the first.
    size_t base = SIZE_MAX;
    for (size_t i = 0; i < bytes.size();) {
        const platform::TextCharacter t = platform::character_at(bytes, i);
        i += t.bytes;
        if (t.width == 0) {
            if (base != SIZE_MAX) cells[base] = platform::with_mark(cells[base], t.ch);
            continue;
        }
        if (cells.size() + t.width > room) {
            // Half a wide character would be cut off: a blank where it would start.
            if (cells.size() < room) cells.push_back(platform::make_cell(U' ', attr));
            break;
        }
        // Taken before the right half is added, so marks after a wide character join its left
        // half.
        base = cells.size();
        cells.push_back(platform::make_cell(t.ch, attr, t.width == 2));
        if (t.width == 2) cells.push_back(platform::make_cell(platform::wide_right, attr));
    }
    return cells;
}

// `limit` is exclusive. The result is the column after the last cell written, so calls can be
// chained and the rest of a row filled from there; it equals `column` when nothing was written.
uint8_t put_text(uint8_t column, uint8_t row, std::string_view bytes, uint8_t attr,
                 uint8_t limit) {
    const int end = std::min<int>(limit, video.screen_columns);
    if (row > video.last_row || column >= end) return column;
    int c = column;
    for (const platform::Cell& cell : text_cells(bytes, attr, size_t(end - column)))
        video.grid.at(uint8_t(c++), row) = cell;
    return uint8_t(c);
}

void hide_cursor() { video.cursor.visible = false; }
void restore_cursor() { video.cursor.visible = true; }
void move_cursor(uint8_t column, uint8_t row) {
    video.cursor.column = column;
    video.cursor.row = row;
}

// The terminal draws its own pointer; only the counting is kept.
void show_pointer() {
    // Hides nest: after two hides from 0 the count is -2 and takes two shows to return. A show at
    // 0 changes nothing.
    if (video.pointer_visibility < 0) ++video.pointer_visibility;
}
void hide_pointer() { --video.pointer_visibility; }
platform::Pointer read_pointer() { return platform::host().read_pointer(); }

void rest_cursor(uint8_t column, uint8_t row) {
    video.rest_column = column;
    video.rest_row = row;
}

void present() {
    // Works on a copy, so a hidden cursor is sent to the rest position while video.cursor keeps
    // its own place for restore_cursor.
    platform::CursorState cursor = video.cursor;
    if (!cursor.visible) {
        cursor.column = video.rest_column;
        cursor.row = video.rest_row;
    }
    cursor.placed = true;
    platform::host().present(video.grid, cursor);
}

}  // namespace screen
