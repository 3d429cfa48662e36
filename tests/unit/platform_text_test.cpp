// Code page 437 glyphs and the decoding of stored bytes for drawing.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "platform/text.h"

namespace {

TEST(Cp437, GlyphsOfKnownCodes) {
    const std::pair<uint8_t, char32_t> cases[] = {
        {0x00, U' '},    {0x01, U'☺'},    {0x03, U'♥'},    {0x07, U'•'},    {0x0D, U'♪'},
        {0x1B, U'←'},    {0x1F, U'▼'},    {0x20, U' '},    {0x41, U'A'},    {0x7E, U'~'},
        {0x7F, U'⌂'},    {0x80, U'Ç'},    {0x9C, U'£'},    {0x9E, U'₧'},    {0xA8, U'¿'},
        {0xB0, U'░'},    {0xB3, U'│'},    {0xC4, U'─'},    {0xC9, U'╔'},    {0xCD, U'═'},
        {0xDA, U'┌'},    {0xDB, U'█'},    {0xDF, U'▀'},    {0xE0, U'α'},    {0xE1, U'ß'},
        {0xE6, U'µ'},    {0xF0, U'≡'},    {0xF9, U'∙'},    {0xFA, U'·'},    {0xFD, U'²'},
        {0xFE, U'■'},    {0xFF, U'\u00A0'},
    };
    // The cast to int makes a failure print the code as a number; a uint8_t would print as a
    // character.
    for (const auto& [code, glyph] : cases)
        EXPECT_EQ(platform::cp437_to_unicode(code), glyph) << std::hex << int(code);
}

TEST(Cp437, EveryCodeHasAPrintableGlyphAndComesBack) {
    std::set<char32_t> seen;
    // Starts at 1 because code 0 draws as a space, just as 0x20 does, and a space can come back as
    // only one of them.
    for (int c = 1; c < 256; ++c) {
        const char32_t u = platform::cp437_to_unicode(uint8_t(c));
        EXPECT_GE(u, U' ') << c;
        EXPECT_NE(u, U'\x7f') << c;
        if (c != 0x20) {
            EXPECT_TRUE(seen.insert(u).second) << "glyph used twice: " << c;
        }
        // The result is an optional, and an empty one equals no number, so a glyph with no way
        // back fails here too.
        EXPECT_EQ(platform::unicode_to_cp437(u), c) << c;
    }
}

// The terminal host takes a locale whose name says UTF-8 without loading it, for every glyph
// is one cell wide in a UTF-8 locale.
TEST(Cp437, EveryGlyphIsOneCellWideInAUtf8Locale) {
    // wcwidth answers by the current LC_CTYPE, so the widths mean nothing unless this locale was
    // really set.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(::wcwidth(wchar_t(platform::cp437_to_unicode(uint8_t(c)))), 1) << c;
    // The locale belongs to the whole process, so it is put back for the tests that run after this
    // one.
    std::setlocale(LC_CTYPE, "C");
}

TEST(Cp437, UnicodeWithoutACode) {
    // The control characters have no code even though the bytes 0x01 and 0x7F draw glyphs: those
    // glyphs are U+263A and U+2302, not the controls.
    for (char32_t u : {U'€', U'\x7f', U'\x01', U'\n', U'\u0100', U'😀'})
        EXPECT_FALSE(platform::unicode_to_cp437(u).has_value()) << uint32_t(u);
}

// The decoded field holds one code page 437 code per character drawn; last_bytes is how many
// stored bytes the final character takes, 0 for empty text.
struct TextCase {
    const char* name;
    std::string bytes;
    std::vector<uint8_t> decoded;
    size_t last_bytes;
};

TEST(Cp437, DecodeTextLengthsAndCuts) {
    // A valid UTF-8 sequence becomes its code, or a single '?' if it has none. A byte that starts
    // no valid sequence stands for itself, so the overlong C0 AF gives two characters, and é may
    // be stored as C3 A9 or as 82.
    const TextCase cases[] = {
        {"empty", "", {}, 0},
        {"ascii", "Word", {'W', 'o', 'r', 'd'}, 1},
        {"utf8", "caf\xc3\xa9", {'c', 'a', 'f', 0x82}, 2},
        {"utf8 box", "\xe2\x94\x80\xe2\x95\x90", {0xC4, 0xCD}, 3},
        {"cp437 byte", "caf\x82", {'c', 'a', 'f', 0x82}, 1},
        {"no code", "\xe2\x82\xac!", {'?', '!'}, 1},
        {"cut sequence", "a\xc3", {'a', 0xC3}, 1},
        {"lone continuation", "\xa9x", {0xA9, 'x'}, 1},
        {"overlong", "\xc0\xaf", {0xC0, 0xAF}, 1},
        {"surrogate", "\xed\xa0\x80", {0xED, 0xA0, 0x80}, 1},
        {"four bytes", "\xf0\x9f\x98\x80z", {'?', 'z'}, 1},
        {"four bytes last", "z\xf0\x9f\x98\x80", {'z', '?'}, 4},
        {"past range", "\xf4\x90\x80\x80", {0xF4, 0x90, 0x80, 0x80}, 1},
        {"smiley", "\xe2\x98\xba", {0x01}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::decode_text(c.bytes), c.decoded);
        EXPECT_EQ(platform::decoded_length(c.bytes), c.decoded.size());
        EXPECT_EQ(platform::last_character_bytes(c.bytes), c.last_bytes);
        EXPECT_EQ(platform::prefix_bytes(c.bytes, 0), 0u);
        EXPECT_EQ(platform::prefix_bytes(c.bytes, c.decoded.size()), c.bytes.size());
        // Asking for more characters than there are gives the whole length, not an error.
        EXPECT_EQ(platform::prefix_bytes(c.bytes, c.decoded.size() + 5), c.bytes.size());
        // Cutting after n characters keeps exactly n of them.
        for (size_t n = 0; n <= c.decoded.size(); ++n) {
            // For "caf\xc3\xa9", n = 3 cuts at 3 bytes and n = 4 at 5, never between the two bytes
            // of é.
            const std::string head = c.bytes.substr(0, platform::prefix_bytes(c.bytes, n));
            EXPECT_EQ(platform::decoded_length(head), n);
        }
    }
}

TEST(Cp437, AppendUtf8RoundTrips) {
    // Includes both sides of the length steps: U+07FF takes two bytes and U+0800 three, U+FFFF
    // three and U+10000 four.
    for (char32_t u : {U'A', U'é', U'─', U'😀', U'\u07FF', U'\u0800', U'\uFFFF', U'\U00010000'}) {
        std::string s;
        platform::append_utf8(s, u);
        EXPECT_EQ(platform::decoded_length(s), 1u);
        EXPECT_EQ(platform::last_character_bytes(s), s.size());
    }
    std::string s;
    platform::append_utf8(s, U'é');
    // The loop above checks the encoder only against the module's own decoder; this compares it
    // with fixed bytes.
    EXPECT_EQ(s, "\xc3\xa9");
}

}  // namespace
