// Field parsing: keywords, words, '=' values, ',' fields, numbers, palette numbers, colours.
#include <gtest/gtest.h>

#include <string>

#include "script/fields.h"
#include "support/script_fixture.h"

namespace {

using script_support::ScriptSandbox;

// Checks the small parsing functions that the directives are built from, calling them directly on
// a text and a start position. The position functions return an index into the text, and the
// number, palette and colour functions turn the text at such an index into a value or fall back on
// a default. The tests that can meet monochrome mode or a fatal error make a ScriptSandbox first,
// which holds the mode and catches the error output.
struct KeywordCase {
    const char* text;
    const char* keyword;
    bool matches;
};

class MatchKeyword : public ::testing::TestWithParam<KeywordCase> {};

// The failure text shows both strings, since the cases carry no names.
TEST_P(MatchKeyword, PrefixInEitherCaseWithTheEndAsABlank) {
    const KeywordCase& c = GetParam();
    EXPECT_EQ(script::match_keyword(c.text, c.keyword), c.matches) << c.text << " / " << c.keyword;
}

// The keyword has to be a prefix of the text. A keyword with a blank at its end asks for a whole
// word, and the end of the text counts as that blank: "saver" matches "saver " but "savermessage"
// does not. Without the blank a longer word matches too, as "includes" does for "include".
INSTANTIATE_TEST_SUITE_P(Cases, MatchKeyword, ::testing::Values(
    KeywordCase{"timer 10", "timer", true},
    KeywordCase{"TIMER=5", "timer", true},
    KeywordCase{"Timer", "timer", true},
    KeywordCase{"saver", "saver ", true},            // the end matches the blank
    KeywordCase{"saver message=x", "saver ", true},
    KeywordCase{"savermessage", "saver ", false},
    KeywordCase{"if", "if ", true},
    KeywordCase{"if_member X", "if ", false},
    KeywordCase{"if_memberSTAFF", "if_member ", false},
    KeywordCase{"ti", "timer", false},              // a short text is no match
    KeywordCase{"", "", true},
    KeywordCase{"anything", "", true},
    KeywordCase{"@", "`", true},                    // bit 5 joins more than letters
    KeywordCase{"includes", "include", true},
    KeywordCase{"#ENDIF", "#endif", true},
    KeywordCase{"#Else", "#else", true}));

// One text and start index with the result expected from three functions. An index equal to the
// text's length means that nothing was found.
struct PositionCase {
    const char* text;
    size_t from;
    size_t skip_word;
    size_t after_equals;
    size_t next_field;
};

class Positions : public ::testing::TestWithParam<PositionCase> {};

// The three calls start from the same index and do not depend on each other.
TEST_P(Positions, OfWordsValuesAndFields) {
    const PositionCase& c = GetParam();
    EXPECT_EQ(script::skip_word(c.text, c.from), c.skip_word) << c.text;
    EXPECT_EQ(script::value_after_equals(c.text, c.from), c.after_equals) << c.text;
    EXPECT_EQ(script::next_field(c.text, c.from), c.next_field) << c.text;
}

// In "footer color=1,15" the word ends at 6 and the next starts at 7, '=' is at 12 and ',' at 14,
// so the results are 7, 13 and 15. Blanks behind the mark are passed over too: in "a= b,  c" the
// value is at 3 and the field at 7. The character at the start index counts, so "x,y" from 1 gives
// 2. A start of 99 in a text of five gives 5.
INSTANTIATE_TEST_SUITE_P(Cases, Positions, ::testing::Values(
    //           text                 from word  '='  ','
    PositionCase{"footer color=1,15", 0, 7, 13, 15},
    PositionCase{"footer   color", 0, 9, 14, 14},
    PositionCase{"word", 0, 4, 4, 4},
    PositionCase{"a= b,  c", 0, 3, 3, 7},
    PositionCase{"display 10,5,3", 8, 14, 14, 11},
    PositionCase{"x,y", 1, 3, 3, 2},
    PositionCase{"short", 99, 5, 5, 5}));

// The default differs from the expected value in the cases that contain a number, so falling back
// by mistake would show.
struct NumberCase {
    const char* text;
    uint8_t default_value;
    uint8_t value;
};

class ParseNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumber, TakesTheLastThreeDigitsOrTheDefault) {
    ScriptSandbox sandbox;
    const NumberCase& c = GetParam();
    EXPECT_EQ(script::parse_number(c.text, 0, c.default_value), c.value) << c.text;
}

