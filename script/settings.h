// The program-wide settings: the colour mode, and what the script's directives set (palettes
// and colours, placement, cascade, shadow, clock, exit, quick-select, resume, timer, saver,
// header, backdrop, the directory's retry and the kiosk). Written only while the program
// starts (init_video sets the colour mode and its defaults before the script is read); read
// afterwards. timer_countdown alone is counted down and reloaded at run time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace script {

// One palette row: seven colour numbers. An attribute is (p[0] << 4) | p[n].
using Palette = std::array<uint8_t, 7>;
constexpr int palette_rows = 10;

struct Settings {
    // Colour or monochrome, from the display word and the terminal: in monochrome the
    // directives' palette numbers and colours keep their defaults.
    bool color_mode = true;
    bool comments = true;
    uint8_t default_palette = 0;
    uint8_t header_palette = 1;
    uint8_t error_palette = 2;
    uint8_t message_palette = 3;
    uint8_t footer_color = 0x1F;
    uint8_t footer_highlight_color = 0x71;
    uint8_t backdrop_color = 0x13;
    uint8_t backdrop_char = 176;
    std::optional<std::string> backdrop_file;
    bool shadow = false;
    uint8_t shadow_color = 8;
    uint8_t default_column = 255;
    uint8_t default_row = 255;
    bool cascade = false;
    uint8_t cascade_dx = 4;
    uint8_t cascade_dy = 1;
    bool show_clock = true;
    bool exit_allowed = true;
    bool quickselect = false;
    bool resume_position = true;
    // The commands an option hands over run in corva's kiosk: pagers in their secure mode,
    // no shell for any program they start, editors restricted (see commands/handoff.h).
    bool kiosk = false;
    uint8_t timer_countdown = 0;
    uint8_t timer_reload = 0;
    // Seconds for which a directory that did not answer is not asked again (0: every start
    // asks it).
    uint8_t directory_retry = 60;
    std::optional<std::string> saver_message;
    std::optional<std::string> header_message;
    std::array<Palette, palette_rows> palette_table{};
};
extern Settings settings;

// The start values, with the colour defaults and the start-up palette table.
void reset_settings();
// The start-up palette table.
const std::array<Palette, palette_rows>& start_palette_table();

// The attribute (p[0] << 4) | p[n] of palette row `row` (rows past 9 read row 9).
uint8_t palette_attribute(uint8_t row, int n);

}  // namespace script
