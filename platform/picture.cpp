// The picture writers. Each walks the grid row by row in runs of cells that look alike; the
// text of every cell comes from one function, and its colours from the terminal's look of
// its attribute (cell_look at sixteen colours), so that every format shows what the
// terminal host draws.
#include "platform/picture.h"

#include <array>
#include <string>

#include "platform/presenter.h"
#include "platform/text.h"

namespace platform {
namespace {

// The standard VGA shades of the sixteen colours, by ANSI number (the numbers of CellLook).
constexpr std::array<std::string_view, 16> shades = {
    "#000000", "#aa0000", "#00aa00", "#aa5500", "#0000aa", "#aa00aa", "#00aaaa", "#aaaaaa",
    "#555555", "#ff5555", "#55ff55", "#ffff55", "#5555ff", "#ff55ff", "#55ffff", "#ffffff"};

constexpr std::string_view font_family =
    "'DejaVu Sans Mono','Liberation Mono',Menlo,Consolas,monospace";
// The glyphs fill the cell: DejaVu Sans Mono advances 0.602 of its size, and its lines reach
// 0.928 above and 0.236 below the baseline.
constexpr std::string_view svg_font_size = "16.6px";
constexpr int svg_baseline = 15;
constexpr int svg_cursor_height = 2;  // the PC's underline cursor

CellLook look_of(const Cell& cell) { return cell_look(cell.attr, ColorLevel::sixteen); }

// The text of a cell as the picture shows it: its character with its marks as UTF-8, nothing
// for the right half of a wide character, a blank where the terminal shows nothing (black on
// black). Every format takes a cell's text from here.
void append_shown_text(std::string& out, const Cell& cell, const CellLook& look) {
    if (look.hidden) {
        out += ' ';
        return;
    }
    append_cell_text(out, cell);
}

// Whether the cell shows no ink: its colour does not matter, so it joins any run.
bool shows_blank(const Cell& cell, const CellLook& look) { return look.hidden || cell.ch == U' '; }

// UTF-8 text in XML: the markup characters escaped, and what XML cannot hold (control
// characters, U+FFFE, U+FFFF) as U+FFFD.
void append_xml(std::string& out, std::string_view text) {
    constexpr std::string_view replacement = "\xEF\xBF\xBD";
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '"': out += "&quot;"; continue;
        default: break;
        }
        if (uint8_t(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            out += replacement;
        } else if (uint8_t(c) == 0xEF && text.substr(i, 2) == "\xEF\xBF" && i + 2 < text.size() &&
                   (uint8_t(text[i + 2]) == 0xBE || uint8_t(text[i + 2]) == 0xBF)) {
            out += replacement;
            i += 2;
        } else {
            out += c;
        }
    }
}

void append_number(std::string& out, int n) { out += std::to_string(n); }

// The background of most cells: the picture's own, under which only the others are drawn.
uint8_t common_background(const Grid& grid) {
    std::array<int, 8> count{};
    for (const Cell& cell : grid.cells) ++count[look_of(cell).bg & 7];
    uint8_t most = 0;
    for (uint8_t bg = 1; bg < count.size(); ++bg)
        if (count[bg] > count[most]) most = bg;
    return most;
}

int row_count(const Grid& grid) { return grid.last_row + 1; }

std::string svg(const Grid& grid, const CursorState& cursor) {
    const int width = grid.columns * picture_cell_width;
    const int height = row_count(grid) * picture_cell_height;
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    append_number(out, width);
    out += "\" height=\"";
    append_number(out, height);
    out += "\" viewBox=\"0 0 ";
    append_number(out, width);
    out += ' ';
    append_number(out, height);
    out += "\">\n<style>text{font-family:";
    out += font_family;
    out += ";font-size:";
    out += svg_font_size;
    out += ";white-space:pre}.k{animation:k 1s step-end infinite}@keyframes k{50%{opacity:0}}"
           "</style>\n";

    // The backgrounds: the common one whole, then each run of another along a row.
    const uint8_t common = common_background(grid);
    out += "<g shape-rendering=\"crispEdges\">\n<rect width=\"";
    append_number(out, width);
    out += "\" height=\"";
    append_number(out, height);
    out += "\" fill=\"";
    out += shades[common];
    out += "\"/>\n";
    for (int row = 0; row < row_count(grid); ++row) {
        for (int column = 0; column < grid.columns;) {
            const uint8_t bg = look_of(grid.at(uint8_t(column), uint8_t(row))).bg;
            int end = column + 1;
            while (end < grid.columns && look_of(grid.at(uint8_t(end), uint8_t(row))).bg == bg) ++end;
            if (bg != common) {
                out += "<rect x=\"";
                append_number(out, column * picture_cell_width);
                out += "\" y=\"";
                append_number(out, row * picture_cell_height);
                out += "\" width=\"";
                append_number(out, (end - column) * picture_cell_width);
                out += "\" height=\"";
                append_number(out, picture_cell_height);
                out += "\" fill=\"";
                out += shades[bg];
                out += "\"/>\n";
            }
            column = end;
        }
    }
    out += "</g>\n";

    // The text: a row is one text element, every character placed at its cell (a wide one at
    // the first of its two), in runs of one colour.
    std::string x_list, run_text, cell_text;
    for (int row = 0; row < row_count(grid); ++row) {
        x_list.clear();
        std::string runs;
        bool open = false;
        CellLook run_look;
        bool run_has_ink = false;
        const auto close_run = [&] {
            if (!open) return;
            runs += "<tspan fill=\"";
            runs += shades[run_look.fg & 15];
            runs += run_look.blink ? "\" class=\"k\">" : "\">";
            append_xml(runs, run_text);
            runs += "</tspan>";
            run_text.clear();
            open = false;
        };
        for (int column = 0; column < grid.columns; ++column) {
            const Cell& cell = grid.at(uint8_t(column), uint8_t(row));
            const CellLook look = look_of(cell);
            cell_text.clear();
            append_shown_text(cell_text, cell, look);
            if (cell_text.empty()) continue;
            const bool ink = !shows_blank(cell, look);
            if (open && ink && run_has_ink && (look.fg != run_look.fg || look.blink != run_look.blink))
                close_run();
            if (!open) {
                open = true;
                run_look = look;
                run_has_ink = false;
            }
            if (ink && !run_has_ink) {
                run_look = look;
                run_has_ink = true;
            }
            run_text += cell_text;
            // A place for every character of the cell (browsers take the list by character):
            // its combining marks at their base's, which leaves them on it.
            for (const char byte : cell_text) {
                if ((uint8_t(byte) & 0xC0) == 0x80) continue;
                if (!x_list.empty()) x_list += ' ';
                append_number(x_list, column * picture_cell_width);
            }
        }
        close_run();
        out += "<text xml:space=\"preserve\" x=\"";
        out += x_list;
        out += "\" y=\"";
        append_number(out, row * picture_cell_height + svg_baseline);
        out += "\">";
        out += runs;
        out += "</text>\n";
    }

    if (cursor.visible && cursor.column < grid.columns && cursor.row <= grid.last_row) {
        out += "<rect x=\"";
        append_number(out, cursor.column * picture_cell_width);
        out += "\" y=\"";
        append_number(out, (cursor.row + 1) * picture_cell_height - svg_cursor_height);
        out += "\" width=\"";
        append_number(out, picture_cell_width);
        out += "\" height=\"";
        append_number(out, svg_cursor_height);
        out += "\" fill=\"";
        out += shades[look_of(grid.at(cursor.column, cursor.row)).fg & 15];
        out += "\"/>\n";
    }
    out += "</svg>\n";
    return out;
}

std::string html(const Grid& grid, const CursorState& cursor) {
    std::string out =
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Corvalis</title>\n"
        "<style>\nbody{margin:0;background:#000}\npre{margin:0;display:inline-block;font-family:";
    out += font_family;
    out += ";font-size:16px;line-height:19px}\n";
    for (size_t n = 0; n < shades.size(); ++n) {
        out += ".f" + std::to_string(n) + "{color:" + std::string(shades[n]) + "}";
        if (n < 8) out += ".b" + std::to_string(n) + "{background:" + std::string(shades[n]) + "}";
        out += '\n';
    }
    out += ".k{animation:k 1s step-end infinite}@keyframes k{50%{opacity:0}}\n"
           ".u{text-decoration:underline}\n</style>\n</head>\n<body>\n<pre>";
    std::string run_text;
    for (int row = 0; row < row_count(grid); ++row) {
        if (row > 0) out += '\n';
        for (int column = 0; column < grid.columns;) {
            const auto is_cursor = [&](int c) {
                return cursor.visible && cursor.row == row && cursor.column == c;
            };
            const Cell& first = grid.at(uint8_t(column), uint8_t(row));
            const CellLook look = look_of(first);
            const bool underlined = is_cursor(column);
            run_text.clear();
            int end = column;
            while (end < grid.columns) {
                const Cell& cell = grid.at(uint8_t(end), uint8_t(row));
                const CellLook l = look_of(cell);
                if (end > column && (l.fg != look.fg || l.bg != look.bg || l.blink != look.blink ||
                                     is_cursor(end) || underlined))
                    break;
                append_shown_text(run_text, cell, l);
                ++end;
            }
            out += "<span class=\"f";
            append_number(out, look.fg & 15);
            out += " b";
            append_number(out, look.bg & 7);
            if (look.blink) out += " k";
            if (underlined) out += " u";
            out += "\">";
            append_xml(out, run_text);
            out += "</span>";
            column = end;
        }
    }
    out += "</pre>\n</body>\n</html>\n";
    return out;
}

std::string text(const Grid& grid) {
    std::string out, row_text;
    for (int row = 0; row < row_count(grid); ++row) {
        row_text.clear();
        for (int column = 0; column < grid.columns; ++column) {
            const Cell& cell = grid.at(uint8_t(column), uint8_t(row));
            append_shown_text(row_text, cell, look_of(cell));
        }
        row_text.erase(row_text.find_last_not_of(' ') + 1);
        out += row_text;
        out += '\n';
    }
    return out;
}

void append_sgr(std::string& out, const CellLook& look) {
    out += "\x1b[0;";
    append_number(out, look.fg < 8 ? 30 + look.fg : 90 + (look.fg - 8));
    out += ';';
    append_number(out, 40 + (look.bg & 7));
    if (look.blink) out += ";5";
    out += 'm';
}

std::string ansi(const Grid& grid) {
    std::string out;
    for (int row = 0; row < row_count(grid); ++row) {
        bool first = true;
        CellLook pen;
        for (int column = 0; column < grid.columns; ++column) {
            const Cell& cell = grid.at(uint8_t(column), uint8_t(row));
            const CellLook look = look_of(cell);
            if (first || look.fg != pen.fg || look.bg != pen.bg || look.blink != pen.blink) {
                append_sgr(out, look);
                pen = look;
                first = false;
            }
            append_shown_text(out, cell, look);
        }
        out += "\x1b[0m\n";
    }
    return out;
}

}  // namespace

std::optional<PictureFormat> picture_format_named(std::string_view name) {
    if (name == "svg") return PictureFormat::svg;
    if (name == "html") return PictureFormat::html;
    if (name == "text") return PictureFormat::text;
    if (name == "ansi") return PictureFormat::ansi;
    return std::nullopt;
}

std::string draw_picture(const Grid& grid, const CursorState& cursor, PictureFormat format) {
    switch (format) {
    case PictureFormat::svg: return svg(grid, cursor);
    case PictureFormat::html: return html(grid, cursor);
    case PictureFormat::text: return text(grid);
    case PictureFormat::ansi: return ansi(grid);
    }
    return {};
}

}  // namespace platform
