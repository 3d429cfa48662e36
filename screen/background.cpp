// The background: the backdrop fill with the backdrop file written over it by a small
// teletype from the top-left cell, the three header rows, and the footer row of function-key
// labels. Nothing here is ever written past the last column.
#include "screen/background.h"

#include <cstring>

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

constexpr uint8_t kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0, kBottomRight = 0xD9;
constexpr uint8_t kHorizontal = 0xC4, kVertical = 0xB3;

// A console writing into the grid at the text cursor. Characters keep the attribute of the
// cell they land on, as a plain console leaves the backdrop colour in place.
struct Teletype {
    uint8_t column;
    uint8_t row;

    void scroll_up() {
        auto& cells = video.grid.cells;
        const size_t width = video.screen_columns;
        const uint8_t fill_attr = video.grid.at(column < width ? column : 0, video.last_row).attr;
        cells.erase(cells.begin(), cells.begin() + ptrdiff_t(width));
        cells.insert(cells.end(), width, platform::Cell{' ', fill_attr});
    }
    void line_feed() {
        if (row == video.last_row) scroll_up();
        else ++row;
    }
    void new_line() {
        column = 0;
        line_feed();
    }
    void glyph(uint8_t ch) {
        platform::Cell& cell = video.grid.at(column, row);
        cell.ch = ch;
        if (++column >= video.screen_columns) new_line();
    }
    void control(uint8_t b) {
        switch (b) {
            case '\n': new_line(); break;  // read as text: a line end starts the next row
            case '\r': column = 0; break;
            case '\b': if (column > 0) --column; break;
            case '\t':
                do glyph(' '); while (column % 8 != 0);
                break;
            case '\a': break;  // the bell has no cell
            default: glyph(b); break;  // other control codes show their glyphs
        }
    }
    // Writes a piece of bytes; UTF-8 sequences never contain bytes below 0x80, so the text
    // between control bytes decodes on its own.
    void write(std::string_view bytes) {
        size_t run = 0;
        for (size_t i = 0; i <= bytes.size(); ++i) {
            if (i < bytes.size() && uint8_t(bytes[i]) >= 0x20) continue;
            for (uint8_t ch : platform::decode_text(bytes.substr(run, i - run))) glyph(ch);
            if (i < bytes.size()) control(uint8_t(bytes[i]));
            run = i + 1;
        }
    }
};

// The bytes of `piece` up to a UTF-8 sequence left unfinished at its end, which the next
// piece completes. Bytes that only look like the start of one (code page 437 box drawing)
// are carried on too, and read the same either way.
size_t whole_characters(std::string_view piece) {
    size_t start = piece.size();
    for (size_t back = 0; back < 3 && start > 0; ++back) {
        const uint8_t b = uint8_t(piece[start - 1]);
        if ((b & 0xC0) != 0x80) break;
        --start;
    }
    if (start == 0) return piece.size();
    const uint8_t lead = uint8_t(piece[start - 1]);
    const size_t needs = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead < 0xF0 ? 3
                       : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    const size_t has = piece.size() - (start - 1);
    return needs > has ? start - 1 : piece.size();
}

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
        const size_t whole = c == '\n' ? length : whole_characters(bytes);
        tty.write(bytes.substr(0, whole));
        std::memmove(piece, piece + whole, length - whole);
        length -= whole;
        // A file that never ends (a device) must not hold off a hang-up or SIGTERM.
        platform::host().check_endings();
    }
    tty.write(std::string_view(piece, length));
    move_cursor(tty.column, tty.row);
}

void frame_row(uint8_t row, uint8_t left, uint8_t right, uint8_t attr) {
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
    fill_screen(s.backdrop_char, s.backdrop_color);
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
    put_cell(1, 1, ' ', text);
    // A text too long for the row is cut before the right border.
    int c = 2;
    for (uint8_t ch : platform::decode_text(header)) {
        if (c >= last) break;
        put_cell(uint8_t(c++), 1, ch, text);
    }
    for (; c < last; ++c) put_cell(uint8_t(c), 1, ' ', text);
    put_cell(last, 1, kVertical, frame);
    frame_row(2, kBottomLeft, kBottomRight, frame);
}

void draw_footer() {
    const uint8_t attr = script::settings.footer_color;
    const uint8_t row = video.last_row;
    const int columns = video.screen_columns;
    int c = 0;
    auto put = [&](uint8_t ch) {
        if (c < columns) put_cell(uint8_t(c), row, ch, attr);
        if (c < columns) ++c;
    };
    for (int key = 1; key <= 10; ++key) {
        if (script::slot_empty(key)) continue;
        script::MenuItem* slot = script::records.key_table[size_t(key)];
        put(' ');
        put('F');
        if (key == 10) {
            put('1');
            put('0');
        } else {
            put(uint8_t('0' + key));
        }
        put('=');
        put(' ');
        for (uint8_t ch : platform::decode_text(slot->text)) put(ch);
        put(' ');
        slot->number = uint8_t(c);  // label_end
    }
    // With no label the row is left alone and shows the backdrop.
    if (c > 0)
        for (int col = c; col < columns; ++col) put_cell(uint8_t(col), row, ' ', attr);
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
