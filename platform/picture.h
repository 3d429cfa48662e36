// The grid as a picture for documents, reviews and chats, drawn as a terminal of sixteen
// colours shows it (the PC colours in the standard VGA shades, a black-on-black cell as a
// blank, the cursor where it is visible): SVG, which browsers, GitHub and manual pages show;
// an HTML page of one <pre> in the same colours, its text selectable; the plain rows; the rows
// with ANSI SGR colours for a terminal. Pure: the same grid and cursor give the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace platform {

enum class PictureFormat : uint8_t { svg, html, text, ansi };

// The format of that name ("svg", "html", "text", "ansi"), if it is one.
std::optional<PictureFormat> picture_format_named(std::string_view name);

// The cells of an SVG picture, in pixels.
inline constexpr int picture_cell_width = 10;
inline constexpr int picture_cell_height = 19;

// The picture of the grid. Text rows end in a line feed: `text` without the blanks at the
// end of a row, `ansi` with every cell, the colours reset at the end of each row.
std::string draw_picture(const Grid& grid, const CursorState& cursor, PictureFormat format);

}  // namespace platform
