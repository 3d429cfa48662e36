// How cells look on a terminal: colour order, brightness, blink, monochrome, and the
// stand-ins for code page 437 where the locale has no Unicode.
#include <gtest/gtest.h>

#include <set>

#include "platform/presenter.h"

namespace {

using platform::CellLook;
using platform::ColorLevel;

TEST(Presenter, PcColoursMapToAnsiOfTheSameHue) {
    const uint8_t expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (uint8_t pc = 0; pc < 16; ++pc) EXPECT_EQ(platform::ansi_color(pc), expected[pc]) << int(pc);
}

struct LookCase {
    uint8_t attr;
    ColorLevel level;
    CellLook expected;
};

TEST(Presenter, AttributeLooks) {
    const LookCase cases[] = {
        // sixteen colours: bright foregrounds are colours of their own
        {0x07, ColorLevel::sixteen, {7, 0, false, false, false}},
        {0x00, ColorLevel::sixteen, {7, 0, false, false, false, false, true}},
        {0x80, ColorLevel::sixteen, {7, 0, false, true, false, false, true}},
        {0x08, ColorLevel::sixteen, {8, 0, false, false, false}},
        {0x1F, ColorLevel::sixteen, {15, 4, false, false, false}},
        {0x13, ColorLevel::sixteen, {6, 4, false, false, false}},
        {0x71, ColorLevel::sixteen, {4, 7, false, false, false}},
        {0x4E, ColorLevel::sixteen, {11, 1, false, false, false}},
        {0x9C, ColorLevel::sixteen, {9, 4, false, true, false}},  // bit 7 blinks
        {0xF0, ColorLevel::sixteen, {0, 7, false, true, false}},
        // eight colours: a bright foreground is the plain hue in bold
        {0x1F, ColorLevel::eight, {7, 4, true, false, false}},
        {0x1E, ColorLevel::eight, {3, 4, true, false, false}},
        {0x08, ColorLevel::eight, {7, 0, false, false, false, true, false}},
        {0x00, ColorLevel::eight, {7, 0, false, false, false, false, true}},
        {0x70, ColorLevel::eight, {0, 7, false, false, false}},
        {0x34, ColorLevel::eight, {1, 6, false, false, false}},
        {0xC4, ColorLevel::eight, {1, 1, false, true, false}},
        // monochrome: a light background is reverse video, bright is bold
        {0x07, ColorLevel::mono, {7, 0, false, false, false}},
        {0x0F, ColorLevel::mono, {7, 0, true, false, false}},
        {0x70, ColorLevel::mono, {7, 0, false, false, true}},
        {0x7F, ColorLevel::mono, {7, 0, true, false, true}},
        {0x87, ColorLevel::mono, {7, 0, false, true, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::cell_look(c.attr, c.level), c.expected)
            << "attr " << std::hex << int(c.attr) << " level " << int(c.level);
}

TEST(Presenter, EveryLookHasItsOwnPairWithinTheCount) {
    for (ColorLevel level : {ColorLevel::eight, ColorLevel::sixteen}) {
        std::set<int> pairs;
        std::set<std::pair<int, int>> colours;
        for (int attr = 0; attr < 256; ++attr) {
            const CellLook look = platform::cell_look(uint8_t(attr), level);
            const int pair = platform::pair_of(look, level);
            EXPECT_GE(pair, 1);
            EXPECT_LT(pair, platform::pairs_needed(level));
            pairs.insert(pair);
            colours.insert({look.fg, look.bg});
        }
        EXPECT_EQ(pairs.size(), colours.size());
        // Every pair but the default one is used: the terminal's count is met exactly.
        EXPECT_EQ(int(pairs.size()), platform::pairs_needed(level) - 1);
    }
}

TEST(Presenter, NarrowGlyphs) {
    struct Case {
        uint8_t cp437;
        platform::NarrowGlyph expected;
    };
    const Case cases[] = {
        {'A', {'A', false}},   {' ', {' ', false}},   {'~', {'~', false}},
        {0x00, {' ', false}},  {0xFF, {' ', false}},  {0x01, {'?', false}},
        {0x82, {'?', false}},  {0x7F, {'?', false}},
        {0xC4, {'q', true}},   {0xCD, {'q', true}},   {0xB3, {'x', true}},
        {0xBA, {'x', true}},   {0xDA, {'l', true}},   {0xC9, {'l', true}},
        {0xBF, {'k', true}},   {0xBB, {'k', true}},   {0xC0, {'m', true}},
        {0xC8, {'m', true}},   {0xD9, {'j', true}},   {0xBC, {'j', true}},
        {0xC3, {'t', true}},   {0xCC, {'t', true}},   {0xB4, {'u', true}},
        {0xB9, {'u', true}},   {0xC2, {'w', true}},   {0xCB, {'w', true}},
        {0xC1, {'v', true}},   {0xCA, {'v', true}},   {0xC5, {'n', true}},
        {0xCE, {'n', true}},   {0xD5, {'l', true}},   {0xB7, {'k', true}},
        {0xB0, {'a', true}},   {0xB2, {'a', true}},   {0xDB, {'0', true}},
        {0xF8, {'f', true}},   {0xF1, {'g', true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::narrow_glyph(c.cp437), c.expected) << std::hex << int(c.cp437);
}

TEST(Presenter, NoControlByteEverStandsForAGlyph) {
    for (int c = 0; c < 256; ++c) {
        const auto g = platform::narrow_glyph(uint8_t(c));
        EXPECT_GE(uint8_t(g.ch), 0x20) << c;
        EXPECT_LT(uint8_t(g.ch), 0x7F) << c;
    }
}

}  // namespace
