// Field parsing on cleaned script lines: keywords, words, '=' values, ',' fields, numbers,
// palette numbers and colour attributes. Nothing here changes the text it reads; a position
// past the end is taken as the end.
#include "script/fields.h"

#include "app/fatal.h"
#include "script/settings.h"

namespace script {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

size_t clamp(std::string_view text, size_t pos) { return pos < text.size() ? pos : text.size(); }

size_t skip_blanks(std::string_view text, size_t pos) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    return pos;
}

size_t after_char(std::string_view text, size_t pos, char c) {
    const size_t at = text.find(c, clamp(text, pos));
    if (at == std::string_view::npos) return text.size();
    return skip_blanks(text, at + 1);
}

}  // namespace

bool match_keyword(std::string_view text, std::string_view keyword) {
    for (size_t i = 0; i < keyword.size(); ++i) {
        // Past the end of the text stands its terminator, which bit 5 turns into a blank.
        const auto t = i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
        const auto k = static_cast<unsigned char>(keyword[i]);
        if ((t | 0x20u) != (k | 0x20u)) return false;
    }
    return true;
}

size_t skip_word(std::string_view text, size_t pos) {
    pos = clamp(text, pos);
    while (pos < text.size() && text[pos] != ' ') ++pos;
    return skip_blanks(text, pos);
}

size_t value_after_equals(std::string_view text, size_t pos) { return after_char(text, pos, '='); }

size_t next_field(std::string_view text, size_t pos) { return after_char(text, pos, ','); }

std::optional<unsigned> field_number(std::string_view text, size_t pos) {
    pos = clamp(text, pos);
    while (pos < text.size() && !is_digit(text[pos])) {
        if (text[pos] == ',') return std::nullopt;
        ++pos;
    }
    if (pos == text.size()) return std::nullopt;
    unsigned value = 0;
    // Only the last three digits count, so a long run cannot overflow.
    for (; pos < text.size() && is_digit(text[pos]); ++pos)
        value = (value * 10 + unsigned(text[pos] - '0')) % 1000;
    return value;
}

uint8_t parse_number(std::string_view text, size_t pos, uint8_t default_value) {
    const std::optional<unsigned> value = field_number(text, pos);
    if (!value) return default_value;
    if (*value > 255) app::fatal_error(Message::ILLEGAL_VALUE);
    return uint8_t(*value);
}

uint8_t parse_palette_number(std::string_view text, size_t pos, uint8_t default_value) {
    if (!settings.color_mode) return default_value;
    const uint8_t n = parse_number(text, pos, default_value);
    return n < 10 ? n : default_value;
}

uint8_t parse_color(std::string_view text, size_t pos, uint8_t default_value) {
    if (!settings.color_mode) return default_value;
    const uint8_t high = parse_number(text, pos, uint8_t(default_value >> 4));
    const uint8_t low = parse_number(text, next_field(text, pos), uint8_t(default_value & 0x0F));
    return uint8_t((high << 4) | low);
}

}  // namespace script
