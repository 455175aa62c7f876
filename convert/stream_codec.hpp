// rleconv's way to and from a picture stream: the programs' own stream decoder (format/) and
// the capture's sampler and encoder (capture/sampling.hpp), over bitmaps in memory.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "capture/sampling.hpp"
#include "convert/images.hpp"
#include "format/decoder.hpp"

// The screen that rleshow draws on: mode 5's 320 x 200, the picture at its top left.
constexpr int shown_screen_columns = 320;
constexpr int shown_screen_rows = 200;

// The screen that the stream's bytes draw, as rleshow draws it on a blank one, and why decoding
// ended.
body_end decode_to_bitmap(const std::vector<uint8_t>& bytes, bitmap& screen);

// Sampling settings that read the picture one to one from the top left of the screen.
inline constexpr sampling_settings top_left_sampling = {1, 0, 0, one_pixel};

// The body of the picture in the window of the screen that the settings choose, sampled and
// encoded as the capture routine does it, however many run characters it needs: at most
// longest_body_length, where the capture buffer holds capture_body_limit. The screen is the
// bitmap at the top left of a raster of its size; any pixel off it is background. False only if
// the picture did not fit even so, with the reason in `problem`.
bool encode_bitmap(const bitmap& screen, const sampling_settings& settings, std::string& body,
                   std::string& problem);
