// From an image's pixels to the two-colour 256 x 192 picture, as rleconv makes it: each pixel's
// level, the image fitted into the picture as it is seen, and a threshold or a dithering.
//
// This code is freestanding, so that rleconv (g++, the host) and the browser page (clang,
// WebAssembly) build the same files and give the same bits: it uses no standard library,
// allocates nothing and keeps no state; every buffer is the caller's, its size stated here. Its
// floating point is plain IEEE arithmetic in a fixed order (built with -ffp-contract=off, and no
// library calls), so both targets round alike.
//
// The whole job for an image, as rleconv does it without the sampling options:
//   levels_of_rgba(rgba, width * height, level_rule::lightness, invert, levels);  // or a grey's
//   pixel_aspect declared;  bool said = png_pixel_aspect(file, file_size, &declared);
//   pixel_aspect shape = image_pixel_aspect(levels, width, height, square, said ? &declared : nullptr);
//   picture_from_image(levels, width, height, shape, kind, percent, work, picture);
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "format/picture_stream.hpp"

constexpr int picture_pixels = picture_columns * picture_rows;

// The largest image that rleconv and the browser page take: no side longer, and no more pixels
// in all, so that what an image costs is bounded before its pixels are read.
constexpr int largest_image_side = 32768;
constexpr int64_t most_image_pixels = int64_t(1) << 25;

// ---- Levels: how far each pixel is towards foreground, 0 (background) to 255 (foreground).

enum class level_rule {
    lightness,  // how light the pixel is: light is foreground
    not_black,  // 255 for every pixel that is not black, 0 for black: a screen, whose colour 0 is black
};

// Light in 0 to 255 from 8-bit sRGB samples, by the weights that libpng uses for its own grey
// conversion (sum 32768).
uint8_t lightness(unsigned red, unsigned green, unsigned blue);

// The levels of `pixels` pixels of 8-bit red, green, blue and alpha (4 bytes each, not
// premultiplied), one byte each into `levels`, which may be the very buffer of `rgba`. `invert`
// makes dark (or black) foreground instead; a transparent pixel is background either way, and a
// partly transparent one part of the way.
void levels_of_rgba(const uint8_t* rgba, size_t pixels, level_rule rule, bool invert, uint8_t* levels);

// ---- The shape of a pixel as it is seen

// One pixel's width to its height as shown, in any unit: {1, 1} square, {5, 6} the screen's.
struct pixel_aspect {
    uint32_t width, height;
};
constexpr pixel_aspect square_pixel = {1, 1};
// The pixel of mode 5's 320 x 200 on a 4:3 screen: 5 wide to 6 high. Pictures are made of these.
constexpr pixel_aspect screen_pixel = {5, 6};

// The shape that a PNG file's pHYs chunk gives its pixels, from the file's bytes (`size` of
// them, from its signature; the bytes up to its first IDAT chunk are enough). As libpng takes
// it: the first pHYs chunk of 9 bytes whose CRC is right, before the image data. False when the
// file says nothing of the shape (no such chunk, or 0 pixels a unit on either axis).
bool png_pixel_aspect(const uint8_t* file, size_t size, pixel_aspect* shape);

// The CRC that ends each chunk of a PNG file, over the chunk's type and data.
uint32_t png_chunk_crc(const uint8_t* bytes, size_t size);

// The same from the chunk's two numbers, pixels a unit across and down, as libpng gives them.
bool pixel_aspect_of_density(uint32_t across, uint32_t down, pixel_aspect* shape);

// The shape that an image's pixels are taken to have, by the first rule that holds:
// `as_screen_pixels` (rleconv's --square on an image read) takes them as the screen's; else the
// shape the file declares (null: none); else an image of the picture's size is a picture, of
// the screen's pixels; else a screenshot shows at 4:3 as the screen did (the raster of a
// graphics mode, or one enlarged by whole factors in blocks of one level each, as an emulator
// saves it); else pixels are square. `levels` are the image's, width x height of them, row by
// row, as levels_of_rgba gives them.
pixel_aspect image_pixel_aspect(const uint8_t* levels, int width, int height, bool as_screen_pixels,
                                const pixel_aspect* declared);

// Where an image goes in the picture: the largest size that shows its shape on the screen's
// pixels, within 256 x 192 and at least 1 x 1, centred (the left and top margins are the
// smaller halves of the room left).
struct placement {
    int left, top, width, height;
};
placement fit_in_picture(int width, int height, pixel_aspect shape);

// When every `across` x `down` block of the levels holds one level, as in a screen that an
// emulator saved enlarged by whole factors.
bool blocks_are_uniform(const uint8_t* levels, int width, int height, int across, int down);

// ---- Scaling

// The levels (width x height, row by row) scaled to target_width x target_height floats, each
// axis on its own: copied where the target is a whole multiple of the image (each pixel then a
// block), interpolated linearly between pixel centres where it is larger by a fraction, and
// averaged over the area that each target pixel covers where it is smaller.
void scale_levels(const uint8_t* levels, int width, int height, float* target, int target_width,
                  int target_height);

// ---- Two colours: 1 foreground, 0 background, one byte a pixel.

// none is the threshold. The ditherings share out foreground pixels by level over an area, for
// photographs and grey ramps: Floyd-Steinberg and Atkinson spread each pixel's error over its
// neighbours (Atkinson only three quarters of it, for starker contrast); ordered compares each
// pixel with an 8 x 8 Bayer matrix, a fixed texture that does not move when the image does.
enum class dithering { none, floyd_steinberg, atkinson, ordered };

// The most rows that error diffusion keeps at once: `work` holds this many times width doubles.
constexpr int diffusion_rows = 3;

// The levels (width x height floats) in two colours into `bits` (width x height bytes). With
// no dithering a pixel is foreground from `threshold_percent` (0 to 100) of the way to
// foreground; the ditherings take each pixel to the nearer colour from half-way. `work` is
// used only by the error diffusions.
void two_colours(const float* levels, int width, int height, dithering kind, int threshold_percent,
                 double* work, uint8_t* bits);

// ---- The whole picture

// What picture_from_image works in.
struct picture_work {
    float levels[picture_pixels];
    double diffusion[diffusion_rows * picture_columns];
    uint8_t bits[picture_pixels];
};

// The picture (256 x 192 bytes, 1 foreground, row by row from the top) of an image of levels
// whose pixels have the given shape: fitted and centred, in two colours, the rest background.
// It is fit_levels, then fitted_picture, which a caller may call on its own for the same image in
// other colours, as the browser page does when the dithering or the threshold changes.
void picture_from_image(const uint8_t* levels, int width, int height, pixel_aspect shape, dithering kind,
                        int threshold_percent, picture_work& work, uint8_t* picture);

// The first half: where the image goes in the picture, and its levels scaled to that size in
// work.levels.
placement fit_levels(const uint8_t* levels, int width, int height, pixel_aspect shape, picture_work& work);

// The second half: the levels that fit_levels left in `work`, in two colours, centred where it
// placed them. work.levels stays as it was, for the next call.
void fitted_picture(const placement& where, dithering kind, int threshold_percent, picture_work& work,
                    uint8_t* picture);
