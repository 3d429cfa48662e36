// (Being built.)
#include "script/fields.h"

namespace script {

bool match_keyword(std::string_view, std::string_view) { return false; }
size_t skip_word(std::string_view text, size_t) { return text.size(); }
size_t value_after_equals(std::string_view text, size_t) { return text.size(); }
size_t next_field(std::string_view text, size_t) { return text.size(); }
uint8_t parse_number(std::string_view, size_t, uint8_t d) { return d; }
uint8_t parse_palette_number(std::string_view, size_t, uint8_t d) { return d; }
uint8_t parse_color(std::string_view, size_t, uint8_t d) { return d; }

}  // namespace script
