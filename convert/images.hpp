// The in-memory forms through which rleconv passes an image.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "image_to_picture/image_to_picture.hpp"

// What rleconv says when the memory for an image is refused, in place of the reason it would
// otherwise give.
constexpr char out_of_memory[] = "not enough memory for this image";

// How far each pixel is towards foreground, from 0 (background) to 255 (foreground), row by row
// from the top. The polarity of the file's format, and --invert, are already applied.
struct foreground_levels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> level;
    // The pixel's shape, where the file says it (a PNG's pHYs chunk).
    bool shape_declared = false;
    pixel_aspect shape = square_pixel;
};

// A two-colour image, one byte a pixel: 1 foreground, 0 background, row by row from the top.
struct bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> set;

    bool at(int row, int column) const { return set[size_t(row) * size_t(width) + size_t(column)] != 0; }
};
