// Code page 437 glyphs and the decoding of stored bytes for drawing.
#include "platform/text.h"

#include <array>
#include <unordered_map>

namespace platform {
namespace {

// Every code page 437 byte as the glyph the PC shows for it, control codes included.
constexpr std::array<char32_t, 256> kGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020,
    0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B,
    0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036,
    0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041,
    0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C,
    0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061, 0x0062,
    0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D,
    0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078,
    0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4,
    0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1,
    0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551,
    0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C,
    0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568,
    0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588,
    0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5,
    0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1,
    0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F,
    0x00B2, 0x25A0, 0x00A0};

// Length of the valid UTF-8 sequence at s (2 to 4), or 0 when the byte stands alone.
size_t utf8_sequence(std::string_view s, size_t i, char32_t* out) {
    // The cast matters where char is signed: a byte such as 0xE2 would be negative there and miss
    // every range below.
    const auto b0 = uint8_t(s[i]);
    size_t n;
    char32_t u;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms, so two-byte
    // sequences need no further check after the loop.
    if (b0 >= 0xC2 && b0 <= 0xDF) { n = 2; u = b0 & 0x1F; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { n = 3; u = b0 & 0x0F; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { n = 4; u = b0 & 0x07; }
    else return 0;
    // A sequence cut off by the end of the text is refused here, which also keeps the loop from
    // reading past the end.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto b = uint8_t(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 94 80 goes 0x2, 0x94, 0x2500.
        u = (u << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid sequences.
    if ((n == 3 && u < 0x800) || (n == 4 && (u < 0x10000 || u > 0x10FFFF)) ||
        (u >= 0xD800 && u <= 0xDFFF))
        return 0;
    // Written only on success, so a caller must not read its variable after a result of 0; callers
    // that need the length alone pass null.
    if (out) *out = u;
    return n;
}

}  // namespace

// The table has an entry for each value of a uint8_t, so the index needs no range check.
char32_t cp437_to_unicode(uint8_t c) {
    // Code 0 shows as a blank, as on the PC screen.
    return kGlyphs[c];
}

std::optional<uint8_t> unicode_to_cp437(char32_t u) {
    static const std::unordered_map<char32_t, uint8_t> table = [] {
        std::unordered_map<char32_t, uint8_t> t;
        // Code 0 is skipped because its glyph is the blank, which has to come back as 0x20.
        for (int c = 255; c >= 1; --c) t[kGlyphs[size_t(c)]] = uint8_t(c);
        t[0x20] = 0x20;
        return t;
    }();
    // Printable ASCII is itself; the control characters (DEL too) have no glyph of theirs.
    if (u < 0x7F && u >= 0x20) return uint8_t(u);
    auto it = table.find(u);
    // U+000A and U+007F end here, while U+2302, the glyph of code 127, is found and gives 0x7F.
    if (it == table.end()) return std::nullopt;
    return it->second;
}

// The bytes 41 E2 94 80 C4 decode to 41 C4 C4: the sequence maps to C4, and the last byte, a lead
// with nothing after it, stands for itself.
std::vector<uint8_t> decode_text(std::string_view bytes) {
    std::vector<uint8_t> out;
    // Each character uses at least one byte, so the result never outgrows this.
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t u;
        const size_t n = utf8_sequence(bytes, i, &u);
        if (n == 0) {
            out.push_back(uint8_t(bytes[i]));
            ++i;
        } else {
            // One '?' replaces the whole sequence, not each of its bytes, which keeps the count
            // equal to decoded_length.
            out.push_back(unicode_to_cp437(u).value_or(uint8_t('?')));
            i += n;
        }
    }
    return out;
}

// Steps through the bytes exactly as decode_text does; if the two differed, measured widths would
// not match what is drawn.
size_t decoded_length(std::string_view bytes) {
    size_t count = 0;
    for (size_t i = 0; i < bytes.size(); ++count) {
        const size_t n = utf8_sequence(bytes, i, nullptr);
        i += n ? n : 1;
    }
    return count;
}

// Stops only between characters, so a cut never splits a sequence: for 41 E2 94 80 C4, two
// characters take 4 bytes. Asking for more than the text holds gives its full size.
size_t prefix_bytes(std::string_view bytes, size_t characters) {
    size_t i = 0;
    for (size_t count = 0; i < bytes.size() && count < characters; ++count) {
        const size_t n = utf8_sequence(bytes, i, nullptr);
        i += n ? n : 1;
    }
    return i;
}

// Scans from the start because a byte such as A9 may end a sequence or stand alone, and only the
// bytes before it tell: C3 A9 gives 2, 41 A9 gives 1.
size_t last_character_bytes(std::string_view bytes) {
    size_t last = 0;
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = utf8_sequence(bytes, i, nullptr);
        last = n ? n : 1;
        i += last;
    }
    return last;
}

// An index past the end also gives 0, so a caller stepping by the result must move on by itself
// when it gets 0.
size_t utf8_sequence_length(std::string_view bytes, size_t i) {
    if (i >= bytes.size()) return 0;
    // utf8_sequence answers 0 for ASCII too, so ASCII has to be settled first.
    if (uint8_t(bytes[i]) < 0x80) return 1;
    return utf8_sequence(bytes, i, nullptr);
}

// The reverse of utf8_sequence: the lead byte takes the top bits and each later byte six more, so
// U+00E9 becomes C3 A9.
void append_utf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += char(u);
    } else if (u < 0x800) {
        out += char(0xC0 | (u >> 6));
        out += char(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += char(0xE0 | (u >> 12));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    } else {
        out += char(0xF0 | (u >> 18));
        out += char(0x80 | ((u >> 12) & 0x3F));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    }
}

bool same_ascii_letters(std::string_view a, std::string_view b) {
    // Folding never changes a length, so unequal sizes settle it, and the loop can index both
    // texts by the same i.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

}  // namespace platform
