// Code page 437 glyphs, the decoding of stored bytes for drawing, the widths of characters
// and the cells that hold them.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "platform/text.h"

namespace {

// Hand-picked codes from the control range, ASCII and the upper half pin down the table itself;
// the round-trip test below could not notice two glyphs that had changed places. Codes 0x00 and
// 0x20 both give a blank.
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
    // The code is cast to int because a uint8_t would be streamed as a character, not as a number.
    for (const auto& [code, glyph] : cases)
        EXPECT_EQ(platform::cp437_to_unicode(code), glyph) << std::hex << int(code);
}

// Going to Unicode and back must return the same code, so no two codes may share a glyph. The loop
// starts at 1 because code 0 draws the same blank as 0x20, and the way back can name only one of
// them.
TEST(Cp437, EveryCodeHasAPrintableGlyphAndComesBack) {
    std::set<char32_t> seen;
    for (int c = 1; c < 256; ++c) {
        const char32_t u = platform::cp437_to_unicode(uint8_t(c));
        EXPECT_GE(u, U' ') << c;
        EXPECT_NE(u, U'\x7f') << c;
        if (c != 0x20) {
            EXPECT_TRUE(seen.insert(u).second) << "glyph used twice: " << c;
        }
        // The result is an optional, and an empty one never equals c, so a glyph without a way
        // back fails here too.
        EXPECT_EQ(platform::unicode_to_cp437(u), c) << c;
    }
}

// Every glyph of code page 437 takes one cell, so an old script lays out as it always has.
TEST(Cp437, EveryGlyphIsOneCellWide) {
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(platform::table_width(platform::cp437_to_unicode(uint8_t(c))), 1) << c;
    // wcwidth answers by the current LC_CTYPE locale, so a UTF-8 one has to be loaded first. If it
    // is missing the test stops here instead of failing for code after code.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(::wcwidth(wchar_t(platform::cp437_to_unicode(uint8_t(c)))), 1) << c;
    // The locale belongs to the whole process, so it is set to "C" again for the tests that run
    // later in it.
    std::setlocale(LC_CTYPE, "C");
}

// The way back goes by glyph, not by number: code 0x7F draws U'⌂' and code 0x01 draws U'☺', so the
// control characters U+007F and U+0001 themselves have no code.
TEST(Cp437, UnicodeWithoutACode) {
    for (char32_t u : {U'€', U'\x7f', U'\x01', U'\n', U'\u0100', U'😀'})
        EXPECT_FALSE(platform::unicode_to_cp437(u).has_value()) << uint32_t(u);
}

// What drawing makes of a text's bytes: each character, its cells, and where it is cut.
struct TextCase {
    const char* name;
    std::string bytes;
    std::u32string characters;  // as character_at gives them, marks too
    // A wide character takes two cells and a mark none, so "😀z" has 3 cells but 2 characters.
    size_t cells;
    // A mark counts with the character before it. With nothing before it, it counts by itself:
    // "mark first" has 2 characters in 1 cell.
    size_t count;       // characters as the screen shows them
    // Marks are included: a t with two marks of two bytes each gives 1 + 2 + 2 = 5.
    size_t last_bytes;  // of the last of those
};

// Steps through the text by the byte count character_at reports, which must be at least 1 or the
// loop would not end. A mark comes out as a character of its own here.
std::u32string characters_of(std::string_view bytes) {
    std::u32string out;
    for (size_t i = 0; i < bytes.size();) {
        const platform::TextCharacter t = platform::character_at(bytes, i);
        out += t.ch;
        i += t.bytes;
    }
    return out;
}

