// The key decoder: terminal sequences to PC key codes and mouse reports, whole and split.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/keys.h"

namespace {

namespace scan = platform::scan;

using platform::Key;
using platform::KeyDecoder;
using platform::KeyDialect;
using platform::Pointer;

// Feeds terminal bytes to KeyDecoder and compares what it queues: keys in d.keys, mouse reports in
// d.pointers and cursor position reports in d.reports. feed_decoder takes bytes in pieces of any
// size and holds back an unfinished sequence; flush_decoder stands for the pause after which
// nothing more belongs to it, so a lone Esc becomes a key and a broken sequence is dropped. Two
// tables drive the parameterised tests, and single tests cover waiting, character sets and random
// input. The dialect and character set are fields of the decoder and must be set before the first
// byte is fed.
Key ch(uint8_t c) { return Key{c, 0}; }
// A key without a character has code 0 and is told apart by its scan code alone. The parameter
// hides the namespace alias scan inside this function.
Key ext(uint8_t scan) { return Key{0, scan}; }
// A character above ASCII: its code page 437 code (0 for none) and itself.
Key text(uint8_t cp437, char32_t u) { return Key{cp437, 0, u}; }

// Copies the queue without emptying it, so a later call on the same decoder gives the earlier keys
// again, followed by the new ones.
std::vector<Key> keys_of(KeyDecoder& d) { return {d.keys.begin(), d.keys.end()}; }

// One row of the key table: the bytes fed and the keys they must give, in order. An empty list
// means that the bytes are swallowed without a key.
struct KeyCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    // A std::string, so that it can hold a zero byte; a plain "\0" literal would convert to an
    // empty string. Where the character after a hex escape is itself a hex digit, as in "\x1b"
    // "a", the literal is split, or the escape would take that digit in.
    std::string bytes;
    std::vector<Key> expected;
    // The same bytes can mean different keys: ESC [ 25 ~ is Shift-F1 in the common dialect and
    // Shift-F3 in rxvt's.
    KeyDialect dialect = KeyDialect::common;
};

