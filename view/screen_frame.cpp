/*
 * Turns the adapter model's state into a frame of one-byte colour numbers and picks the palette
 * that gives them meaning. The raster of the current mode sets the size, each pixel is fetched
 * through the model, and the mode then selects the colours. The returned frame only points at
 * static storage, so nothing has to be freed.
 */
#include "view/screen_frame.hpp"

#include <string.h>

namespace {

constexpr uint32_t mode_4_colours[4] = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};
constexpr uint32_t mode_5_colours[4] = {0x000000, 0x55FFFF, 0xFF5555, 0xFFFFFF};
constexpr uint32_t mode_6_colours[2] = {0x000000, 0xFFFFFF};
constexpr uint32_t ega_colours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                      0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                      0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Mode 13h's colours as the VGA's own palette starts: the sixteen colours of the EGA, a ramp of
// sixteen greys, then 24 hues round the colour wheel at each of three brightnesses and three
// saturations.
struct mode_13h_palette {
    uint32_t colours[frame_most_colours];
    mode_13h_palette() : colours() {
        for (int i = 0; i < 16; ++i) colours[i] = ega_colours[i];
        for (int i = 0; i < 16; ++i) colours[16 + i] = uint32_t(i * 17) * 0x010101;
        // Nine shades of 24 hues fill 32 to 247; the last eight entries fall in shade 9, where
        // high is 15, so they are nearly black. Entry 58 has hue 2 and shade 1: high 255, low 85,
        // rise 170, giving 0x55AAFF.
        for (int i = 32; i < 256; ++i) {
            int hue = (i - 32) % 24, shade = (i - 32) / 24;
            int high = 255 - (shade / 3) * 80, low = (shade % 3) * high / 3;
            int rise = low + (high - low) * (hue % 4) / 4, fall = high - (high - low) * (hue % 4) / 4;
            const int channels[6][3] = {{low, rise, high},  {low, high, fall}, {rise, high, low},
                                        {high, fall, low}, {high, low, rise}, {fall, low, high}};
            const int* c = channels[hue / 4];
            colours[i] = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | uint32_t(c[2]);
        }
    }
};
const mode_13h_palette mode_13h;

uint8_t colour_numbers[frame_most_width * frame_most_height];

}  // namespace

screen_frame frame_of(const adapter_state* state) {
    raster on = raster_of(state->mode);
    if (on.columns == 0) {
        memset(colour_numbers, 0, 320 * 200);
        return {320, 200, colour_numbers, mode_6_colours, 1};
    }
    // Rows are packed at the mode's own width, not at frame_most_width, because readers step from
    // row to row by the frame's width.
    for (int row = 0; row < on.rows; ++row)
        for (int column = 0; column < on.columns; ++column)
            colour_numbers[row * on.columns + column] = adapter_pixel(state, uint16_t(row), uint16_t(column));
    const int width = on.columns, height = on.rows;
    // The palette size also sets the bits per pixel in png_picture: with 4 colours, a number above
    // 3 would spill into the neighbouring pixel.
    switch (state->mode) {
        case 4:
            return {width, height, colour_numbers, mode_4_colours, 4};
        case 5:
            return {width, height, colour_numbers, mode_5_colours, 4};
        case 6:
            return {width, height, colour_numbers, mode_6_colours, 2};
        case 0x13:
            return {width, height, colour_numbers, mode_13h.colours, frame_most_colours};
        default:
            return {width, height, colour_numbers, ega_colours, 16};
    }
}
