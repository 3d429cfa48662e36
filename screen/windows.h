// The window stack: where the user is. Menu windows and text boxes opened on top of each
// other, each level with its menu, its highlighted line, its place on the screen, how its
// option was chosen and the cells under it. Drawing a menu active or inactive, the highlight
// bar, the one-cell shadow, closing. Nothing here waits for the user or shows why a window
// could not open: opening gives the reason as a value (interaction/boxes.h shows it).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "script/records.h"

namespace screen {

// How the option at a level was chosen, as the hand-off record keeps it: in the menu, or run
// through key slot s (slot 0 the timer, 1-10 the function keys, from 11 the key definitions).
constexpr uint16_t chosen_in_menu = 10;
constexpr uint16_t chosen_by_slot(uint8_t slot) { return uint16_t(11 + slot); }

// A window's place in screen cells: the frame's columns and rows.
struct Geometry {
    uint8_t left = 0, right = 0, width = 0;
    uint8_t top = 0, bottom = 0, height = 0;
    bool operator==(const Geometry&) const = default;
};

// What a level needs to be drawn again at another size (a rebuilt screen) beyond its menu: a
// text box's lines, the place it asked for and its palette; an input box's shown characters
// (the typed text as drawing decodes it, or an X for each character of a password), and
// whether its row is the default one below the middle of the screen, which follows the
// screen's height.
struct LevelContent {
    std::vector<std::string> box_lines;
    uint8_t box_column = 255, box_row = 255, box_palette = 0;
    bool input_box = false;
    bool row_below_middle = false;
    std::string input;
};

struct WindowLevel {
    script::Menu* menu = nullptr;      // none for a text box
    script::MenuItem* item = nullptr;  // the highlighted line, or the one whose option runs
    Geometry geometry;
    uint16_t choice_code = chosen_in_menu;
    bool numbered = false;                    // the options show their quick-select characters
    std::vector<platform::Cell> saved_cells;  // the cells under the window; none for level 0
    LevelContent content;
};

constexpr int window_levels = 11;
constexpr uint8_t no_window = 255;

struct WindowStack {
    std::array<WindowLevel, window_levels> levels;
    uint8_t level = no_window;
    bool shadow_active = false;
    // Attributes the shadow covered: k (1 … width + 1) the row below, screen_columns + k
    // (1 … height) the column to the right.
    std::vector<uint8_t> shadow_cells;
    // Whether a shadow is on the screen now, and the window it was drawn for, so that it is
    // removed exactly once and from the cells it covered.
    bool shadow_drawn = false;
    Geometry shadow_window;
    // Where the display boxes stand: part of the background, above the header, and on no
    // level of the stack.
    std::vector<Geometry> background_boxes;
    // Windows drawn active so far: the pointer's next look over a new window counts as a move.
    uint32_t drawn_active = 0;
};
extern WindowStack windows;
void reset_windows();

// The window the user works in: the top level, or null when nothing is open.
WindowLevel* top_level();
// The palette of the top window's menu, which the boxes of its option take; the script's
// default palette when no menu is on top.
uint8_t top_palette();

// The size of a menu's window: its lines + 3 rows, its widest text + 3 columns (+ 6 for a
// numbered option with quick-select on).
struct MenuSize {
    int width = 0;
    int height = 0;
};
MenuSize menu_size(const script::Menu& menu, bool quickselect);
// Whether a window of that size fits on a screen of `columns` x (`last_row` + 1) between the
// header and the footer.
bool menu_fits(MenuSize size, int columns, int last_row);
// The menu's first line that can be chosen, or nullptr.
script::MenuItem* first_option_of(const script::Menu& menu);

// Why a window did not open; OPENED when it did.
enum class Refusal : uint8_t {
    OPENED,
    NO_MENU,         // nothing to open (a label that names no menu)
    TOO_MANY,        // ten windows are open
    MENU_TOO_LARGE,  // the menu does not fit on the screen
    NO_OPTIONS,      // the menu has no line that can be chosen
    BOX_TOO_LARGE,   // the text box does not fit on the screen
};

// Where a menu's window stands as level `level` on a screen of `columns` x (`last_row` + 1),
// above the first menu at `first` (from which cascading steps), at the menu's row or at
// `row`; nothing when it does not fit.
std::optional<Geometry> place_menu(const script::Menu& menu, uint8_t level, bool numbered,
                                   const Geometry& first, int columns, int last_row,
                                   std::optional<uint8_t> row = std::nullopt);
// Sizes, places and saves a menu window as the new top level, its first option highlighted;
// `numbered`: its options show their quick-select characters. The caller then draws it.
// Nothing changes when it is refused.
Refusal open_menu_window(script::Menu* menu, bool numbered);
// Draws the top window: active with nullptr, inactive with that line marked.
void draw_menu_window(const script::MenuItem* line);
// Draws the menu of a lower level the same way (a screen rebuilt from the stack).
void draw_level(uint8_t level, const script::MenuItem* line);
// Moves the top window's highlight to the line (and records it there).
void move_highlight(script::MenuItem* line);
// The terminal's cursor onto the first character of the highlighted line of the highest menu
// open (a box above it leaves it there).
void rest_cursor_on_highlight();
// An input box's line: as much of the end of what it shows (content.input) as fits before
// the cell kept for the cursor, in the option colours, blanks over the rest of the first
// `blank_to` cells (what it showed before); the cursor after it. The cells it shows now.
size_t draw_input_line(const WindowLevel& level, size_t blank_to = 0);
// Closes `count` windows from the top, restoring the cells under each; the first menu stays.
void close_windows(int count = 1);
void pop_level();
std::vector<platform::Cell> save_cells(const Geometry& g);
void restore_cells(const Geometry& g, std::vector<platform::Cell>& buffer);
// The shadow of a window (attributes only); removing puts back what it covered.
void draw_shadow(const Geometry& g);
void remove_shadow();
// Writes a cell of the background behind the windows (the header's clock): on the screen
// where nothing covers it; where a window or box does, into the saved cells of the lowest
// one, so that it shows when that one closes; under a display box not at all. Under the
// shadow only the character changes now, the attribute when the shadow goes.
void put_background_cell(uint8_t column, uint8_t row, platform::Cell cell);
// Allocates shadow_cells for the screen size.
void allocate_shadow_cells();

// A window that lives for one question: the menu it shows, its lines and their texts are its
// own, and leaving its scope, however it is left, closes it if it is still open, with every
// window opened above it. Prompts, the choice lists, "Exit Menu?" and the boxes that wait for
// a key are these.
class TransientWindow {
public:
    TransientWindow() = default;
    TransientWindow(const TransientWindow&) = delete;
    TransientWindow& operator=(const TransientWindow&) = delete;
    ~TransientWindow() { close(); }

    // The menu's title, place and palette; its lines are added with add_line.
    void set_title(std::string_view title);
    void place(uint8_t column, uint8_t row, uint8_t palette);
    // A line of the menu, numbered after the last; a choosable one is an option.
    script::MenuItem& add_line(std::string_view text, bool choosable);
    const script::Menu& menu() const { return menu_; }

    // Opens the menu as the new top level window, or the box of `lines`.
    Refusal open_menu(bool numbered);
    Refusal open_box(const std::vector<std::string>& lines, uint8_t column, uint8_t row,
                     uint8_t palette);
    bool is_open() const;
    // Closes it now, and whatever was opened above it; nothing when it is not open.
    void close();

private:
    Refusal opened(Refusal result);

    script::TextStore texts_{256};
    script::Menu menu_;
    script::RecordStore<script::MenuItem> lines_{16};
    // The commands its options have, never run: one record.
    script::RecordStore<script::CommandLine> choosable_{1};
    uint8_t level_ = no_window;
};

}  // namespace screen
