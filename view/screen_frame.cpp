#include "view/screen_frame.hpp"

#include <string.h>

namespace {

constexpr uint32_t mode_4_colours[4] = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};
constexpr uint32_t mode_5_colours[4] = {0x000000, 0x55FFFF, 0xFF5555, 0xFFFFFF};
constexpr uint32_t mode_6_colours[2] = {0x000000, 0xFFFFFF};

uint8_t colour_numbers[frame_most_width * frame_most_height];

}  // namespace

screen_frame frame_of(const cga_state* state) {
    int width = cga_raster_width(state->mode);
    if (width == 0) {
        memset(colour_numbers, 0, 320 * 200);
        return {320, 200, colour_numbers, mode_6_colours, 1};
    }
    for (int row = 0; row < cga_raster_height; ++row)
        for (int column = 0; column < width; ++column)
            colour_numbers[row * width + column] = cga_pixel(state, uint16_t(row), uint16_t(column));
    if (state->mode == 6) return {width, cga_raster_height, colour_numbers, mode_6_colours, 2};
    return {width, cga_raster_height, colour_numbers, state->mode == 4 ? mode_4_colours : mode_5_colours, 4};
}
