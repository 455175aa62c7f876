// How the capture samples the window of a screen: the settings, and the sampler that the
// encoder reads the picture through. The screen is a raster of the caller's: the video BIOS for
// the capture routine, an image in memory for rleconv.
//
// A raster answers row_at(row), the row as pixel_row (how many of its columns lie on the
// raster: none off it); read(on, column), the colour number of the pixel anywhere on that row
// (0 off the raster); and read_on_raster(row, column), the same for a column that lies on it.
#pragma once

#include <stdint.h>

#include "sampling/rasters.hpp"
#include "format/encoder.hpp"
#include "format/picture_stream.hpp"

// How a picture pixel is taken from the screen pixel at its screen column and the one to the
// right of it. The setting holds any 16-bit value: 0 and 1 name the first two rules, and every
// other value the last.
enum pair_rule_kind : int16_t {
    one_pixel = 0,     // the screen pixel alone, its colour number the sample
    both_pixels = 1,   // set when both are set
    either_pixel = 2,  // set when either is set
};

// Where and how the capture samples the screen.
struct sampling_settings {
    int16_t column_scale;  // screen columns per picture column
    int16_t x_offset;      // added to the picture column before scaling
    int16_t y_offset;      // added to the picture row
    pair_rule_kind pair_rule;
};

// The window that a command line without options chooses: every screen column from 32 on, the
// rows from 5 on.
inline constexpr sampling_settings default_sampling = {1, 32, 5, one_pixel};

// The window one to one from the top left of the screen: for a screen that is the picture, as
// an image in memory is.
inline constexpr sampling_settings top_left_sampling = {1, 0, 0, one_pixel};

// Pixels in memory as a raster: one byte each, 0 for background, row by row from the top, as
// rleconv and the browser page hold a picture or a screen. Off it, background.
struct byte_raster {
    const uint8_t* pixels;
    uint16_t columns, rows;

    pixel_row row_at(int16_t row) const { return {row, uint16_t(row) < rows ? columns : uint16_t(0)}; }
    int16_t read_on_raster(int16_t row, int16_t column) const {
        return pixels[long(row) * columns + column] != 0 ? 1 : 0;
    }
    int16_t read(pixel_row on, int16_t column) const {
        return uint16_t(column) < on.columns ? read_on_raster(on.row, column) : 0;
    }
};

// One row of the window on the screen, as encode_picture samples it. Whether a picture pixel
// is a pair of screen pixels is part of the type: the loops that read the usual window, one
// screen pixel for each picture pixel, then hold nothing of pairs.
template <typename Raster, bool pairs>
struct screen_row {
    const Raster& raster;
    pixel_row on;
    int16_t x_offset;
    int16_t column_scale;
    pair_rule_kind pair_rule;
    // Every column that the row's picture pixels read lies on the raster: then they are read
    // without a test for each.
    bool on_raster;

    // The screen column of the picture column. Those of two picture columns side by side lie the
    // scale apart, in 16 bits.
    int16_t column_of(int16_t x) const { return int16_t(int16_t(x + x_offset) * column_scale); }

    // The sample of the picture pixel whose screen pixel (the first of a pair) is at column;
    // checked when the row does not lie on the raster whole.
    template <bool checked>
    int16_t sample_at(int16_t column) const {
        int16_t first = checked ? raster.read(on, column) : raster.read_on_raster(on.row, column);
        if (!pairs) return first;
        // The second pixel is read even when the first decides.
        int16_t second = checked ? raster.read(on, int16_t(column + 1))
                                 : raster.read_on_raster(on.row, int16_t(column + 1));
        if (pair_rule == both_pixels) return (first != 0 && second != 0) ? 1 : 0;
        return (first != 0 || second != 0) ? 1 : 0;
    }

    int16_t sample(int16_t x) const { return sample_at<true>(column_of(x)); }

    template <bool checked>
    int16_t count(int16_t column, int16_t most, bool set) const {
        unsigned left = unsigned(most);
        if (set) do {
                if (sample_at<checked>(column) == 0) break;
                column = int16_t(column + column_scale);
            } while (--left != 0);
        else
            do {
                if (sample_at<checked>(column) != 0) break;
                column = int16_t(column + column_scale);
            } while (--left != 0);
        return int16_t(most - int16_t(left));
    }

    int16_t run(int16_t x, int16_t most, bool set) const {
        return on_raster ? count<false>(column_of(x), most, set) : count<true>(column_of(x), most, set);
    }
};

template <typename Raster, bool pairs>
struct screen_sampler {
    const Raster& raster;
    const sampling_settings& settings;
    // The highest screen column that the picture pixels of a row read, counted without the
    // 16-bit wrap: the columns climb from the first by the scale, so when that one lies on a
    // row's raster, they all do. Columns that would wrap, or fall, end past every raster.
    uint32_t last_column;

    screen_sampler(const Raster& r, const sampling_settings& s)
        : raster(r),
          settings(s),
          last_column(s.column_scale < 0 ? 0xFFFFu
                                         : uint16_t(int16_t(s.x_offset * s.column_scale)) +
                                               uint32_t(picture_columns - 1) * uint16_t(s.column_scale) +
                                               (pairs ? 1u : 0u)) {}

    screen_row<Raster, pairs> row(int16_t y) const {
        pixel_row on = raster.row_at(int16_t(y + settings.y_offset));
        return {raster, on, settings.x_offset, settings.column_scale, settings.pair_rule,
                last_column < on.columns};
    }
};

// The sample of the picture pixel at column x, row y under the settings: under the pair rule
// one_pixel the colour number itself, otherwise 1 or 0.
template <typename Raster>
int16_t sample_window(const Raster& raster, const sampling_settings& settings, int16_t x, int16_t y) {
    if (settings.pair_rule == one_pixel) return screen_sampler<Raster, false>(raster, settings).row(y).sample(x);
    return screen_sampler<Raster, true>(raster, settings).row(y).sample(x);
}

// The window that the settings choose, coded into [text, text_end) by encode_picture.
template <typename Raster>
encoded_text encode_window(const Raster& raster, const sampling_settings& settings, char* text, char* text_end) {
    if (settings.pair_rule == one_pixel)
        return encode_picture(screen_sampler<Raster, false>(raster, settings), text, text_end);
    return encode_picture(screen_sampler<Raster, true>(raster, settings), text, text_end);
}
