#include "image_to_picture/image_to_picture.hpp"

uint8_t lightness(unsigned red, unsigned green, unsigned blue) {
    return uint8_t((6968 * red + 23434 * green + 2366 * blue + 16384) >> 15);
}

void levels_of_rgba(const uint8_t* rgba, size_t pixels, level_rule rule, bool invert, uint8_t* levels) {
    for (size_t i = 0; i < pixels; ++i) {
        // All four samples are read before the level is written, which may land on them.
        const unsigned red = rgba[4 * i], green = rgba[4 * i + 1], blue = rgba[4 * i + 2],
                       alpha = rgba[4 * i + 3];
        unsigned level = rule == level_rule::not_black ? (red | green | blue ? 255 : 0)
                                                       : lightness(red, green, blue);
        if (invert) level = 255 - level;
        // Transparent is background whichever colour counts as foreground.
        levels[i] = uint8_t((level * alpha + 127) / 255);
    }
}