// Every sequence is tried whole and byte by byte; the gap comes only at the end.
const std::vector<KeyCase> kKeyCases = {
    // Ordinary keys and control keys.
    {"enter", "\r", {ch(13)}},
    {"ctrl_enter", "\n", {ch(10)}},
    {"tab", "\t", {ch(9)}},
    {"delete_is_backspace", "\x7f", {ch(8)}},
    {"ctrl_h_is_backspace", "\x08", {ch(8)}},
    {"ctrl_a", "\x01", {ch(1)}},
    {"ctrl_c", "\x03", {ch(3)}},
    {"ctrl_s", "\x13", {ch(19)}},
    {"ctrl_z", "\x1a", {ch(26)}},
    {"ctrl_backslash", "\x1c", {ch(28)}},
    {"ctrl_at", std::string(1, '\0'), {ext(scan::ctrl_at)}},
    {"letters", "aZ 9~", {ch('a'), ch('Z'), ch(' '), ch('9'), ch('~')}},
    {"lone_esc", "\x1b", {ch(27)}},
    {"two_escs", "\x1b\x1b", {ch(27), ch(27)}},
    {"esc_then_enter", "\x1b\r", {ch(27), ch(13)}},
    // Cursor keys: normal and application mode, VT220, rxvt, Linux console.
    {"up", "\x1b[A", {ext(scan::up)}},
    {"down", "\x1b[B", {ext(scan::down)}},
    {"right", "\x1b[C", {ext(scan::right)}},
    {"left", "\x1b[D", {ext(scan::left)}},
    {"home", "\x1b[H", {ext(scan::home)}},
    {"end", "\x1b[F", {ext(scan::end)}},
    {"ss3_up", "\x1bOA", {ext(scan::up)}},
    {"ss3_down", "\x1bOB", {ext(scan::down)}},
    {"ss3_right", "\x1bOC", {ext(scan::right)}},
    {"ss3_left", "\x1bOD", {ext(scan::left)}},
    {"ss3_home", "\x1bOH", {ext(scan::home)}},
    {"ss3_end", "\x1bOF", {ext(scan::end)}},
    {"vt_home", "\x1b[1~", {ext(scan::home)}},
    {"vt_insert", "\x1b[2~", {ext(scan::insert)}},
    {"vt_delete", "\x1b[3~", {ext(scan::del)}},
    {"vt_end", "\x1b[4~", {ext(scan::end)}},
    {"vt_page_up", "\x1b[5~", {ext(scan::page_up)}},
    {"vt_page_down", "\x1b[6~", {ext(scan::page_down)}},
    {"rxvt_home", "\x1b[7~", {ext(scan::home)}},
    {"rxvt_end", "\x1b[8~", {ext(scan::end)}},
    {"keypad_centre", "\x1b[E", {ext(scan::centre)}},
    {"linux_keypad_centre", "\x1b[G", {ext(scan::centre)}},
    // Modified cursor keys: Shift is the plain key, Ctrl and Alt have codes of their own.
    {"shift_up", "\x1b[1;2A", {ext(scan::up)}},
    {"ctrl_left", "\x1b[1;5D", {ext(scan::ctrl_left)}},
    {"ctrl_right", "\x1b[1;5C", {ext(scan::ctrl_right)}},
    {"ctrl_home", "\x1b[1;5H", {ext(scan::ctrl_home)}},
    {"ctrl_page_down", "\x1b[6;5~", {ext(scan::ctrl_page_down)}},
    {"alt_up", "\x1b[1;3A", {ext(scan::alt_up)}},
    {"alt_delete", "\x1b[3;3~", {ext(scan::alt_del)}},
    {"meta_is_alt", "\x1b[1;9A", {ext(scan::alt_up)}},
    {"ctrl_alt_up_has_no_code", "\x1b[1;7A", {}},
    {"rxvt_shift_up", "\x1b[a", {ext(scan::up)}},
    {"rxvt_ctrl_up", "\x1bOa", {ext(scan::ctrl_up)}},
    {"rxvt_ctrl_left", "\x1bOd", {ext(scan::ctrl_left)}},
    {"rxvt_shift_delete", "\x1b[3$", {ext(scan::del)}},
    {"rxvt_ctrl_page_up", "\x1b[5^", {ext(scan::ctrl_page_up)}},
    {"rxvt_alt_prefix_up", "\x1b\x1b[A", {ext(scan::alt_up)}},
    {"shift_tab", "\x1b[Z", {ext(scan::shift_tab)}},
    // Function keys.
    {"f1", "\x1bOP", {ext(scan::f(1))}},
    {"f2", "\x1bOQ", {ext(scan::f(2))}},
    {"f3", "\x1bOR", {ext(scan::f(3))}},
    {"f4", "\x1bOS", {ext(scan::f(4))}},
    {"vt_f1", "\x1b[11~", {ext(scan::f(1))}},
    {"vt_f4", "\x1b[14~", {ext(scan::f(4))}},
    {"f5", "\x1b[15~", {ext(scan::f(5))}},
    {"f6", "\x1b[17~", {ext(scan::f(6))}},
    {"f7", "\x1b[18~", {ext(scan::f(7))}},
    {"f8", "\x1b[19~", {ext(scan::f(8))}},
    {"f9", "\x1b[20~", {ext(scan::f(9))}},
    {"f10", "\x1b[21~", {ext(scan::f(10))}},
    {"f11", "\x1b[23~", {ext(scan::f(11))}},
    {"f12", "\x1b[24~", {ext(scan::f(12))}},
    {"linux_f1", "\x1b[[A", {ext(scan::f(1))}},
    {"linux_f3", "\x1b[[C", {ext(scan::f(3))}},
    {"linux_f5", "\x1b[[E", {ext(scan::f(5))}},
    {"shift_f1", "\x1b[1;2P", {ext(scan::shift_f(1))}},
    {"shift_f4", "\x1b[1;2S", {ext(scan::shift_f(4))}},
    {"shift_f5", "\x1b[15;2~", {ext(scan::shift_f(5))}},
    {"shift_f10", "\x1b[21;2~", {ext(scan::shift_f(10))}},
    {"old_xterm_shift_f1", "\x1bO2P", {ext(scan::shift_f(1))}},
    {"ctrl_f1", "\x1b[1;5P", {ext(scan::ctrl_f(1))}},
    {"ctrl_f10", "\x1b[21;5~", {ext(scan::ctrl_f(10))}},
    {"alt_f1", "\x1b[1;3P", {ext(scan::alt_f(1))}},
    {"alt_f10", "\x1b[21;3~", {ext(scan::alt_f(10))}},
    {"shift_f11", "\x1b[23;2~", {ext(scan::shift_f(11))}},
    {"ctrl_f12", "\x1b[24;5~", {ext(scan::ctrl_f(12))}},
    {"alt_f12", "\x1b[24;3~", {ext(scan::alt_f(12))}},
    {"ctrl_shift_f1_is_ctrl", "\x1b[1;6P", {ext(scan::ctrl_f(1))}},
    {"linux_shift_f1", "\x1b[25~", {ext(scan::shift_f(1))}},
    {"linux_shift_f2", "\x1b[26~", {ext(scan::shift_f(2))}},
    {"linux_shift_f3", "\x1b[28~", {ext(scan::shift_f(3))}},
    {"linux_shift_f8", "\x1b[34~", {ext(scan::shift_f(8))}},
    {"rxvt_shift_f3", "\x1b[25~", {ext(scan::shift_f(3))}, KeyDialect::rxvt},
    {"rxvt_shift_f10", "\x1b[34~", {ext(scan::shift_f(10))}, KeyDialect::rxvt},
    {"rxvt_shift_f11", "\x1b[23$", {ext(scan::shift_f(11))}, KeyDialect::rxvt},
    {"rxvt_ctrl_f1", "\x1b[11^", {ext(scan::ctrl_f(1))}, KeyDialect::rxvt},
    {"rxvt_alt_f1", "\x1b\x1b[11~", {ext(scan::alt_f(1))}, KeyDialect::rxvt},
    {"alt_prefix_ss3_f1", "\x1b\x1bOP", {ext(scan::alt_f(1))}},
    // Alt with a letter or digit: the PC Alt scan codes.
    {"alt_q", "\x1bq", {ext(0x10)}},
    {"alt_p", "\x1bp", {ext(0x19)}},
    {"alt_a", "\x1b" "a", {ext(0x1E)}},
    {"alt_l", "\x1bl", {ext(0x26)}},
    {"alt_z", "\x1bz", {ext(0x2C)}},
    {"alt_m", "\x1bm", {ext(0x32)}},
    {"alt_capital_q", "\x1bQ", {ext(0x10)}},
    {"alt_1", "\x1b" "1", {ext(0x78)}},
    {"alt_9", "\x1b" "9", {ext(0x80)}},
    {"alt_0", "\x1b" "0", {ext(0x81)}},
    {"alt_o_alone", "\x1bO", {ext(0x18)}},
    {"alt_with_no_code", "\x1b!", {}},
    // The keypad in application mode.
    {"keypad_enter", "\x1bOM", {ch(13)}},
    {"keypad_digits", "\x1bOp\x1bOy", {ch('0'), ch('9')}},
    {"keypad_operators", "\x1bOk\x1bOm", {ch('+'), ch('-')}},
    // UTF-8 characters become code page 437 codes, or nothing.
    {"utf8_e_acute", "\xc3\xa9", {text(0x82, U'é')}},
    {"utf8_u_umlaut", "\xc3\xbc", {text(0x81, U'ü')}},
    {"utf8_pound", "\xc2\xa3", {text(0x9C, U'£')}},
    {"utf8_box_line", "\xe2\x94\x80", {text(0xC4, U'─')}},
    {"utf8_no_break_space", "\xc2\xa0", {text(0xFF, U'\u00A0')}},
    {"utf8_euro_has_no_code", "\xe2\x82\xac", {text(0, U'€')}},
    {"utf8_cyrillic", "\xd0\x96", {text(0, U'Ж')}},
    {"utf8_japanese", "\xe6\x97\xa5", {text(0, U'日')}},
    {"utf8_combining_mark", "\xcc\x81", {text(0, U'\u0301')}},
    {"utf8_c1_control_types_nothing", "\xc2\x85", {}},
    {"utf8_smiley_is_no_control_key", "\xe2\x98\xba", {text(0, U'☺')}},
    {"utf8_note_is_no_enter", "\xe2\x99\xaa", {text(0, U'♪')}},
    {"utf8_four_bytes", "\xf0\x9f\x98\x80", {text(0, U'😀')}},
    {"utf8_between_letters", "a\xc3\xa9z", {ch('a'), text(0x82, U'é'), ch('z')}},
    // Invalid UTF-8 is dropped; what follows it is kept.
    {"utf8_lone_continuation", "\x80", {}},
    {"utf8_bad_lead", "\xff" "a", {ch('a')}},
    {"utf8_cut_short", "\xc3" "A", {ch('A')}},
    {"utf8_cut_at_end", "\xe2\x94", {}},
    {"utf8_overlong", "\xc0\xaf" "b", {ch('b')}},
    {"utf8_overlong_three", "\xe0\x80\xaf", {}},
    {"utf8_surrogate", "\xed\xa0\x80", {}},
    {"utf8_past_range", "\xf4\x90\x80\x80", {}},
    {"utf8_cut_by_escape", "\xc3\x1b[A", {ext(scan::up)}},
    // Malformed and unknown sequences give nothing, and spoil nothing after them.
    {"csi_alone", "\x1b[", {}},
    {"csi_unfinished", "\x1b[1;5", {}},
    {"unknown_tilde", "\x1b[99~", {}},
    {"paste_bracket", "\x1b[200~", {}},
    {"unknown_final", "\x1b[1;2X", {}},
    {"private_reply", "\x1b[?1;2c", {}},
    {"cut_by_enter", "\x1b[12\r", {ch(13)}},
    {"cut_by_escape", "\x1b[1\x1b[A", {ext(scan::up)}},
    {"unknown_ss3", "\x1bO~", {}},
    {"linux_bad_f_key", "\x1b[[Z", {}},
    {"over_long_sequence", "\x1b[" + std::string(200, '1') + "~a", {ch('a')}},
    {"over_long_then_key", "\x1b[" + std::string(100, ';') + "A\x1b[B", {ext(scan::down)}},
    {"huge_parameter", "\x1b[99999999999999999999~x", {ch('x')}},
};

class DecoderKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(DecoderKeys, WholeFeed) {
    const KeyCase& c = GetParam();
    KeyDecoder d;
    // Set before feeding, because a sequence is decoded as soon as its last byte arrives.
    d.dialect = c.dialect;
    platform::feed_decoder(d, c.bytes);
    // Rows such as lone_esc and utf8_cut_at_end depend on this: until the flush the decoder can't
    // know that no more bytes will come.
    platform::flush_decoder(d);
    EXPECT_EQ(keys_of(d), c.expected);
    // A key sequence must not be taken for a mouse report as well.
    EXPECT_TRUE(d.pointers.empty());
    // After the gap nothing may stay behind, or it would be joined to the next key pressed.
    EXPECT_FALSE(platform::decoder_holding(d));
}

// Terminal input can be split anywhere between reads, so the result must not depend on where. ESC
// [ A fed as three pieces is still one Up key, because no flush comes between them.
TEST_P(DecoderKeys, ByteByByte) {
    const KeyCase& c = GetParam();
    KeyDecoder d;
    d.dialect = c.dialect;
    // The length is given explicitly, so the zero byte of ctrl_at is fed too. The view points at a
    // loop variable, so the decoder has to copy whatever it holds.
    for (char b : c.bytes) platform::feed_decoder(d, std::string_view(&b, 1));
    platform::flush_decoder(d);
    EXPECT_EQ(keys_of(d), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, DecoderKeys, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) {
                             // The row's name replaces the default index, so a failure reads like
                             // WholeFeed/ctrl_left.
                             return std::string(info.param.name);
                         });

