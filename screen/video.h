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

void put_cell(uint8_t column, uint8_t row, uint8_t ch, uint8_t attr);
uint8_t get_attribute(uint8_t column, uint8_t row);
void set_attribute(uint8_t column, uint8_t row, uint8_t attr);
void fill_screen(uint8_t ch, uint8_t attr);
// Writes a text's decoded characters from (column, row) on, never past the last column.
// Returns the column after the last character written.
uint8_t put_text(uint8_t column, uint8_t row, std::string_view bytes, uint8_t attr);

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
