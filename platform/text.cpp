// Code page 437 glyphs, the decoding of stored bytes for drawing, the widths of characters
// and the cells that hold them.
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cwchar>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/widths.h"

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
    // Needs i < s.size(). C0 and C1 are refused as leads because they could only begin overlong
    // forms, and F5 upwards because they would pass U+10FFFF. A two-byte result therefore needs no
    // range check further down.
    const auto b0 = uint8_t(s[i]);
    size_t n;
    char32_t u;
    if (b0 >= 0xC2 && b0 <= 0xDF) { n = 2; u = b0 & 0x1F; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { n = 3; u = b0 & 0x0F; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { n = 4; u = b0 & 0x07; }
    else return 0;
    // A sequence cut off by the end of the text counts as no sequence, so character_at draws its
    // bytes one by one as code page 437.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto b = uint8_t(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 94 80 starts as 2, becomes 0x94, then 0x2500.
        u = (u << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid sequences.
    if ((n == 3 && u < 0x800) || (n == 4 && (u < 0x10000 || u > 0x10FFFF)) ||
        (u >= 0xD800 && u <= 0xDFFF))
        return 0;
    // Written only on success: after a 0 the caller's variable is still unset and must not be
    // read.
    if (out) *out = u;
    return n;
}

// Characters with combining marks, each kept once and numbered in the order met. They come
// from the script and from typing, so there are few; past the last number a cell can hold,
// a further mark is not drawn.
struct MarkedCharacters {
    // A string's index here is its number, and `numbers` maps the string back to it. Both must
    // grow together, and entries are never removed or reordered, since cells hold only the number.
    std::vector<std::u32string> list;
    std::unordered_map<std::u32string, uint32_t> numbers;
};
MarkedCharacters& marked_characters() {
    static MarkedCharacters table;
    return table;
}
constexpr size_t kMostMarkedCharacters = size_t(1) << 16;

// The view points into the table, so use it up before with_mark adds an entry: growth of the list
// may move the strings. A number not in the table gives an empty view.
std::u32string_view marked_text(uint32_t number) {
    const auto& list = marked_characters().list;
    return number < list.size() ? std::u32string_view(list[number]) : std::u32string_view();
}

// What a character is where it starts a text: a combining mark there has nothing to go with.
bool is_mark(const TextCharacter& c) { return c.width == 0; }

}  // namespace

char32_t cp437_to_unicode(uint8_t c) {
    // Code 0 shows as a blank, as on the PC screen.
    return kGlyphs[c];
}

// The reverse of kGlyphs, built at the first call. Code 0 is left out because it shows the same
// blank as 0x20; so U+0020 gives 0x20, U+2500 gives 0xC4 and U+263A gives 1.
std::optional<uint8_t> unicode_to_cp437(char32_t u) {
    static const std::unordered_map<char32_t, uint8_t> table = [] {
        std::unordered_map<char32_t, uint8_t> t;
        for (int c = 255; c >= 1; --c) t[kGlyphs[size_t(c)]] = uint8_t(c);
        t[0x20] = 0x20;
        return t;
    }();
    // Printable ASCII is itself; the control characters (DEL too) have no glyph of theirs.
    if (u < 0x7F && u >= 0x20) return uint8_t(u);
    auto it = table.find(u);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

int table_width(char32_t u) {
    if (u < 0x7F) return u >= 0x20 ? 1 : not_drawable;
    if (u > 0x10FFFF) return not_drawable;
    // A run packs its first character above two bits of width. Filling those bits with 3 puts the
    // key at or after a run that starts at u itself, so the entry before upper_bound's answer is
    // the run holding u. For U+0300 the key is 0xC03, and a run starting there with width 0 is
    // 0xC00. The runs must be sorted, and the first must start no later than U+007F, or the step
    // back would leave the table.
    const uint32_t key = uint32_t(u) << 2 | 3;
    const uint32_t* end = width_runs + width_run_count;
    const uint32_t* run = std::upper_bound(width_runs, end, key) - 1;
    const int width = int(*run & 3);
    return width == 3 ? not_drawable : width;
}

// The answer follows the locale set at the time of the call, so widths measured before and after a
// setlocale may differ. Where wcwidth gives -1 or a width above 2, the table decides.
int character_width(char32_t u) {
    if (u < 0x7F) return u >= 0x20 ? 1 : not_drawable;
    // The C library knows the locale's characters; in the C locale it knows only ASCII.
    if (u > 0x9F && u <= 0x10FFFF && !(u >= 0xD800 && u <= 0xDFFF))
        if (const int w = ::wcwidth(wchar_t(u)); w >= 0 && w <= 2) return w;
    return table_width(u);
}

// Needs i < bytes.size(). The result always covers at least one byte, which is what lets the loops
// below advance by `bytes` and end on malformed text too.
TextCharacter character_at(std::string_view bytes, size_t i) {
    const auto b = uint8_t(bytes[i]);
    if (b >= 0x20 && b < 0x7F) return TextCharacter{char32_t(b), 1, 1};
    char32_t u;
    size_t n = b >= 0x80 ? utf8_sequence(bytes, i, &u) : 0;
    if (n == 0) {
        // A byte that stands alone: the code page 437 character it shows (every one is drawn).
        return TextCharacter{cp437_to_unicode(b), 1, 1};
    }
    const int width = character_width(u);
    // The question mark takes one cell but covers the whole sequence, so its continuation bytes
    // are not drawn as characters of their own.
    if (width == not_drawable) return TextCharacter{U'?', 1, uint8_t(n)};
    return TextCharacter{u, uint8_t(width), uint8_t(n)};
}

size_t text_width(std::string_view bytes) {
    size_t cells = 0;
    for (size_t i = 0; i < bytes.size();) {
        const auto b = uint8_t(bytes[i]);
        // A shortcut for printable ASCII, giving what character_at would: one cell, one byte.
        if (b >= 0x20 && b < 0x7F) {
            ++cells;
            ++i;
            continue;
        }
        const TextCharacter c = character_at(bytes, i);
        cells += c.width;
        i += c.bytes;
    }
    return cells;
}

// Returns a length in bytes. Marks take no cells, so those after the last character that fits are
// still included. A wide character is never split: with 3 cells and two wide characters, the
// second would need 4 and only the first is kept.
size_t prefix_in_cells(std::string_view bytes, size_t cells) {
    size_t used = 0, i = 0, end = 0;
    while (i < bytes.size()) {
        const TextCharacter c = character_at(bytes, i);
        if (c.width > 0) {
            if (used + c.width > cells) break;
            used += c.width;
        }
        i += c.bytes;
        end = i;
    }
    return end;
}

namespace {

// Calls `f(start, end)` for each character as the screen shows it: a character with the
// marks after it; a mark with none before it alone. Stops when `f` returns false.
template <class F>
void for_each_shown(std::string_view bytes, F&& f) {
    size_t i = 0;
    while (i < bytes.size()) {
        const size_t start = i;
        // The first character is taken without a look at its width, so marks at the very start
        // form one group together. The groups follow each other without gaps and cover all the
        // bytes.
        i += character_at(bytes, i).bytes;
        while (i < bytes.size()) {
            const TextCharacter next = character_at(bytes, i);
            if (!is_mark(next)) break;
            i += next.bytes;
        }
        if (!f(start, i)) return;
    }
}

}  // namespace

// Returns the byte offset where the suffix starts, bytes.size() when nothing fits. The text is
// decoded forwards, because a byte's meaning depends on those before it, and the widths are then
// added up from the end. Whole groups are taken, so no mark is parted from its character.
size_t suffix_in_cells(std::string_view bytes, size_t cells) {
    std::vector<std::pair<size_t, size_t>> shown;  // start and cells of each character
    for_each_shown(bytes, [&](size_t from, size_t to) {
        shown.emplace_back(from, text_width(bytes.substr(from, to - from)));
        return true;
    });
    size_t used = 0, start = bytes.size();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        if (used + it->second > cells) break;
        used += it->second;
        start = it->first;
    }
    return start;
}

size_t character_count(std::string_view bytes) {
    size_t count = 0;
    for_each_shown(bytes, [&](size_t, size_t) {
        ++count;
        return true;
    });
    return count;
}

size_t prefix_bytes(std::string_view bytes, size_t characters) {
    size_t count = 0, end = 0;
    // Without this the callback would run once and set `end` past the first character before
    // comparing the count.
    if (characters == 0) return 0;
    for_each_shown(bytes, [&](size_t, size_t to) {
        end = to;
        return ++count < characters;
    });
    return end;
}

// Walks from the front, since only there are the character boundaries certain; each group
// overwrites the last. Empty text gives 0.
size_t last_character_bytes(std::string_view bytes) {
    size_t last = 0;
    for_each_shown(bytes, [&](size_t from, size_t to) {
        last = to - from;
        return true;
    });
    return last;
}

// Counts marks, not bytes; any character with a width sets the count back to zero.
size_t trailing_marks(std::string_view bytes) {
    size_t marks = 0;
    for (size_t i = 0; i < bytes.size();) {
        const TextCharacter c = character_at(bytes, i);
        marks = is_mark(c) ? marks + 1 : 0;
        i += c.bytes;
    }
    return marks;
}

// Gives the length without a sequence still incomplete at the end. For "a" E2 94 it steps back
// over 94 to the lead E2, which needs 3 bytes and has 2, so the answer is 1. Three steps back are
// enough, as a sequence has at most three continuation bytes.
size_t whole_characters(std::string_view bytes) {
    size_t start = bytes.size();
    for (size_t back = 0; back < 3 && start > 0; ++back) {
        const uint8_t b = uint8_t(bytes[start - 1]);
        if ((b & 0xC0) != 0x80) break;
        --start;
    }
    // Nothing but continuation bytes: no lead is waiting for more, so they are all kept.
    if (start == 0) return bytes.size();
    const uint8_t lead = uint8_t(bytes[start - 1]);
    const size_t needs = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead < 0xF0 ? 3
                       : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    const size_t has = bytes.size() - (start - 1);
    return needs > has ? start - 1 : bytes.size();
}

// 0 means the end of the text or a byte that belongs to no valid sequence; a control character
// counts as 1.
size_t utf8_sequence_length(std::string_view bytes, size_t i) {
    if (i >= bytes.size()) return 0;
    if (uint8_t(bytes[i]) < 0x80) return 1;
    return utf8_sequence(bytes, i, nullptr);
}

Cell with_mark(Cell cell, char32_t mark) {
    if (is_wide_right(cell)) return cell;
    auto& table = marked_characters();
    std::u32string text;
    // The bits below cell_marked hold a table number when that flag is set, and the character
    // itself otherwise.
    if (cell.ch & cell_marked) text = marked_text(cell.ch & (cell_marked - 1));
    else text = char32_t(cell.ch & (cell_marked - 1));
    // The text includes the base character, so a size above most_marks means that many marks are
    // already there. It is empty when the cell's number is not in the table.
    if (text.empty() || text.size() > most_marks) return cell;
    text += mark;
    uint32_t number;
    // Equal texts share one number, so cells showing the same marked character carry the same
    // value in `ch`.
    if (const auto it = table.numbers.find(text); it != table.numbers.end()) {
        number = it->second;
    } else {
        if (table.list.size() >= kMostMarkedCharacters) return cell;
        number = uint32_t(table.list.size());
        // The list gets its copy before the text is moved into the map; the other way round it
        // would store an emptied string.
        table.list.push_back(text);
        table.numbers.emplace(std::move(text), number);
    }
    cell.ch = ((cell.ch & cell_wide) | cell_marked | number) & cell_bits;
    return cell;
}

// Gives the base character without its marks, and 0 for the right half of a wide one.
char32_t cell_character(const Cell& cell) {
    if (is_wide_right(cell)) return 0;
    const uint32_t value = cell.ch & (cell_marked - 1);
    if (!(cell.ch & cell_marked)) return char32_t(value);
    const std::u32string_view text = marked_text(value);
    return text.empty() ? U' ' : text[0];
}

void append_cell_text(std::string& out, const Cell& cell) {
    // The left half already writes the wide character, so the right half adds nothing and the text
    // holds it once.
    if (is_wide_right(cell)) return;
    const uint32_t value = cell.ch & (cell_marked - 1);
    if (!(cell.ch & cell_marked)) {
        append_utf8(out, char32_t(value));
        return;
    }
    for (const char32_t u : marked_text(value)) append_utf8(out, u);
}

// The caller passes a valid code point; the value is not checked here. U+2500 takes the three-byte
// branch and becomes E2 94 80.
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

// Codes below 0x80 stay as they are, because cp437_to_unicode would turn control codes into their
// glyphs: 1 would become U+263A.
char32_t typed_character(const Key& key) {
    if (key.text != 0) return key.text;
    return key.ch < 0x80 ? char32_t(key.ch) : cp437_to_unicode(key.ch);
}

bool same_ascii_letters(std::string_view a, std::string_view b) {
    // Equal sizes also keep b[i] in range in the loop.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

}  // namespace platform
