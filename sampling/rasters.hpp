// The rasters of the video modes: where a screen's pixels are, for the video operations
// (bios/video.hpp), which reach the BIOS only on the raster of the current mode, for the capture's
// sampler and for rleconv, which takes a screenshot for the screen of a mode.
#pragma once

#include <stdint.h>

// The raster of each graphics mode that the BIOS reads pixels in: where the pixel operations
// reach the BIOS. A mode's rows are its own: on a screen of 350 or 480 rows the lower rows are as
// reachable as the upper ones. A text mode, a mode that the table does not know, and the Tandy
// and PCjr modes 8, 9 and 0Ah (whose pixels not every BIOS reads back as written) have none: 0
// columns and 0 rows. The BIOS's mode byte is all that a program sees of the adapter, so a mode
// is known by its number alone.
struct raster {
    uint16_t columns;
    uint16_t rows;
};

constexpr uint16_t last_mode_with_raster = 0x13;
// clang-format off
inline constexpr raster rasters_of_modes[last_mode_with_raster + 1] = {
    {0, 0}, {0, 0}, {0, 0}, {0, 0},        // 0-3: text
    {320, 200}, {320, 200}, {640, 200},    // 4, 5, 6: CGA
    {0, 0},                                // 7: monochrome text
    {0, 0}, {0, 0}, {0, 0},                // 8, 9, 0Ah: Tandy and PCjr
    {0, 0}, {0, 0},                        // 0Bh, 0Ch: reserved
    {320, 200}, {640, 200},                // 0Dh, 0Eh: EGA
    {640, 350}, {640, 350},                // 0Fh (monochrome), 10h: EGA
    {640, 480}, {640, 480},                // 11h, 12h: VGA
    {320, 200},                            // 13h: MCGA and VGA
};
// clang-format on
constexpr raster raster_of(unsigned mode) {
    return mode <= last_mode_with_raster ? rasters_of_modes[mode] : raster{0, 0};
}

// A row of the screen as the pixel operations reach it: the row, and how many columns of it lie
// on the raster of the current mode (none when the row is off the raster, or the mode has
// none). Rows and columns are taken unsigned, as the BIOS takes them: a negative one is a large
// one, and one compare an axis finds it off the raster.
struct pixel_row {
    int16_t row;
    uint16_t columns;
};
