// The background: the backdrop fill with the backdrop file written over it by a small
// teletype from the top-left cell, the three header rows, and the footer row of function-key
// labels. Nothing here is ever written past the last column.
#include "screen/background.h"

#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/messages.h"
#include "script/records.h"
#include "script/settings.h"

namespace screen {

using script::Message;
namespace {

constexpr char32_t kTopLeft = U'┌', kTopRight = U'┐', kBottomLeft = U'└', kBottomRight = U'┘';
constexpr char32_t kHorizontal = U'─', kVertical = U'│';

// A console writing into the grid at the text cursor. Characters keep the attribute of the
// cell they land on, as a plain console leaves the backdrop colour in place. A wide
// character that does not fit in what is left of a row goes to the next one, as terminals
// do; a combining mark goes with the character before the cursor.
struct Teletype {
    uint8_t column;
    uint8_t row;

    void scroll_up() {
        auto& cells = video.grid.cells;
        const size_t width = video.screen_columns;
        const uint8_t fill_attr = video.grid.at(column < width ? column : 0, video.last_row).attr;
        cells.erase(cells.begin(), cells.begin() + ptrdiff_t(width));
        cells.insert(cells.end(), width, platform::make_cell(U' ', fill_attr));
    }
    void line_feed() {
        if (row == video.last_row) scroll_up();
        else ++row;
    }
    void new_line() {
        column = 0;
        line_feed();
    }
    void glyph(char32_t ch, int width = 1) {
        if (width == 0) {
            if (column > 0) {
                platform::Cell& before = video.grid.at(uint8_t(column - 1), row);
                platform::Cell& base = platform::is_wide_right(before) && column > 1
                                           ? video.grid.at(uint8_t(column - 2), row)
                                           : before;
                base = platform::with_mark(base, ch);
            }
            return;
        }
        if (width == 2 && column + 1 >= video.screen_columns) {
            if (video.screen_columns < 2) return;
            new_line();
        }
        platform::Cell& cell = video.grid.at(column, row);
        cell = platform::make_cell(ch, uint8_t(cell.attr), width == 2);
        if (width == 2) {
            platform::Cell& right = video.grid.at(uint8_t(column + 1), row);
            right = platform::make_cell(platform::wide_right, uint8_t(cell.attr));
            ++column;
        }
        if (++column >= video.screen_columns) new_line();
    }
    void control(uint8_t b) {
        switch (b) {
            case '\n': new_line(); break;  // read as text: a line end starts the next row
            case '\r': column = 0; break;
            case '\b': if (column > 0) --column; break;
            case '\t':
                do glyph(U' '); while (column % 8 != 0);
                break;
            case '\a': break;  // the bell has no cell
            default: glyph(platform::cp437_to_unicode(b)); break;  // other control codes: glyphs
        }
    }
    // Writes a piece of bytes; UTF-8 sequences never contain bytes below 0x80, so the text
    // between control bytes decodes on its own.
    void write(std::string_view bytes) {
        size_t run = 0;
        for (size_t i = 0; i <= bytes.size(); ++i) {
            if (i < bytes.size() && uint8_t(bytes[i]) >= 0x20) continue;
            for (size_t k = run; k < i;) {
                const platform::TextCharacter t = platform::character_at(bytes, k);
                glyph(t.ch, t.width);
                k += t.bytes;
            }
            if (i < bytes.size()) control(uint8_t(bytes[i]));
            run = i + 1;
        }
    }
};

// The file is read in pieces of at most 139 bytes, each ending at a line end where one
// comes first, so that a file without line ends (or without an end) needs no more memory
// than a piece.
void copy_backdrop_file(const std::string& name) {
    platform::InputFile file;
    if (!file.open(name, platform::InputFile::Reads::BYTES)) return;  // the filled backdrop remains
    // From the top-left cell at every drawing, wherever a prompt or an earlier copy left
    // the text cursor: the backdrop looks the same each time.
    Teletype tty{0, 0};
    constexpr size_t piece_room = 139;
    char piece[piece_room];
    size_t length = 0;
    for (;;) {
        const int c = file.get();
        // Ctrl-Z ends a file read as text.
        if (c == EOF || c == 0x1A) break;
        piece[length++] = char(c);
        if (c != '\n' && length < piece_room) continue;
        const std::string_view bytes(piece, length);
        const size_t whole = c == '\n' ? length : platform::whole_characters(bytes);
        tty.write(bytes.substr(0, whole));
        std::memmove(piece, piece + whole, length - whole);
        length -= whole;
        // A file that never ends (a device) must not hold off a hang-up or SIGTERM.
        platform::host().check_endings();
    }
    tty.write(std::string_view(piece, length));
    move_cursor(tty.column, tty.row);
}

void frame_row(uint8_t row, char32_t left, char32_t right, uint8_t attr) {
    const uint8_t last = uint8_t(video.screen_columns - 1);
    put_cell(0, row, left, attr);
    for (int c = 1; c < last; ++c) put_cell(uint8_t(c), row, kHorizontal, attr);
    put_cell(last, row, right, attr);
}

// The column where function key i's label starts: the end of the nearest label below it.
uint8_t label_start(int i) {
    for (int k = i - 1; k >= 1; --k)
        if (!script::slot_empty(k)) return script::records.key_table[size_t(k)]->number;
    return 0;
}

void paint_label(int i, uint8_t attr) {
    const uint8_t end = script::records.key_table[size_t(i)]->number;
    hide_pointer();
    for (int x = label_start(i); x < end; ++x) set_attribute(uint8_t(x), video.last_row, attr);
    show_pointer();
}

}  // namespace

Footer footer;
void reset_footer() { footer = Footer{}; }

void draw_backdrop() {
    const auto& s = script::settings;
    fill_screen(platform::cp437_to_unicode(s.backdrop_char), s.backdrop_color);
    windows.shadow_drawn = false;  // whatever shadow there was is painted over
    windows.background_boxes.clear();  // and every display box
    if (s.backdrop_file) copy_backdrop_file(*s.backdrop_file);
}

void draw_header() {
    const auto& s = script::settings;
    const uint8_t text = script::palette_attribute(s.header_palette, 1);
    const uint8_t frame = script::palette_attribute(s.header_palette, 4);
    const uint8_t last = uint8_t(video.screen_columns - 1);
    const std::string& header =
        s.header_message ? *s.header_message : script::message(Message::BANNER);

    frame_row(0, kTopLeft, kTopRight, frame);
    put_cell(0, 1, kVertical, frame);
    put_cell(1, 1, U' ', text);
    // A text too long for the row is cut before the right border.
    int c = put_text(2, 1, header, text, last);
    for (; c < last; ++c) put_cell(uint8_t(c), 1, U' ', text);
    put_cell(last, 1, kVertical, frame);
    frame_row(2, kBottomLeft, kBottomRight, frame);
}

void draw_footer() {
    const uint8_t attr = script::settings.footer_color;
    const uint8_t row = video.last_row;
    const int columns = video.screen_columns;
    int c = 0;
    auto put = [&](std::string_view text) {
        if (c < columns) c = put_text(uint8_t(c), row, text, attr);
    };
    for (int key = 1; key <= 10; ++key) {
        if (script::slot_empty(key)) continue;
        script::MenuItem* slot = script::records.key_table[size_t(key)];
        put(" F");
        put(std::to_string(key));
        put("= ");
        put(slot->text);
        put(" ");
        slot->number = uint8_t(c);  // label_end
    }
    // With no label the row is left alone and shows the backdrop.
    if (c > 0)
        for (int col = c; col < columns; ++col) put_cell(uint8_t(col), row, U' ', attr);
}

uint8_t label_at(uint8_t column) {
    for (int k = 1; k <= 10; ++k)
        if (!script::slot_empty(k) && script::records.key_table[size_t(k)]->number > column)
            return uint8_t(k);
    return 0;
}

void light_label(uint8_t key) {
    if (key == footer.hot_label) return;
    clear_label_highlight();
    if (key == 0) return;
    footer.hot_label = key;
    paint_label(key, script::settings.footer_highlight_color);
}

void clear_label_highlight() {
    if (footer.hot_label == 0) return;
    if (!script::slot_empty(footer.hot_label))
        paint_label(footer.hot_label, script::settings.footer_color);
    footer.hot_label = 0;
}

}  // namespace screen