// Text before the first digit is passed over unless a comma comes first, and reading stops after
// the first run of digits, so "a1b2" gives 1. The cut to three digits comes before the range
// check: "1255" becomes 255 and is accepted. A written 0 is a value and does not give the default.
INSTANTIATE_TEST_SUITE_P(Cases, ParseNumber, ::testing::Values(
    NumberCase{"10", 7, 10},
    NumberCase{"timer 10", 7, 10},
    NumberCase{"timer=10", 7, 10},
    NumberCase{"1234", 7, 234},
    NumberCase{"1255", 7, 255},
    NumberCase{"000000000000000000000000000042", 7, 42},
    NumberCase{"letters only", 7, 7},
    NumberCase{"", 7, 7},
    NumberCase{",5", 7, 7},            // a ',' first gives the default
    NumberCase{"x ,5", 7, 7},
    NumberCase{"a1b2", 7, 1},
    NumberCase{"255", 0, 255},
    NumberCase{"0", 9, 0}));

struct BadNumberCase {
    const char* text;
};

class ParseNumberAbove255 : public ::testing::TestWithParam<BadNumberCase> {};

// A fatal error reaches the test as a ProcessEnded exception.
TEST_P(ParseNumberAbove255, StopsWithMessage3) {
    ScriptSandbox sandbox;
    try {
        script::parse_number(GetParam().text, 0, 0);
        // Reached when no exception came. Without it a parser that accepted the number would pass
        // the test.
        FAIL() << "no fatal error for " << GetParam().text;
    } catch (const platform::ProcessEnded& e) {
        EXPECT_EQ(e.code, 1);
        // No script is being read here, so the expected report has no file and no line.
        EXPECT_EQ(sandbox.host.error_output,
                  script_support::report_for(script::Message::ILLEGAL_VALUE));
    }
}

// The range check looks at the last three digits: "1999" is refused because of 999, and "x 0300"
// because of 300.
INSTANTIATE_TEST_SUITE_P(Cases, ParseNumberAbove255, ::testing::Values(
    BadNumberCase{"300"}, BadNumberCase{"256"}, BadNumberCase{"1999"}, BadNumberCase{"x 0300"}));

struct PaletteCase {
    bool color;
    const char* text;
    uint8_t default_value;
    uint8_t value;
};

class ParsePalette : public ::testing::TestWithParam<PaletteCase> {};

// The mode belongs to the sandbox, so it must be made before the call.
TEST_P(ParsePalette, BelowTenInColourOnly) {
    const PaletteCase& c = GetParam();
    ScriptSandbox sandbox(c.color);
    EXPECT_EQ(script::parse_palette_number(c.text, 0, c.default_value), c.value) << c.text;
}

// 9 is the highest number taken; 10 gives the default instead of an error. In monochrome the text
// is not judged at all: "300" returns 8 where parse_number would stop the program.
INSTANTIATE_TEST_SUITE_P(Cases, ParsePalette, ::testing::Values(
    PaletteCase{true, "3", 0, 3},
    PaletteCase{true, "9", 0, 9},
    PaletteCase{true, "10", 4, 4},
    PaletteCase{true, "", 4, 4},
    PaletteCase{false, "3", 8, 8},
    PaletteCase{false, "300", 8, 8}));  // whatever the text says

struct ColorCase {
    bool color;
    const char* text;
    uint8_t default_value;
    uint8_t value;
};

class ParseColor : public ::testing::TestWithParam<ColorCase> {};

// The first number goes into the high four bits and the second into the low four.
TEST_P(ParseColor, TwoNumbersMakeOneAttribute) {
    const ColorCase& c = GetParam();
    ScriptSandbox sandbox(c.color);
    EXPECT_EQ(script::parse_color(c.text, 0, c.default_value), c.value) << c.text;
}

// 1,15 is 1 * 16 + 15 = 0x1F. A missing number leaves its half of the default: "7" over 0x34 gives
// 0x74 and ",2" gives 0x32. 31,1 makes 0x1F1, of which 0xF1 remains. Monochrome returns the
// default unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, ParseColor, ::testing::Values(
    ColorCase{true, "1,15", 0x00, 0x1F},
    ColorCase{true, "color=1,15", 0x00, 0x1F},
    ColorCase{true, "7", 0x34, 0x74},      // the low half keeps the default's
    ColorCase{true, ",2", 0x34, 0x32},     // the high half keeps the default's
    ColorCase{true, "", 0x34, 0x34},
    ColorCase{true, "31,1", 0x00, 0xF1},   // cut to 8 bits
    ColorCase{false, "1,15", 0x0F, 0x0F}));

}  // namespace
