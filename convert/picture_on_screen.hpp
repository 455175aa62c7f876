// rleconv's two ways through the model screen, with the programs' own code and no second codec:
// a stream is drawn by the decoder and read off the screen; an image is drawn on the screen and
// encoded by the capture routine's sampler and encoder.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>

#include "convert/images.hpp"

// Draws the stream on a fresh model screen in mode 5, as rleshow does. True when the input
// ended before the stop byte that ends the body.
bool draw_stream(FILE* file);

// The width x height pixels at the top left of the screen; any colour but 0 is foreground.
bitmap read_screen(int width, int height);

// A fresh model screen in the given graphics mode with the bitmap at its top left.
void draw_bitmap(const bitmap& bits, int16_t mode);

#include "capture/capture.hpp"

// Sampling settings that read the picture one to one from the top left of the screen.
inline constexpr sampling_settings top_left_sampling = {1, 0, 0, one_pixel};

// The body of the picture under the window that the settings choose, sampled and encoded as the capture
// routine does it, however many run characters it needs: at most 49,344, where the capture buffer holds
// 31,999. False only if the picture did not fit even so, with the reason in `problem`.
bool capture_whole_picture(const sampling_settings& settings, std::string& body, std::string& problem);