TEST(Text, CharactersCellsAndCuts) {
    // Bytes that form no valid UTF-8 sequence are read one at a time as code page 437: the
    // surrogate "\xed\xa0\x80" becomes the three characters φáÇ. A valid sequence that cannot be
    // drawn becomes one "?", but keeps its length, so "\xc2\x85" has 2 last bytes. The literal of
    // "mark first" is split because the a would otherwise be taken as another hex digit of \x81.
    const TextCase cases[] = {
        {"empty", "", U"", 0, 0, 0},
        {"ascii", "Word", U"Word", 4, 4, 1},
        {"utf8", "caf\xc3\xa9", U"café", 4, 4, 2},
        {"utf8 box", "\xe2\x94\x80\xe2\x95\x90", U"─═", 2, 2, 3},
        {"cp437 byte", "caf\x82", U"café", 4, 4, 1},
        {"control byte", "a\x01", U"a☺", 2, 2, 1},
        {"no cp437 code", "\xe2\x82\xac!", U"€!", 2, 2, 1},
        {"cut sequence", "a\xc3", U"a├", 2, 2, 1},
        {"lone continuation", "\xa9x", U"⌐x", 2, 2, 1},
        {"overlong", "\xc0\xaf", U"└»", 2, 2, 1},
        {"surrogate", "\xed\xa0\x80", U"φáÇ", 3, 3, 1},
        {"emoji", "\xf0\x9f\x98\x80z", U"😀z", 3, 2, 1},
        {"emoji last", "z\xf0\x9f\x98\x80", U"z😀", 3, 2, 4},
        {"past range", "\xf4\x90\x80\x80", U"⌠ÉÇÇ", 4, 4, 1},
        {"smiley", "\xe2\x98\xba", U"☺", 1, 1, 3},
        {"cyrillic", "Русское", U"Русское", 7, 7, 2},
        {"japanese", "日本語", U"日本語", 6, 3, 3},
        {"fullwidth", "ＡＢ", U"ＡＢ", 4, 2, 3},
        {"combining", "e\xcc\x81t\xcc\x83\xcc\x81", U"e\u0301t\u0303\u0301", 2, 2, 5},
        {"mark first", "\xcc\x81" "a", U"\u0301a", 1, 2, 1},
        {"c1 control", "\xc2\x85", U"?", 1, 1, 2},
        {"unassigned", "\xf0\xaf\xbf\xbf", U"?", 1, 1, 4},
        {"line separator", "\xe2\x80\xa8", U"?", 1, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(characters_of(c.bytes), c.characters);
        EXPECT_EQ(platform::text_width(c.bytes), c.cells);
        EXPECT_EQ(platform::character_count(c.bytes), c.count);
        EXPECT_EQ(platform::last_character_bytes(c.bytes), c.last_bytes);
        EXPECT_EQ(platform::prefix_bytes(c.bytes, 0), 0u);
        EXPECT_EQ(platform::prefix_bytes(c.bytes, c.count), c.bytes.size());
        // Asking for more characters than there are gives the whole text, never an offset past its
        // end.
        EXPECT_EQ(platform::prefix_bytes(c.bytes, c.count + 5), c.bytes.size());
        EXPECT_EQ(platform::prefix_in_cells(c.bytes, c.cells), c.bytes.size());
        EXPECT_EQ(platform::suffix_in_cells(c.bytes, c.cells), 0u);
        // Cutting after n characters keeps exactly n of them; after n cells, at most n cells
        // and never half a character; the end that fits is as long as it can be.
        for (size_t n = 0; n <= c.count; ++n) {
            const std::string head = c.bytes.substr(0, platform::prefix_bytes(c.bytes, n));
            EXPECT_EQ(platform::character_count(head), n);
        }
        for (size_t n = 0; n <= c.cells; ++n) {
            const std::string head = c.bytes.substr(0, platform::prefix_in_cells(c.bytes, n));
            // suffix_in_cells returns where the tail starts, not how long it is, so 0 means that
            // the whole text fits.
            const std::string tail = c.bytes.substr(platform::suffix_in_cells(c.bytes, n));
            EXPECT_LE(platform::text_width(head), n);
            // One cell may stay empty where a wide character does not fit: "日本語" cut to 3 cells
            // keeps only 日, with width 2.
            EXPECT_GE(platform::text_width(head) + 1, n);
            EXPECT_LE(platform::text_width(tail), n);
            EXPECT_GE(platform::text_width(tail) + 1, n);
            // A cut inside a sequence would show here, because the separated bytes would be
            // decoded as code page 437: é split in two would come back as ├⌐.
            EXPECT_EQ(characters_of(head) + characters_of(c.bytes.substr(head.size())),
                      c.characters);
        }
    }
}

TEST(Text, WidthsOfCharacters) {
    // The last value needs a cast because no character literal can name a code beyond U+10FFFF.
    const std::pair<char32_t, int> cases[] = {
        {U'A', 1},      {U'é', 1},      {U'Ж', 1},      {U'Ω', 1},      {U'ą', 1},
        {U'─', 1},      {U'░', 1},      {U'☺', 1},      {U'日', 2},     {U'ア', 2},
        {U'ｱ', 1},      {U'Ａ', 2},     {U'한', 2},     {U'🙂', 2},     {U'😀', 2},
        {U'\u0301', 0}, {U'\u0308', 0}, {U'\u200B', 0}, {U'\u1160', 0}, {U'\uFE0F', 0},
        {U'\x01', platform::not_drawable},   {U'\x7f', platform::not_drawable},
        {U'\u0085', platform::not_drawable}, {U'\u2028', platform::not_drawable},
        {U'\U0002FFFF', platform::not_drawable}, {char32_t(0x110000), platform::not_drawable},
    };
    for (const auto& [u, width] : cases) {
        EXPECT_EQ(platform::table_width(u), width) << std::hex << uint32_t(u);
        EXPECT_EQ(platform::character_width(u), width) << std::hex << uint32_t(u);
    }
}

// Our table says what the C library says in a UTF-8 locale, wherever both know the character:
// so the widths are the same whether the locale was loaded or told by its name.
TEST(Text, TheTableAgreesWithTheCLibraryInCUtf8) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    size_t compared = 0;
    for (char32_t u = 1; u <= 0x10FFFF; ++u) {
        // Surrogates are no characters by themselves, so there is no width to compare.
        if (u >= 0xD800 && u <= 0xDFFF) continue;
        const int theirs = ::wcwidth(wchar_t(u));
        const int ours = platform::table_width(u);
        // Both sides must also agree on what cannot be drawn; a refusal by only one of them is a
        // failure.
        if (theirs < 0 || ours == platform::not_drawable) {
            EXPECT_EQ(theirs < 0, ours == platform::not_drawable) << std::hex << uint32_t(u);
            continue;
        }
        ++compared;
        if (theirs != ours) ADD_FAILURE() << std::hex << uint32_t(u) << ": " << theirs << " " << ours;
    }
    std::setlocale(LC_CTYPE, "C");
    // Without this the loop could pass by both sides refusing nearly everything.
    EXPECT_GT(compared, 100000u);
}

