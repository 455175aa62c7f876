// Writing a picture as an image: PNG, one bit a pixel, with the foreground white on black, as
// rleshow shows it; raw PBM (P4) with the foreground as 1, ink; raw PGM (P5) and PPM (P6) at
// eight bits a sample, white on black as PNG.
#pragma once

#include <stdio.h>

#include <string>

#include "convert/images.hpp"

enum class netpbm_format { pbm, pgm, ppm };

bool write_png(FILE* file, const bitmap& bits, std::string& problem);
// Write errors show in the stream's error flag, which finishing the output file checks.
void write_netpbm(FILE* file, const bitmap& bits, netpbm_format format);
