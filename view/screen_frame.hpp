// What the model screen shows, as the terminal view draws it: a frame of pixels, a colour number
// each, with the colour that each number stands for. The frame is shown 4:3 whatever its number of
// pixels, as a monitor shows every graphics mode.
#pragma once

#include <stdint.h>

#include "bios/host/adapter_model.hpp"

// The largest frame that a mode gives, in pixels.
constexpr int frame_most_width = 640;
constexpr int frame_most_height = 480;
constexpr int frame_most_colours = 256;

struct screen_frame {
    int width, height;
    const uint8_t* colours;   // width x height colour numbers, row by row from the top left
    const uint32_t* palette;  // 0xRRGGBB by colour number
    int palette_size;         // the colour numbers are below it
};

// The frame of the screen in a graphics mode, as large as the mode's raster, in the view's
// palette: the adapter's bright colours, with colour 3 white in both four-colour modes, and white
// on black in mode 6; the EGA's sixteen colours in modes 0Dh to 12h; in mode 13h those sixteen
// and then colours like the VGA's own palette. In a text mode
// (another program's, on a shared screen) a black frame of 320 x 200. The colour numbers lie in a
// static area, which the next call overwrites.
screen_frame frame_of(const adapter_state* state);
