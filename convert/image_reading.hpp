// Reading the images that rleconv converts to picture streams: PNG of any colour type (through
// libpng) and the six Netpbm formats P1 to P6 (PBM, PGM and PPM, plain and raw).
//
// The Netpbm readers are strict: the header must be whole and say what follows, the raster must
// be complete, samples must not exceed the header's maximum, and nothing but white space may
// follow the image. Every image is bounded before anything is allocated for it.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>

#include "convert/images.hpp"

enum class file_kind { png, netpbm, other };

// What a file holds, judged by its first bytes. The file is left at its start.
file_kind identify_file(FILE* file);

// The name of the format of an image that rleconv does not read, such as "JPEG", judged by the
// file's first bytes; null when they are no such image's. The file is read from its start and
// left there.
const char* unread_image_format(FILE* file);

// The levels of a PNG or Netpbm image. Polarity: in PBM a 1 (ink) is foreground, in every other
// format light (or, by level_rule::not_black, any colour but black) is foreground; `invert`
// swaps them. A PNG's transparent pixels are background either way, and the shape that it gives
// its pixels is kept with the levels. On failure, `problem` says why in a few words.
bool read_image(FILE* file, file_kind kind, level_rule rule, bool invert, foreground_levels& image,
                std::string& problem);
