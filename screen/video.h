// screen/ is what is drawn: the cell grid (here), the window stack that says where the user
// is (windows.h), text boxes, and the background. It waits for nothing and decides nothing
// from the interaction; it uses script/ and platform/.
//
// The screen model: the grid of cells every drawing goes through, the cursor and the mouse
// pointer's counting semantics, and the video set-up that chooses colour or monochrome.
// All coordinates are 8-bit cell numbers from 0 at the top left; callers keep them on the
// screen. Drawing never talks to the terminal: `present` hands the grid to the platform.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace screen {

struct Video {
    uint8_t screen_columns = 80;
    uint8_t last_row = 24;
    platform::Grid grid;
    platform::CursorState cursor;     // the text cursor (hidden for most of the run)
    // Where the terminal's cursor rests while the text cursor is hidden: the first character
    // of the highlighted option, for screen readers and terminals that cannot hide it.
    uint8_t rest_column = 0, rest_row = 0;
    int pointer_visibility = -1;      // the mouse driver's counter: visible at 0
};
extern Video video;
void reset_video();

// Sets colour or monochrome from the display word ("mono", "color", any case, or empty),
// learns the screen size from the terminal, and gives the colour settings their defaults.
// Any other word: fatal error 7.
void init_video(std::string_view display_word);
void init_mouse();

// Cells take Unicode characters: a code page 437 byte is given as the character it shows
// (platform::cp437_to_unicode), never as the byte.
void put_cell(uint8_t column, uint8_t row, char32_t ch, uint8_t attr);
void put_cell(uint8_t column, uint8_t row, uint8_t, uint8_t attr) = delete;
void put_cell(uint8_t column, uint8_t row, int, uint8_t attr) = delete;
uint8_t get_attribute(uint8_t column, uint8_t row);
void set_attribute(uint8_t column, uint8_t row, uint8_t attr);
void fill_screen(char32_t ch, uint8_t attr);
void fill_screen(uint8_t, uint8_t attr) = delete;
void fill_screen(int, uint8_t attr) = delete;
// Writes a text's characters from (column, row) on, each in the cells it takes, stopping
// before `limit` (and the last column): a wide character that would cross it leaves a
// blank there instead, and combining marks go with the character before them. Returns the
// column after the last cell written.
uint8_t put_text(uint8_t column, uint8_t row, std::string_view bytes, uint8_t attr,
                 uint8_t limit = 255);
// The cells put_text writes for a text in at most `room` cells, from the first.
std::vector<platform::Cell> text_cells(std::string_view bytes, uint8_t attr, size_t room);

void hide_cursor();
void restore_cursor();
void move_cursor(uint8_t column, uint8_t row);
// The cell the terminal's cursor rests on while the text cursor is hidden.
void rest_cursor(uint8_t column, uint8_t row);

void show_pointer();
void hide_pointer();
platform::Pointer read_pointer();

// Hands the grid and the cursor to the terminal (done before every wait and ending).
void present();

}  // namespace screen
