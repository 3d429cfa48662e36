// The picture writers on small grids: each format shows a cell's glyph (code page 437 as its
// Unicode character, a black-on-black cell as a blank) in the colours the terminal host gives
// its attribute at sixteen colours; markup characters are escaped; the same grid gives the
// same bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/picture.h"
#include "platform/text.h"

namespace {

using platform::Cell;
using platform::CursorState;
using platform::Grid;
using platform::PictureFormat;

// A grid of one row per text, each ASCII character a cell of attribute `attr`.
Grid grid_of(const std::vector<std::string>& rows, uint8_t attr = 0x07) {
    Grid g;
    g.resize(uint8_t(rows.at(0).size()), uint8_t(rows.size() - 1));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            g.at(uint8_t(c), uint8_t(r)) = platform::make_cell(char32_t(rows[r][c]), attr);
    return g;
}

std::string draw(const Grid& g, PictureFormat f, CursorState cursor = {}) {
    return platform::draw_picture(g, cursor, f);
}

TEST(PictureFormats, NamedAsTheCommandLineNamesThem) {
    EXPECT_EQ(platform::picture_format_named("svg"), PictureFormat::svg);
    EXPECT_EQ(platform::picture_format_named("html"), PictureFormat::html);
    EXPECT_EQ(platform::picture_format_named("text"), PictureFormat::text);
    EXPECT_EQ(platform::picture_format_named("ansi"), PictureFormat::ansi);
    for (const char* other : {"", "SVG", "png", "txt"}) EXPECT_FALSE(platform::picture_format_named(other)) << other;
}

TEST(PictureText, RowsOfGlyphsWithoutTheirLastBlanks) {
    Grid g = grid_of({"A   ", "xy  "});
    g.at(1, 0) = platform::make_cell(U'╔', 0x07);
    g.at(3, 0) = platform::make_cell(U'♥', 0x07);
    g.at(0, 1).attr = 0x00;  // black on black: nothing shows
    g.at(1, 1).attr = 0x44;  // red on red still shows its character
    EXPECT_EQ(draw(g, PictureFormat::text), "A╔ ♥\n y\n");
}

// A wide character is one glyph over its two cells, a character with combining marks one
// glyph in its cell: the rows hold each once, the SVG places each at its first cell.
TEST(PictureText, WideCharactersAndMarksOnceInTheirCells) {
    Grid g = grid_of({"abcde"}, 0x1F);
    g.at(0, 0) = platform::make_cell(U'中', 0x1F, true);
    g.at(1, 0) = Cell{platform::wide_right, 0x1F};
    g.at(2, 0) = platform::with_mark(platform::make_cell(U'e', 0x1F), U'\u0301');
    g.at(3, 0) = platform::make_cell(U'x', 0x1F);
    g.at(4, 0) = platform::make_cell(U' ', 0x1F);
    EXPECT_EQ(draw(g, PictureFormat::text), "中e\u0301x\n");
    EXPECT_EQ(draw(g, PictureFormat::ansi), "\x1b[0;97;44m中e\u0301x \x1b[0m\n");
    const std::string svg = draw(g, PictureFormat::svg);
    EXPECT_NE(svg.find("x=\"0 20 20 30 40\" y=\"15\"><tspan fill=\"#ffffff\">中e\u0301x </tspan>"), std::string::npos) << svg;
    EXPECT_NE(draw(g, PictureFormat::html, {}).find(">中e\u0301x </span>"), std::string::npos);
    // Black on black, each half is a blank: the row keeps its width.
    for (Cell& cell : g.cells) cell.attr = 0x00;
    EXPECT_EQ(draw(g, PictureFormat::ansi), "\x1b[0;37;40m     \x1b[0m\n");
}

TEST(PictureAnsi, EachRunOfALookOpensWithItsColoursAndEachRowEndsReset) {
    struct Case {
        uint8_t attr;
        const char* sgr;
    };
    // PC colours to the ANSI colours of the same hue, bright foregrounds as 90-97, bit 7 as
    // blink, black on black as light grey on black (a blank).
    const Case cases[] = {{0x07, "0;37;40"}, {0x70, "0;30;47"}, {0x1E, "0;93;44"}, {0x08, "0;90;40"},
                          {0x4F, "0;97;41"}, {0x9C, "0;91;44;5"}, {0x36, "0;33;46"}, {0x00, "0;37;40"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.attr));
        EXPECT_EQ(draw(grid_of({"ab"}, c.attr), PictureFormat::ansi),
                  std::string("\x1b[") + c.sgr + "m" + (c.attr == 0 ? "  " : "ab") + "\x1b[0m\n");
    }
    Grid g = grid_of({"abc", "def"}, 0x1F);
    g.at(2, 0).attr = 0x71;
    EXPECT_EQ(draw(g, PictureFormat::ansi),
              "\x1b[0;97;44mab\x1b[0;34;47mc\x1b[0m\n\x1b[0;97;44mdef\x1b[0m\n");
}

