// How the capture samples the window of a screen: the settings, and the sampler that the
// encoder reads the picture through. The screen is a raster of the caller's: the video BIOS for
// the capture routine, an image in memory for rleconv.
//
// A raster answers row_at(row), the row as pixel_row (how many of its columns lie on the
// raster: none off it); read(on, column), the colour number of the pixel anywhere on that row
// (0 off the raster); and read_on_raster(row, column), the same for a column that lies on it.
// A raster may answer run_on_raster(row, column, step, most, set, rule) too: how many picture
// pixels, from the one whose screen pixel (the first of a pair) is at column on, every step-th
// column, all on the raster, at most most of them (at least 1), have a sample (picture_sample)
// that is set when set is true, or clear when it is false, read in order up to and with the
// first that differs, both pixels of a pair each time. The sampler then leaves the runs on the
// raster to it: the video BIOS reads them in loops that keep its registers from one call to the
// next.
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

// The sample of a picture pixel under the pair rule, from its screen pixel (first) and, for a
// pair, the one to the right of it (second): under one_pixel the colour number itself, otherwise
// 1 or 0.
constexpr int16_t picture_sample(pair_rule_kind rule, int16_t first, int16_t second) {
    if (rule == one_pixel) return first;
    if (rule == both_pixels) return (first != 0 && second != 0) ? 1 : 0;
    return (first != 0 || second != 0) ? 1 : 0;
}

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

// How the runs of a row are read. Where every column that its picture pixels read lies on the
// raster, they are read without a test for each: the usual window, one screen pixel for each
// picture pixel, by loops that hold nothing of pairs, or pairs. Elsewhere each is checked.
enum row_reading : uint8_t { single_pixels_on_raster, pairs_on_raster, checked_pixels };

// One row of the window on the screen, as encode_picture samples it.
template <typename Raster>
struct screen_row {
    const Raster& raster;
    pixel_row on;
    int16_t x_offset;
    int16_t column_scale;
    pair_rule_kind pair_rule;
    row_reading reading;

    // The screen column of the picture column. Those of two picture columns side by side lie the
    // scale apart, in 16 bits.
    int16_t column_of(int16_t x) const { return int16_t(int16_t(x + x_offset) * column_scale); }

    bool pairs() const { return pair_rule != one_pixel; }

    // The sample of the picture pixel whose screen pixel (the first of a pair) is at column;
    // checked when the row does not lie on the raster whole.
    template <bool checked>
    int16_t sample_at(int16_t column, bool pairs) const {
        int16_t first = checked ? raster.read(on, column) : raster.read_on_raster(on.row, column);
        if (!pairs) return first;
        // The second pixel is read even when the first decides.
        int16_t second = checked ? raster.read(on, int16_t(column + 1))
                                 : raster.read_on_raster(on.row, int16_t(column + 1));
        return picture_sample(pair_rule, first, second);
    }

    int16_t sample(int16_t x) const { return sample_at<true>(column_of(x), pairs()); }

    // How many of at most most picture pixels from the one at column on are set when set is true,
    // or clear when it is false, on a row that lies on the raster whole: the raster's own loops,
    // where it has them, or a loop for each colour.
    template <bool pairs>
    int16_t count_on_raster(int16_t column, int16_t most, bool set) const {
        if constexpr (requires { raster.run_on_raster(on.row, column, column_scale, most, set, pair_rule); })
            return raster.run_on_raster(on.row, column, column_scale, most, set, pairs ? pair_rule : one_pixel);
        unsigned left = unsigned(most);
        if (set) do {
                if (sample_at<false>(column, pairs) == 0) break;
                column = int16_t(column + column_scale);
            } while (--left != 0);
        else
            do {
                if (sample_at<false>(column, pairs) != 0) break;
                column = int16_t(column + column_scale);
            } while (--left != 0);
        return int16_t(most - int16_t(left));
    }

    // The same on a row that does not lie on the raster whole, which is rare: one loop for both
    // colours and both kinds of picture pixel.
    int16_t count_checked(int16_t column, int16_t most, bool set) const {
        const bool in_pairs = pairs();
        unsigned left = unsigned(most);
        do {
            if ((sample_at<true>(column, in_pairs) != 0) != set) break;
            column = int16_t(column + column_scale);
        } while (--left != 0);
        return int16_t(most - int16_t(left));
    }

    int16_t run(int16_t x, int16_t most, bool set) const {
        const int16_t column = column_of(x);
        if (reading == single_pixels_on_raster) return count_on_raster<false>(column, most, set);
        if (reading == checked_pixels) return count_checked(column, most, set);
        return count_on_raster<true>(column, most, set);
    }
};

template <typename Raster>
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
                                               (s.pair_rule != one_pixel ? 1u : 0u)) {}

    screen_row<Raster> row(int16_t y) const {
        pixel_row on = raster.row_at(int16_t(y + settings.y_offset));
        row_reading reading = last_column >= on.columns            ? checked_pixels
                              : settings.pair_rule == one_pixel ? single_pixels_on_raster
                                                                : pairs_on_raster;
        return {raster, on, settings.x_offset, settings.column_scale, settings.pair_rule, reading};
    }
};

// The sample of the picture pixel at column x, row y under the settings: under the pair rule
// one_pixel the colour number itself, otherwise 1 or 0.
template <typename Raster>
int16_t sample_window(const Raster& raster, const sampling_settings& settings, int16_t x, int16_t y) {
    return screen_sampler<Raster>(raster, settings).row(y).sample(x);
}

// The window that the settings choose, coded into [text, text_end) by encode_picture.
template <typename Raster>
encoded_text encode_window(const Raster& raster, const sampling_settings& settings, char* text, char* text_end) {
    return encode_picture(screen_sampler<Raster>(raster, settings), text, text_end);
}
