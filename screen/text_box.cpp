// Text boxes: a single frame sized to its lines, every line centred, pushed on the window
// stack like a menu (the cells beneath are saved; close_windows restores them). The error box
// and the script's display boxes are text boxes. Placement is worked out in plain integers:
// a box that would have to start left of column 0 or above row 0 does not fit.
#include "screen/text_box.h"

#include <algorithm>

#include "platform/text.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/messages.h"
#include "script/records.h"
#include "script/settings.h"
#include "script/substitution.h"

namespace screen {

using script::Message;

namespace {

constexpr char32_t kTopLeft = U'┌', kTopRight = U'┐', kBottomLeft = U'└', kBottomRight = U'┘';
constexpr char32_t kHorizontal = U'─', kVertical = U'│';
const std::string kBlankLine = " ";
constexpr size_t kDisplayBoxLines = 25;

enum class BoxKind { window, background };

// The frame and the lines of a box at its place, every line centred.
void draw_box(const std::vector<std::string>& lines, const Geometry& g, uint8_t palette) {
    const int width = g.width;
    const uint8_t frame = script::palette_attribute(palette, 4);
    const uint8_t text = script::palette_attribute(palette, 1);
    put_cell(g.left, g.top, kTopLeft, frame);
    for (int c = g.left + 1; c < g.right; ++c) put_cell(uint8_t(c), g.top, kHorizontal, frame);
    put_cell(g.right, g.top, kTopRight, frame);
    for (size_t k = 0; k < lines.size(); ++k) {
        const auto r = uint8_t(g.top + 1 + k);
        put_cell(g.left, r, kVertical, frame);
        const int blanks = (width - int(platform::text_width(lines[k])) - 1) / 2;
        int c = g.left + 1;
        for (int n = 0; n < blanks; ++n) put_cell(uint8_t(c++), r, U' ', text);
        c = put_text(uint8_t(c), r, lines[k], text, g.right);
        for (; c < g.right; ++c) put_cell(uint8_t(c), r, U' ', text);
        put_cell(g.right, r, kVertical, frame);
    }
    put_cell(g.left, g.bottom, kBottomLeft, frame);
    for (int c = g.left + 1; c < g.right; ++c) put_cell(uint8_t(c), g.bottom, kHorizontal, frame);
    put_cell(g.right, g.bottom, kBottomRight, frame);
}

// Pushes, places and draws the box. False, with the stack as it was, when it does not fit
// (or when the stack has no room left, which only a box above a box could ask for).
bool place_box(const std::vector<std::string>& lines, uint8_t column, uint8_t row,
               uint8_t palette, BoxKind kind) {
    auto& w = windows;
    const uint8_t next_level = uint8_t(w.level + 1);
    if (next_level >= window_levels) return false;

    const std::optional<Geometry> placed = text_box_geometry(
        int(lines.size()), longest_line(lines), column, row, video.screen_columns, video.last_row);
    if (!placed) return false;
    const Geometry g = *placed;

    w.level = next_level;
    WindowLevel& entry = w.levels[w.level];
    entry = WindowLevel{};
    entry.geometry = g;
    if (kind == BoxKind::window) {
        // Kept, so that the box can be drawn again at another size.
        entry.content.box_lines = lines;
        entry.content.box_column = column;
        entry.content.box_row = row;
        entry.content.box_palette = palette;
        remove_shadow();  // saved with the cells, it would come back stuck
        entry.saved_cells = save_cells(g);
    }

    draw_box(lines, g, palette);

    if (kind == BoxKind::window) {
        if (w.shadow_active) draw_shadow(g);
        ++w.drawn_active;
    } else {
        pop_level();  // part of the background: nothing of it stays on the stack
        w.background_boxes.push_back(g);
    }
    return true;
}

}  // namespace

int longest_line(const std::vector<std::string>& lines) {
    size_t longest = 0;
    for (const auto& line : lines) longest = std::max(longest, platform::text_width(line));
    return int(longest);
}

std::optional<Geometry> text_box_geometry(int line_count, int longest, uint8_t column,
                                          uint8_t row, int columns, int last_row) {
    const int height = line_count + 1;
    const int width = longest + 3;
    int left = column == 255 ? (columns - width) / 2 : column;
    int top = row == 255 ? (last_row - height) / 2 : row;
    int right = left + width;
    int bottom = top + height;
    if (right >= columns) {  // may touch the last column
        right = columns - 1;
        left = right - width;
    }
    if (bottom >= last_row) {  // never reaches the footer row
        bottom = last_row - 1;
        top = bottom - height;
    }
    if (left < 0 || top < 0 || left >= right || top >= bottom) return std::nullopt;
    return Geometry{uint8_t(left), uint8_t(right), uint8_t(width),
                    uint8_t(top),  uint8_t(bottom), uint8_t(height)};
}

std::vector<std::string> display_lines(const script::CommandLine* first) {
    std::vector<std::string> lines;
    for (const auto* line = first; line && !line->text.empty() && line->text[0] == '"';
         line = line->next) {
        if (lines.size() == kDisplayBoxLines) continue;  // further quoted lines passed over
        std::string text = script::expand_text(std::string_view(line->text).substr(1));
        if (auto quote = text.find('"'); quote != std::string::npos) text.resize(quote);
        lines.push_back(std::move(text));
    }
    return lines;
}

Refusal open_text_box(const std::vector<std::string>& lines, uint8_t column, uint8_t row,
                      uint8_t palette) {
    return place_box(lines, column, row, palette, BoxKind::window) ? Refusal::OPENED
                                                                   : Refusal::BOX_TOO_LARGE;
}

std::vector<std::string> error_lines(std::string_view first, std::string_view second) {
    return {script::message(Message::ERROR_HEADING), kBlankLine, std::string(first),
            std::string(second), kBlankLine, script::message(Message::PRESS_ANY_KEY)};
}

void draw_text_box(const WindowLevel& box) {
    draw_box(box.content.box_lines, box.geometry, box.content.box_palette);
    if (windows.shadow_active) draw_shadow(box.geometry);
    ++windows.drawn_active;
}

std::optional<Geometry> place_text_box(const WindowLevel& box, int columns, int last_row) {
    return text_box_geometry(int(box.content.box_lines.size()), longest_line(box.content.box_lines),
                             box.content.box_column,
                             box.content.box_row, columns, last_row);
}

bool draw_display_box(const script::DisplayBox& box) {
    return place_box(display_lines(box.lines), box.column, box.row, box.palette,
                     BoxKind::background);
}

}  // namespace screen
