// A screenshot as the screen that rlegrab would have captured: the raster of a graphics mode,
// 320 x 200 (modes 4, 5, 0Dh and 13h), 640 x 200, 640 x 350 or 640 x 480, saved as it is or
// enlarged by whole factors, each screen pixel an a x b block of one colour (an emulator saves
// 320 x 200 as 1600 x 1200 with 5 x 6 blocks, and a screen of 200 rows at 400).
#pragma once

#include <string>

#include "convert/images.hpp"

// The image as the screen it shows: unchanged when it is a screen's size, or at most as large as
// the largest screen; each block one pixel when it is a screen enlarged. Of the screens that it
// could be enlarged from, the one of the largest blocks that are all uniform is taken. False,
// with the reason in `problem`, when it is enlarged from a screen but no blocks are uniform, or
// larger than every screen and no enlargement of one.
bool take_as_screen(foreground_levels& image, std::string& problem);