// No flush here: a sequence with a recognisable end is delivered at once, and even ESC q counts as
// complete. Only a prefix that could still grow has to wait.
TEST(KeyDecoder, CompleteSequencesNeedNoGap) {
    KeyDecoder d;
    platform::feed_decoder(d, "\x1b[A\x1bOP\x1b[15;5~x\x1bq");
    // 15;5~ is F5 with modifier 5, which is Ctrl, and 0x10 is the scan code of Alt-Q.
    EXPECT_EQ(keys_of(d), (std::vector<Key>{ext(scan::up), ext(scan::f(1)), ext(scan::ctrl_f(5)),
                                            ch('x'), ext(0x10)}));
    EXPECT_FALSE(platform::decoder_holding(d));
}

// Esc is both a key and the first byte of most sequences, so it gives no key until the flush
// settles which it was. decoder_holding tells the caller that such a wait is on.
TEST(KeyDecoder, EscWaitsForTheGap) {
    KeyDecoder d;
    platform::feed_decoder(d, "\x1b");
    EXPECT_TRUE(d.keys.empty());
    EXPECT_TRUE(platform::decoder_holding(d));
    platform::flush_decoder(d);
    EXPECT_EQ(keys_of(d), std::vector<Key>{ch(27)});
}

// The flush turns the held Esc into a key and forgets it. Without the flush the same two bytes
// would be Alt with a letter.
TEST(KeyDecoder, EscThenLetterAfterTheGapIsTwoKeys) {
    KeyDecoder d;
    platform::feed_decoder(d, "\x1b");
    platform::flush_decoder(d);
    platform::feed_decoder(d, "x");
    EXPECT_EQ(keys_of(d), (std::vector<Key>{ch(27), ch('x')}));
}

