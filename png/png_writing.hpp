// An image written as PNG through libpng, row by row, to wherever the caller sends the bytes:
// grey or in a palette, at 1, 2, 4 or 8 bits a pixel. The rows are taken with no filter and
// compressed at a moderate zlib level: the pictures here are a few colours in long runs and in
// rows that repeat, which zlib's matches take better than any filter would.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct png_layout {
    int width, height;
    int bits_per_pixel;       // 1, 2, 4 or 8
    const uint32_t* palette;  // 0xRRGGBB by pixel value; nullptr for grey, the largest value white
    int palette_size;         // at most 1 << bits_per_pixel
    // The pixel's shape as pixels a unit across and down, the unit unknown (a pHYs chunk); 0 and
    // 0 say nothing, and a viewer shows the pixels square.
    uint32_t pixels_per_unit_across = 0, pixels_per_unit_down = 0;
};

// Fills one row, packed as PNG packs it: the leftmost pixel in the high bits of the first byte.
typedef void (*png_row_filler)(void* context, int row, uint8_t* packed);
// Takes the next bytes of the file; false stops the writing.
typedef bool (*png_byte_sink)(void* context, const uint8_t* bytes, size_t size);

// False, with a one-line reason in problem, when libpng or the sink fails.
bool write_png(const png_layout& layout, png_row_filler fill_row, void* rows, png_byte_sink sink,
               void* output, char* problem, size_t problem_size);