TEST(Text, AppendUtf8RoundTrips) {
    // The values include the edges of the encoding: U+07FF is the last of two bytes, U+0800 the
    // first of three and U+10000 the first of four.
    for (char32_t u : {U'A', U'é', U'─', U'😀', U'\u07FF', U'\u0800', U'\uFFFD', U'\U00010000'}) {
        std::string s;
        platform::append_utf8(s, u);
        EXPECT_EQ(characters_of(s), std::u32string(1, u));
        EXPECT_EQ(platform::last_character_bytes(s), s.size());
    }
    std::string s;
    platform::append_utf8(s, U'é');
    EXPECT_EQ(s, "\xc3\xa9");
}

// A cell's text: its character, with its marks kept whole; nothing for a right half.
TEST(Text, CellsHoldACharacterWithItsMarks) {
    platform::Cell e = platform::make_cell(U'e', 0x1F);
    // with_mark returns the changed cell and leaves its argument alone, so calls are nested or
    // assigned back. The order of the marks is kept in the text.
    e = platform::with_mark(platform::with_mark(e, U'\u0302'), U'\u0301');
    std::string text;
    platform::append_cell_text(text, e);
    EXPECT_EQ(text, "e\xcc\x82\xcc\x81");
    EXPECT_EQ(platform::cell_character(e), U'e');
    EXPECT_EQ(e.attr, 0x1F);
    // The same character with the same marks is the same cell.
    EXPECT_EQ(platform::with_mark(platform::with_mark(platform::make_cell(U'e', 0x1F), U'\u0302'),
                                  U'\u0301'),
              e);
    // The third argument makes the cell wide, and adding a mark must not lose that.
    const platform::Cell wide = platform::with_mark(platform::make_cell(U'か', 0x07, true), U'\u3099');
    EXPECT_TRUE(platform::is_wide(wide));
    text.clear();
    platform::append_cell_text(text, wide);
    EXPECT_EQ(text, "か\u3099");
    const platform::Cell right = platform::make_cell(platform::wide_right, 0x07);
    EXPECT_TRUE(platform::is_wide_right(right));
    // A right half has no text of its own, so a mark put on it changes nothing.
    EXPECT_EQ(platform::with_mark(right, U'\u0301'), right);
    text.clear();
    platform::append_cell_text(text, right);
    EXPECT_EQ(text, "");
    // No more marks than a cell keeps.
    platform::Cell many = platform::make_cell(U'a', 0x07);
    // The three marks too many are dropped. Each U+0301 takes two bytes and the a one, hence 1 + 2
    // * most_marks.
    for (size_t k = 0; k < platform::most_marks + 3; ++k) many = platform::with_mark(many, U'\u0301');
    text.clear();
    platform::append_cell_text(text, many);
    EXPECT_EQ(text.size(), 1 + 2 * platform::most_marks);
    static_assert(sizeof(platform::Cell) == 4);
}

// The first value of a key is read as a code page 437 code, so 0x82 gives é. The third holds a
// Unicode character, which is how ж, without such a code, can be typed. A key with only the second
// value types nothing and gives 0.
TEST(Text, TypedCharactersOfKeys) {
    EXPECT_EQ(platform::typed_character(platform::Key{'a', 0}), U'a');
    EXPECT_EQ(platform::typed_character(platform::Key{0x82, 0}), U'é');
    EXPECT_EQ(platform::typed_character(platform::Key{0, 0, U'ж'}), U'ж');
    EXPECT_EQ(platform::typed_character(platform::Key{0x82, 0, U'é'}), U'é');
    EXPECT_EQ(platform::typed_character(platform::Key{0, 0x48}), 0u);
}

}  // namespace
