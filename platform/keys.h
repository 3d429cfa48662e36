// The key decoder: the bytes a terminal sends for keys and mouse reports, turned into the
// PC key codes and pointer reports the program expects. It is pure: bytes go in, events
// come out, and time enters only through `flush_decoder`, which the terminal host calls
// once input has paused long enough for a lone Esc to be a key of its own.
//
// A sequence split across feeds is held until it completes; a malformed one is dropped
// (or, for an Esc followed by something that cannot continue it, gives the Esc and then
// the rest on its own). Nothing held ever grows past a small bound.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace platform {

// The pause after which held bytes are resolved (a lone Esc becomes the Esc key).
constexpr int key_gap_ms = 50;

// Terminals disagree on what a few function-key sequences mean; the rest is common.
enum class KeyDialect : uint8_t {
    common,  // xterm, VT220, the Linux console and most others: F13-F20 are Shift-F1-F8
    rxvt,    // rxvt: F13-F20 are Shift-F3-F10
};

struct KeyDecoder {
    bool utf8 = true;                 // bytes above 127 are UTF-8 (else Latin-1)
    KeyDialect dialect = KeyDialect::common;
    std::string held;                 // bytes of an unfinished sequence
    bool discarding = false;          // inside an over-long control sequence, skipping it
    uint8_t buttons = 0;              // mouse buttons held: bit 0 left, bit 1 right
    std::deque<Key> keys;             // decoded keys, oldest first
    std::deque<Pointer> pointers;     // decoded mouse reports, oldest first
};

// Decodes the bytes; complete keys and reports are appended to the queues.
void feed_decoder(KeyDecoder& decoder, std::string_view bytes);
// Input has paused: resolves whatever is held (a lone Esc is the Esc key; an unfinished
// sequence is dropped).
void flush_decoder(KeyDecoder& decoder);
// True while bytes are held waiting for the rest of a sequence.
inline bool decoder_holding(const KeyDecoder& decoder) { return !decoder.held.empty(); }

// The PC Alt scan code of a character typed with Alt (Alt-A 0x1E, Alt-1 0x78 …); 0 for
// a character that has none.
uint8_t alt_scan_code(uint8_t ch);

}  // namespace platform
