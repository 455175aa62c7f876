// rleshow's decoder: the stream decoder of format/decoder.hpp reading an open file and plotting
// the foreground pixels in colour 3 at the top left of the screen, in pixel order, through the
// video BIOS. Background pixels are left as the last mode set cleared them.
#pragma once

#include <stdio.h>

// Reads up to the stop byte that ends the body and nothing after it. End of input ends decoding
// wherever it comes, as a stop byte would; so does a row below the last row of the screen. In a
// mode without a raster the stream is read all the same, and nothing is drawn.
void decode_picture(FILE* file);
