// The settings record and the start-up palette table.
#include "script/settings.h"

namespace script {

// Holds the settings and turns palette rows into attribute bytes. Settings{} leaves the palette
// table zeroed, so reset_settings() fills it afterwards; it also runs once during static
// initialisation.
Settings settings;

const std::array<Palette, palette_rows>& start_palette_table() {
    static const std::array<Palette, palette_rows> table = {{
        {1, 15, 15, 15, 14, 7, 1},
        {3, 1, 1, 1, 1, 0, 15},
        {4, 14, 14, 14, 14, 7, 15},
        {7, 5, 1, 15, 15, 5, 15},
        {0, 3, 3, 8, 7, 7, 0},
        {0, 12, 13, 1, 9, 7, 15},
        {0, 11, 15, 8, 7, 2, 15},
        {2, 0, 15, 10, 14, 0, 10},
        {0, 7, 15, 7, 15, 7, 0},
        {7, 0, 0, 0, 0, 0, 7},
    }};
    return table;
}

void reset_settings() {
    settings = Settings{};
    settings.palette_table = start_palette_table();
}

namespace {
const bool initialised = (reset_settings(), true);
}

uint8_t palette_attribute(uint8_t row, int n) {
    const Palette& p = settings.palette_table[row < palette_rows ? row : palette_rows - 1];
    // Row 0 with n = 1 gives (1 << 4) | 15 = 0x1F; n must be 0 to 6.
    return uint8_t((p[0] << 4) | p[size_t(n)]);
}

}  // namespace script
