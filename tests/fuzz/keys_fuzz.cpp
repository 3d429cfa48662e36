// Fuzz target for the key decoder: any byte stream, split into reads as a terminal's input
// would be and with pauses between some of them, gives no crash and no hang, holds no
// more than a sequence's worth at any time, makes no more events than bytes, gives back a
// typed character as bytes that were sent, and leaves nothing held once input has paused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/keys.h"

namespace {

// A sequence held unfinished never grows past this (the longest a key or report needs,
// with room for a UTF-8 character after it).
constexpr size_t most_held = 64;

void require(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    platform::KeyDecoder decoder;
    decoder.utf8 = (data[0] & 1) != 0;
    decoder.dialect = (data[0] & 2) ? platform::KeyDialect::rxvt : platform::KeyDialect::common;
    // The first byte also seeds where reads end and where input pauses.
    uint32_t split = data[0] | 0x9E3779B9u;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    size_t events = 0;
    for (size_t at = 0; at < bytes.size();) {
        split = split * 1664525u + 1013904223u;
        const size_t piece = std::min<size_t>(1 + (split >> 24) % 24, bytes.size() - at);
        feed_decoder(decoder, bytes.substr(at, piece));
        at += piece;
        require(decoder.held.size() <= most_held);
        if ((split >> 8) % 4 == 0) {
            flush_decoder(decoder);
            require(decoder.held.empty());
        }
        for (const platform::Key& k : decoder.keys) {
            require(k.ch != 0 || k.scan != 0 || k.text != 0);
            // A typed character is kept as the bytes that were sent for it.
            if (k.text != 0) {
                const std::string sent = typed_bytes(decoder, k.text);
                require(!sent.empty() && bytes.substr(0, at).find(sent) != std::string_view::npos);
            }
        }
        events += decoder.keys.size() + decoder.pointers.size();
        require(events <= at);
        decoder.keys.clear();
        decoder.pointers.clear();
    }
    flush_decoder(decoder);
    require(decoder.held.empty() && !decoder.discarding);
    events += decoder.keys.size() + decoder.pointers.size();
    require(events <= bytes.size());
    return 0;
}
