// From the levels of an image to the two colours of a picture: scaling down to fit, then a
// threshold or dithering.
#pragma once

#include "convert/images.hpp"

// When every `across` x `down` block of the image holds one level, as in a screenshot that an
// emulator saved enlarged by whole factors (a screen of 200 rows at 400, or 320 x 200 at
// 1600 x 1200), keeps one pixel of each block and returns true; otherwise changes nothing.
bool shrink_uniform_blocks(foreground_levels& image, int across, int down);

// The image unchanged when it is at most max_width x max_height; otherwise scaled down to fit,
// keeping its aspect ratio, each new pixel the average of the area of the image it covers.
level_grid fit_within(const foreground_levels& image, int max_width, int max_height);

// Foreground where a pixel is at least `percent` of the way from background to foreground.
bitmap apply_threshold(const level_grid& grid, int percent);

// Dithering: over an area the share of foreground pixels follows the level, for photographs
// and grey ramps. Floyd-Steinberg and Atkinson spread each pixel's error over its neighbours
// (Atkinson only three quarters of it, for starker contrast); ordered dithering compares each
// pixel with an 8 x 8 Bayer matrix, for a fixed texture that does not move when the image does.
enum class dithering { floyd_steinberg, atkinson, ordered };
bitmap apply_dithering(const level_grid& grid, dithering kind);
