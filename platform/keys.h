// The key decoder: the bytes a terminal sends for keys and mouse reports, turned into the
// PC key codes and pointer reports the program expects. It is pure: bytes go in, events
// come out, and time enters only through `flush_decoder`, which the terminal host calls
// once input has paused long enough for a lone Esc to be a key of its own.
//
// A sequence split across feeds is held until it completes; a malformed one is dropped
// (or, for an Esc followed by something that cannot continue it, gives the Esc and then
// the rest on its own). Nothing held ever grows past a small bound.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace platform {

// The PC scan codes of the extended keys (a Key with ch 0): one table for the decoder, the
// events and the tests.
namespace scan {
// The navigation keys, alone or with Shift.
constexpr uint8_t home = 0x47, up = 0x48, page_up = 0x49, left = 0x4B, centre = 0x4C,
                  right = 0x4D, end = 0x4F, down = 0x50, page_down = 0x51, insert = 0x52,
                  del = 0x53;
// With Ctrl.
constexpr uint8_t ctrl_home = 0x77, ctrl_up = 0x8D, ctrl_page_up = 0x84, ctrl_left = 0x73,
                  ctrl_centre = 0x8F, ctrl_right = 0x74, ctrl_end = 0x75, ctrl_down = 0x91,
                  ctrl_page_down = 0x76, ctrl_insert = 0x92, ctrl_del = 0x93;
// With Alt (the keypad's centre has none).
constexpr uint8_t alt_home = 0x97, alt_up = 0x98, alt_page_up = 0x99, alt_left = 0x9B,
                  alt_right = 0x9D, alt_end = 0x9F, alt_down = 0xA0, alt_page_down = 0xA1,
                  alt_insert = 0xA2, alt_del = 0xA3;
constexpr uint8_t shift_tab = 0x0F;
constexpr uint8_t ctrl_at = 0x03;  // Ctrl-@: the NUL byte
// The function keys F1 to F12, alone and with Shift, Ctrl or Alt.
constexpr uint8_t f(int n) { return uint8_t(n <= 10 ? 0x3A + n : 0x85 + (n - 11)); }
constexpr uint8_t shift_f(int n) { return uint8_t(n <= 10 ? 0x53 + n : 0x87 + (n - 11)); }
constexpr uint8_t ctrl_f(int n) { return uint8_t(n <= 10 ? 0x5D + n : 0x89 + (n - 11)); }
constexpr uint8_t alt_f(int n) { return uint8_t(n <= 10 ? 0x67 + n : 0x8B + (n - 11)); }
}  // namespace scan

// The pause after which held bytes are resolved (a lone Esc becomes the Esc key).
constexpr int key_gap_ms = 50;

// Terminals disagree on what a few function-key sequences mean; the rest is common.
enum class KeyDialect : uint8_t {
    common,  // xterm, VT220, the Linux console and most others: F13-F20 are Shift-F1-F8
    rxvt,    // rxvt: F13-F20 are Shift-F3-F10
};

// The terminal's answer to a cursor position request: 1-based, as the terminal counts.
struct CursorReport {
    int row = 0;
    int column = 0;
    bool operator==(const CursorReport&) const = default;
};

// The characters of bytes 128-255 in the character sets of one byte: Latin-1 unless the
// terminal host says otherwise; 0 for a byte that is no character.
std::array<char32_t, 128> latin1_high_bytes();

struct KeyDecoder {
    bool utf8 = true;                 // bytes above 127 are UTF-8 (else one byte each)
    std::array<char32_t, 128> high_bytes = latin1_high_bytes();  // what they are then
    KeyDialect dialect = KeyDialect::common;
    std::string held;                 // bytes of an unfinished sequence
    bool discarding = false;          // inside an over-long control sequence, skipping it
    uint8_t buttons = 0;              // mouse buttons held: bit 0 left, bit 1 right
    std::deque<Key> keys;             // decoded keys, oldest first
    std::deque<Pointer> pointers;     // decoded mouse reports, oldest first
    // Cursor position reports (CSI row ; column R, row 2 or more: row 1 is how xterm sends
    // a modified F3), oldest first.
    std::deque<CursorReport> reports;
};

// Decodes the bytes; complete keys and reports are appended to the queues.
void feed_decoder(KeyDecoder& decoder, std::string_view bytes);
// Input has paused: resolves whatever is held (a lone Esc is the Esc key; an unfinished
// sequence is dropped).
void flush_decoder(KeyDecoder& decoder);
// True while bytes are held waiting for the rest of a sequence.
inline bool decoder_holding(const KeyDecoder& decoder) { return !decoder.held.empty(); }

// The bytes the terminal sent for a character the decoder gave (typed_character of its key):
// UTF-8, or the byte of the one-byte set that decodes to it.
std::string typed_bytes(const KeyDecoder& decoder, char32_t character);

// The PC Alt scan code of a character typed with Alt (Alt-A 0x1E, Alt-1 0x78 …); 0 for
// a character that has none.
uint8_t alt_scan_code(uint8_t ch);

}  // namespace platform
