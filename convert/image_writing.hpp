// Writing a picture as an image: PNG, one bit a pixel, with the foreground white on black, as
// rleshow shows it, and the pixel's shape; raw PBM (P4) with the foreground as 1, ink; raw PGM
// (P5) and PPM (P6) at eight bits a sample, white on black as PNG. What is written is the top
// left width x height of the bitmap, read where it lies, so that the picture on a screen is
// written without a copy of its own.
#pragma once

#include <stdio.h>

#include <string>

#include "convert/images.hpp"

enum class netpbm_format { pbm, pgm, ppm };

// The shape that a PNG gives its pixels: the screen's, 5 wide to 6 high as mode 5 shows them on
// a 4:3 screen (a pHYs chunk), or square (no chunk).
enum class pixel_shape { screen, square };
bool write_png(FILE* file, const bitmap& bits, int width, int height, pixel_shape shape,
               std::string& problem);
// Write errors show in the stream's error flag, which finishing the output file checks.
void write_netpbm(FILE* file, const bitmap& bits, int width, int height, netpbm_format format);
