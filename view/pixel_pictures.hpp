// The frame in a terminal's graphics protocol, scaled nearest-pixel to the size in pixels at
// which the terminal shows it: each pixel sent is the frame's pixel under it, so that no colour
// comes between two of the frame's (a terminal's own scaling blends them).
#pragma once

#include <string>

#include "view/screen_frame.hpp"

// In sixels, at width x height pixels (height a whole number of six-pixel bands): one colour
// register for each colour that the frame holds, and for each band a fill in its most common
// colour with the others drawn over it in runs.
std::string sixel_picture(const screen_frame& frame, int width, int height);

// As a PNG image of width x height pixels in the frame's palette, false when libpng fails.
bool png_picture(const screen_frame& frame, int width, int height, std::string* png);

// The PNG image shown over columns x rows cells from the cursor's place: in the kitty graphics
// protocol (base64 in pieces of at most 4096 characters, each but the last marked m=1), or as
// an iTerm2 inline file.
std::string kitty_picture(const std::string& png, int columns, int rows);
std::string iterm2_picture(const std::string& png, int columns, int rows);