TEST(KeyDecoder, UnfinishedUtf8WaitsThenIsDropped) {
    KeyDecoder d;
    platform::feed_decoder(d, "\xc3");
    EXPECT_TRUE(d.keys.empty());
    EXPECT_TRUE(platform::decoder_holding(d));
    // The second byte completes C3 A9, which is é, with the code 0x82.
    platform::feed_decoder(d, "\xa9");
    EXPECT_EQ(keys_of(d), std::vector<Key>{text(0x82, U'é')});
    platform::feed_decoder(d, "\xc3");
    platform::flush_decoder(d);
    // The queue still holds the é from before; the cut character adds nothing to it.
    EXPECT_EQ(d.keys.size(), 1u);
}

// With utf8 off each byte stands for itself and nothing waits. In UTF-8 the first byte, E9, would
// open a three-byte character and be held.
TEST(KeyDecoder, Latin1WhenNotUtf8) {
    KeyDecoder d;
    d.utf8 = false;
    platform::feed_decoder(d, "\xe9\xa3\x80" "a");  // 0x80 is a C1 control in Latin-1
    EXPECT_EQ(keys_of(d), (std::vector<Key>{text(0x82, U'é'), text(0x9C, U'£'), ch('a')}));
}

// What a typed character is kept as: the bytes the terminal sent, in UTF-8 and in the
// one-byte sets (Latin-1 here, and a set the host read from its locale).
TEST(KeyDecoder, TypedCharactersGiveBackTheBytesTheTerminalSent) {
    const struct {
        const char* name;
        bool utf8;
        bool koi8;  // bytes 0x80, 0x81 and 0xC1 as KOI8-R's ─, │ and а
        std::string typed;
    } cases[] = {
        {"utf8", true, false, "Zo\xc3\xab \xc3\xa4\xc3\x9f \xc2\xbd \xd0\x96\xd0\xb6 \xe6\x97\xa5 e\xcc\x81"},
        {"latin1", false, false, "Zo\xeb \xe4\xdf \xbd \xe9\xfc"},
        {"koi8", false, true, "\x80\x81\xc1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder d;
        d.utf8 = c.utf8;
        // Slot i of high_bytes holds the character for byte 0x80 + i, so byte 0xC1 is slot 0x41.
        // The fill clears the other slots, leaving just the three characters this case types.
        if (c.koi8) {
            d.high_bytes.fill(0);
            d.high_bytes[0] = U'\u2500';
            d.high_bytes[1] = U'\u2502';
            d.high_bytes[0x41] = U'\u0430';
        }
        platform::feed_decoder(d, c.typed);
        platform::flush_decoder(d);
        std::string kept;
        // The way back needs the decoder, since the same character has different bytes in each
        // set: а is the single byte C1 here and two bytes in UTF-8. It also needs the character
        // kept in the key, because Ж has no code page 437 code to go back from.
        for (const Key& k : d.keys) kept += platform::typed_bytes(d, platform::typed_character(k));
        // The accent typed after the e must come back as a character of its own: the two are not
        // merged into é.
        EXPECT_EQ(kept, c.typed);
    }
}

// The answer to a cursor position request is no key; a report of row 1 is xterm's
// modified F3 and stays one.
TEST(KeyDecoder, CursorReportsAreNoKeys) {
    // Run whole and then byte by byte, as a report may be cut between reads just like a key.
    for (bool split : {false, true}) {
        KeyDecoder d;
        // Rows 2 and 25 make the first and last sequences reports. The middle one, 1;2R, has the
        // same shape but is read as Shift-F3.
        const std::string bytes = "a\x1b[2;4Rb\x1b[1;2R\x1b[25;80R";
        if (split)
            for (char c : bytes) platform::feed_decoder(d, std::string(1, c));
        else
            platform::feed_decoder(d, bytes);
        // 0x56 is Shift-F3: the Shift range starts at 0x54 for F1, and F3 is two further on.
        EXPECT_EQ(keys_of(d), (std::vector<Key>{ch('a'), ch('b'), ext(0x56)}));
        // Reports go to a queue of their own, row first, with the numbers as sent, counted from 1.
        EXPECT_EQ(std::vector<platform::CursorReport>(d.reports.begin(), d.reports.end()),
                  (std::vector<platform::CursorReport>{{2, 4}, {25, 80}}));
    }
}

// Within a row the codes go up by one a key, so Q is 0x10 and P, nine keys on, 0x19. The next row
// does not follow on directly: A starts at 0x1E and Z at 0x2C.
TEST(KeyDecoder, AltScanCodesRunAlongTheKeyboardRows) {
    const std::string top = "qwertyuiop", middle = "asdfghjkl", bottom = "zxcvbnm";
    for (size_t i = 0; i < top.size(); ++i) EXPECT_EQ(platform::alt_scan_code(top[i]), 0x10 + i);
    for (size_t i = 0; i < middle.size(); ++i)
        EXPECT_EQ(platform::alt_scan_code(middle[i]), 0x1E + i);
    for (size_t i = 0; i < bottom.size(); ++i)
        EXPECT_EQ(platform::alt_scan_code(bottom[i]), 0x2C + i);
    // The digits follow the keyboard row too: 1 is 0x78, 9 is 0x80, and 0 comes after 9 at 0x81,
    // not before 1.
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(platform::alt_scan_code(uint8_t('0' + i)), 0x77 + i);
    EXPECT_EQ(platform::alt_scan_code('0'), 0x81);
    // Zero means that the key has no Alt code; the row alt_with_no_code shows that the decoder
    // then gives no key.
    EXPECT_EQ(platform::alt_scan_code('!'), 0);
}

TEST(KeyDecoder, FunctionKeyRanges) {
    // F1-F10 alone and with Shift, Ctrl and Alt: xterm's modifier parameters 2, 5, 3.
    const char* tails[] = {"P", "Q", "R", "S", "15~", "17~", "18~", "19~", "20~", "21~"};
    // Each base is the code of F1 with that modifier, and ten codes follow one another from there.
    // The last three ranges touch: Shift-F10 is 0x5D and Ctrl-F1 is 0x5E. Parameter 1 means no
    // modifier.
    const struct {
        int param;
        uint8_t base;
    } mods[] = {{1, 0x3B}, {2, 0x54}, {5, 0x5E}, {3, 0x68}};
    for (const auto& m : mods)
        for (int f = 0; f < 10; ++f) {
            std::string tail = tails[f];
            std::string seq = "\x1b[";
            // A letter needs the filler 1 before its modifier: Shift-F1 is ESC [ 1;2 P, while
            // plain F1 here is ESC [ P.
            if (tail.size() == 1) seq += (m.param == 1 ? "" : "1;" + std::to_string(m.param)) + tail;
            else seq += tail.substr(0, 2) + (m.param == 1 ? "" : ";" + std::to_string(m.param)) + "~";
            KeyDecoder d;
            platform::feed_decoder(d, seq);
            // Must be ASSERT: front() on an empty queue is undefined.
            ASSERT_EQ(d.keys.size(), 1u) << seq;
            // Ctrl-F3, for example, is 0x5E + 2 = 0x60.
            EXPECT_EQ(d.keys.front(), ext(uint8_t(m.base + f))) << seq;
        }
}

// One row of the mouse table. Terminals count cells from 1 and the decoder from 0, so a press at
// 5;3 is expected as {4, 2, 1}.
struct MouseCase {
    const char* name;
    // Three encodings occur. SGR and rxvt send decimal numbers, while the oldest sends three raw
    // bytes, each 32 too high: a quotation mark (34), FF and 30 hex mean button code 2 at column
    // 223, row 16, or {222, 15, 2}.
    std::string bytes;
    // Column, row and the buttons down after the report, 1 for left and 2 for right. The buttons
    // add up over several reports: left and then right gives 3, and releasing left leaves 2.
    // Motion with no button, code 35, sets them back to 0, and a column past 255 is clamped.
    std::vector<Pointer> expected;
};

const std::vector<MouseCase> kMouseCases = {
    {"sgr_left_press", "\x1b[<0;5;3M", {{4, 2, 1}}},
    {"sgr_left_release", "\x1b[<0;5;3M\x1b[<0;5;3m", {{4, 2, 1}, {4, 2, 0}}},
    {"sgr_right_press", "\x1b[<2;1;1M", {{0, 0, 2}}},
    {"sgr_both_held", "\x1b[<0;2;2M\x1b[<2;2;2M\x1b[<0;2;2m", {{1, 1, 1}, {1, 1, 3}, {1, 1, 2}}},
    {"sgr_middle_is_no_button", "\x1b[<1;3;3M", {{2, 2, 0}}},
    {"sgr_motion", "\x1b[<35;10;10M", {{9, 9, 0}}},
    {"sgr_drag", "\x1b[<32;10;11M", {{9, 10, 1}}},
    {"sgr_modifiers_ignored", "\x1b[<16;4;4M", {{3, 3, 1}}},
    {"sgr_wheel_dropped", "\x1b[<64;1;1M\x1b[<65;1;1M", {}},
    {"sgr_far_cell_clamped", "\x1b[<35;300;2M", {{255, 1, 0}}},
    {"sgr_too_few_fields", "\x1b[<0;5M", {}},
    {"x10_press_release", "\x1b[M !!\x1b[M#!!", {{0, 0, 1}, {0, 0, 0}}},
    {"x10_right_far", "\x1b[M\"\xff\x30", {{222, 15, 2}}},
    {"x10_motion", "\x1b[MC**", {{9, 9, 0}}},
    {"x10_cut_short", "\x1b[M !\r", {}},
    {"rxvt_decimal", "\x1b[32;5;3M", {{4, 2, 1}}},
    {"motion_resets_held", "\x1b[<0;1;1M\x1b[<35;2;1M", {{0, 0, 1}, {1, 0, 0}}},
};

class DecoderMouse : public testing::TestWithParam<MouseCase> {};

TEST_P(DecoderMouse, WholeAndByteByByte) {
    const MouseCase& c = GetParam();
    // No dialect is set: the three mouse encodings are told apart by their own bytes.
    KeyDecoder whole;
    platform::feed_decoder(whole, c.bytes);
    platform::flush_decoder(whole);
    EXPECT_EQ(std::vector<Pointer>(whole.pointers.begin(), whole.pointers.end()), c.expected);
    // A fresh decoder, because the buttons held are remembered between reports; sgr_both_held ends
    // with the right one still down.
    KeyDecoder split;
    for (char b : c.bytes) platform::feed_decoder(split, std::string_view(&b, 1));
    platform::flush_decoder(split);
    EXPECT_EQ(std::vector<Pointer>(split.pointers.begin(), split.pointers.end()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, DecoderMouse, testing::ValuesIn(kMouseCases),
                         [](const testing::TestParamInfo<MouseCase>& info) {
                             // The same naming rule holds as in the key table: unique, with
                             // letters, digits and underscores only.
                             return std::string(info.param.name);
                         });

// Keys and mouse reports arrive mixed but land in separate queues. Each queue keeps the order of
// arrival; how the two were interleaved can't be told from them afterwards.
TEST(KeyDecoder, KeysAndReportsKeepTheirOwnOrder) {
    KeyDecoder d;
    // A press at column 1, a release at column 2 and a motion at column 3, each between or after
    // letters. The small m marks the release, so only the first report has a button down.
    platform::feed_decoder(d, "a\x1b[<0;1;1Mb\x1b[<0;2;1mc\x1b[<35;3;1M");
    EXPECT_EQ(keys_of(d), (std::vector<Key>{ch('a'), ch('b'), ch('c')}));
    EXPECT_EQ(std::vector<Pointer>(d.pointers.begin(), d.pointers.end()),
              (std::vector<Pointer>{{0, 0, 1}, {1, 0, 0}, {2, 0, 0}}));
}

TEST(KeyDecoder, RandomBytesStayBounded) {
    // Whatever arrives, the decoder holds only a short tail and ends empty after the gap.
    std::mt19937 rng(20240611);
    // Bytes that start, continue or end sequences and UTF-8 characters. Purely random bytes would
    // seldom form a sequence; three in four are drawn from here and the rest from the full byte
    // range.
    const std::string alphabet = "\x1b[O;<M0123456789~$^@ABCDPQRSmaz\r\x7f\xc3\xa9\xe2\x94\x80";
    for (int run = 0; run < 200; ++run) {
        KeyDecoder d;
        size_t events = 0;
        for (int i = 0; i < 400; ++i) {
            char b = (rng() % 4 == 0) ? char(rng() % 256) : alphabet[rng() % alphabet.size()];
            platform::feed_decoder(d, std::string_view(&b, 1));
            // Checked after each byte, so that an endless sequence can't make the held bytes grow:
            // an over-long one has to be dropped along the way.
            ASSERT_LE(d.held.size(), 40u);
            events = d.keys.size() + d.pointers.size();
            // After i + 1 bytes there may be at most i + 1 events in both queues together, so no
            // byte may be counted twice, not even when a broken sequence is given up.
            ASSERT_LE(events, size_t(i + 1));
        }
        platform::flush_decoder(d);
        // However the random bytes broke off, one flush is enough to empty the decoder.
        EXPECT_FALSE(platform::decoder_holding(d));
    }
}

}  // namespace
