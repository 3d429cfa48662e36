// Rows of cells read back one byte a cell, for the tests that find texts by column: the code
// page 437 code of each character ('?' for one it has not), the right half of a wide
// character as nothing.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/text.h"

namespace corvalis_test {

inline void append_cp437(std::string& out, const platform::Cell& cell) {
    if (platform::is_wide_right(cell)) return;
    out += char(platform::unicode_to_cp437(platform::cell_character(cell)).value_or(uint8_t('?')));
}

}  // namespace corvalis_test
