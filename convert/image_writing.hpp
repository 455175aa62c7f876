// Writing a picture as an image: PNG with foreground white on black, as rleshow shows it, and
// raw PBM (P4) with foreground as 1, ink. Both one bit a pixel.
#pragma once

#include <stdio.h>

#include <string>

#include "convert/images.hpp"

bool write_png(FILE* file, const bitmap& bits, std::string& problem);
// Write errors show in the stream's error flag, which finishing the output file checks.
void write_pbm(FILE* file, const bitmap& bits);
