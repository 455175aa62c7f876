// The stream decoder: reads a picture stream from an open file and plots its foreground pixels
// in colour 3 at the top left of the screen, in pixel order. Background pixels are left as the
// last mode set cleared them.
#pragma once

#include <stdio.h>

// Reads up to the stop byte that ends the body and nothing after it. End of input ends decoding
// wherever it comes, as a stop byte would; so does a row below the last row of the screen.
void decode_picture(FILE* file);