TEST(PictureSvg, CellsPlacedTheirBackgroundsDrawnAndTheirTextEscaped) {
    Grid g = grid_of({"<&>\"", "a b "}, 0x1F);
    g.at(3, 1).attr = 0x70;  // a cell of another background
    g.at(1, 1).attr = 0x1E;  // blanks of other colours join the run around them
    const std::string svg = draw(g, PictureFormat::svg);
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"38\" viewBox=\"0 0 40 38\">", 0), 0u) << svg;
    EXPECT_NE(svg.find("<rect width=\"40\" height=\"38\" fill=\"#0000aa\"/>"), std::string::npos) << svg;
    EXPECT_NE(svg.find("<rect x=\"30\" y=\"19\" width=\"10\" height=\"19\" fill=\"#aaaaaa\"/>"), std::string::npos) << svg;
    EXPECT_NE(svg.find("<text xml:space=\"preserve\" x=\"0 10 20 30\" y=\"15\"><tspan fill=\"#ffffff\">&lt;&amp;&gt;&quot;</tspan></text>"),
              std::string::npos) << svg;
    EXPECT_NE(svg.find("y=\"34\"><tspan fill=\"#ffffff\">a b </tspan></text>"), std::string::npos) << svg;
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    EXPECT_EQ(svg, draw(g, PictureFormat::svg));
}

TEST(PictureSvg, TheCursorIsAnUnderlineWhereItIsVisible) {
    const Grid g = grid_of({"ab", "cd"}, 0x1E);
    CursorState cursor;
    cursor.column = 1;
    cursor.row = 1;
    const std::string bar = "<rect x=\"10\" y=\"36\" width=\"10\" height=\"2\" fill=\"#ffff55\"/>";
    EXPECT_EQ(draw(g, PictureFormat::svg, cursor).find(bar), std::string::npos);
    cursor.visible = true;
    EXPECT_NE(draw(g, PictureFormat::svg, cursor).find(bar), std::string::npos);
}

TEST(PictureHtml, APreOfRunsInTheSameColoursWithTheCursorUnderlined) {
    Grid g = grid_of({"a<b", "cd "}, 0x1F);
    g.at(2, 0).attr = 0x9C;
    CursorState cursor;
    cursor.visible = true;
    cursor.column = 1;
    cursor.row = 1;
    const std::string html = draw(g, PictureFormat::html, cursor);
    EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u);
    EXPECT_NE(html.find("<pre><span class=\"f15 b4\">a&lt;</span><span class=\"f9 b4 k\">b</span>\n"
                        "<span class=\"f15 b4\">c</span><span class=\"f15 b4 u\">d</span><span class=\"f15 b4\"> </span></pre>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find(".f9{color:#ff5555}"), std::string::npos);
    EXPECT_NE(html.find(".b4{background:#0000aa}"), std::string::npos);
}

}  // namespace
