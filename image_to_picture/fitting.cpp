#include "bios/video.hpp"
#include "image_to_picture/image_to_picture.hpp"

bool blocks_are_uniform(const uint8_t* levels, int width, int height, int across, int down) {
    if (across < 1 || down < 1 || width % across != 0 || height % down != 0) return false;
    const size_t w = size_t(width);
    // Each pixel against the top left pixel of its block, row by row.
    for (size_t row = 0; row < size_t(height); ++row) {
        const uint8_t* line = levels + row * w;
        const uint8_t* top = levels + (row - row % size_t(down)) * w;
        for (size_t column = 0; column < w; ++column)
            if (line[column] != top[column - column % size_t(across)]) return false;
    }
    return true;
}

namespace {

// Whether the image is a screen as an emulator saves it: the raster of a graphics mode, or one
// enlarged by whole factors, each screen pixel a block of one level.
bool is_screenshot(const uint8_t* levels, int width, int height) {
    for (unsigned mode = 0; mode <= last_mode_with_raster; ++mode) {
        const raster screen = raster_of(mode);
        if (screen.columns == 0 || width % screen.columns != 0 || height % screen.rows != 0) continue;
        // Each raster once: several modes share one.
        bool seen = false;
        for (unsigned earlier = 0; earlier < mode; ++earlier)
            seen = seen || (raster_of(earlier).columns == screen.columns && raster_of(earlier).rows == screen.rows);
        if (seen) continue;
        const int across = width / screen.columns, down = height / screen.rows;
        if ((across == 1 && down == 1) || blocks_are_uniform(levels, width, height, across, down))
            return true;
    }
    return false;
}

}  // namespace

pixel_aspect image_pixel_aspect(const uint8_t* levels, int width, int height, bool as_screen_pixels,
                                const pixel_aspect* declared) {
    if (as_screen_pixels) return screen_pixel;
    if (declared) return *declared;
    if (width == picture_columns && height == picture_rows) return screen_pixel;
    // The whole screen at 4:3: each pixel 4 / width wide to 3 / height high.
    if (is_screenshot(levels, width, height)) return {4 * uint32_t(height), 3 * uint32_t(width)};
    return square_pixel;
}

placement fit_in_picture(int width, int height, pixel_aspect shape) {
    // The image's width and height as shown, and the picture's, in the same unit.
    const uint64_t shown_width = uint64_t(width) * (shape.width ? shape.width : 1),
                   shown_height = uint64_t(height) * (shape.height ? shape.height : 1);
    const uint64_t room_width = uint64_t(picture_columns) * screen_pixel.width,
                   room_height = uint64_t(picture_rows) * screen_pixel.height;
    placement p;
    // The side that fills the picture sets the scale; the other follows, rounded to the nearest
    // screen pixel, at least one.
    if (shown_width * room_height >= shown_height * room_width) {
        p.width = picture_columns;
        const uint64_t rows = (2 * room_width * shown_height + screen_pixel.height * shown_width) /
                              (2 * screen_pixel.height * shown_width);
        p.height = rows < 1 ? 1 : rows > uint64_t(picture_rows) ? picture_rows : int(rows);
    } else {
        p.height = picture_rows;
        const uint64_t columns = (2 * room_height * shown_width + screen_pixel.width * shown_height) /
                                 (2 * screen_pixel.width * shown_height);
        p.width = columns < 1 ? 1 : columns > uint64_t(picture_columns) ? picture_columns : int(columns);
    }
    p.left = (picture_columns - p.width) / 2;
    p.top = (picture_rows - p.height) / 2;
    return p;
}

namespace {

// How one axis of `source` pixels becomes `target` pixels. Each target pixel is a sum of
// source pixels in whole-number weights over a whole-number denominator, so that the sums are
// exact and the one division that ends them rounds alike everywhere.
enum class axis_rule {
    copy,    // the target a whole multiple: each target pixel is the source pixel it lies in
    linear,  // larger by a fraction: between the two source pixels whose centres are nearest
    area,    // smaller: the area that the target pixel covers, each source pixel by its share
};

struct axis {
    int64_t source, target;
    axis_rule rule;
};

axis axis_of(int source, int target) {
    return {source, target,
            target % source == 0 ? axis_rule::copy
            : target > source    ? axis_rule::linear
                                 : axis_rule::area};
}

int64_t denominator(const axis& a) {
    switch (a.rule) {
        case axis_rule::copy:
            return 1;
        case axis_rule::linear:
            return 2 * a.target;
        case axis_rule::area:
            break;
    }
    return a.source;
}

// The source pixels that target pixel o takes, from `first` up to `end`, each weighed by
// weight_of.
struct span {
    int64_t first, end;
    int64_t first_weight;  // linear: the first pixel's weight (the second's is the rest)
};

span span_of(const axis& a, int64_t o) {
    switch (a.rule) {
        case axis_rule::copy: {
            const int64_t pixel = o / (a.target / a.source);
            return {pixel, pixel + 1, 1};
        }
        case axis_rule::linear: {
            // The centre of target pixel o, (o + 1/2) source / target - 1/2 in source pixels, in
            // units of 1 / (2 target).
            const int64_t centre = (2 * o + 1) * a.source - a.target, unit = 2 * a.target;
            if (centre <= 0) return {0, 1, unit};
            const int64_t pixel = centre / unit, part = centre % unit;
            if (pixel >= a.source - 1) return {a.source - 1, a.source, unit};
            return {pixel, part == 0 ? pixel + 1 : pixel + 2, unit - part};
        }
        case axis_rule::area:
            break;
    }
    // Target pixel o covers [o source, (o + 1) source) in units of 1 / target, and source pixel
    // i covers [i target, (i + 1) target).
    const int64_t begin = o * a.source, end = (o + 1) * a.source;
    return {begin / a.target, (end + a.target - 1) / a.target, 0};
}

int64_t weight_of(const axis& a, const span& s, int64_t o, int64_t i) {
    switch (a.rule) {
        case axis_rule::copy:
            return 1;
        case axis_rule::linear:
            return i == s.first ? s.first_weight : 2 * a.target - s.first_weight;
        case axis_rule::area:
            break;
    }
    const int64_t begin = o * a.source, end = (o + 1) * a.source;
    const int64_t from = begin > i * a.target ? begin : i * a.target,
                  to = end < (i + 1) * a.target ? end : (i + 1) * a.target;
    return to - from;
}

}  // namespace

void scale_levels(const uint8_t* levels, int width, int height, float* target, int target_width,
                  int target_height) {
    const axis across = axis_of(width, target_width), down = axis_of(height, target_height);
    // At most 255 x 2^15 x 2^15 for the largest images, well within 64 bits.
    const double whole = double(denominator(across) * denominator(down));
    for (int64_t row = 0; row < target_height; ++row) {
        const span rows = span_of(down, row);
        for (int64_t column = 0; column < target_width; ++column) {
            const span columns = span_of(across, column);
            int64_t sum = 0;
            for (int64_t j = rows.first; j < rows.end; ++j) {
                const uint8_t* line = levels + j * width;
                int64_t part = 0;
                for (int64_t i = columns.first; i < columns.end; ++i)
                    part += weight_of(across, columns, column, i) * line[i];
                sum += weight_of(down, rows, row, j) * part;
            }
            target[row * target_width + column] = float(double(sum) / whole);
        }
    }
}

placement fit_levels(const uint8_t* levels, int width, int height, pixel_aspect shape, picture_work& work) {
    const placement p = fit_in_picture(width, height, shape);
    scale_levels(levels, width, height, work.levels, p.width, p.height);
    return p;
}

void fitted_picture(const placement& p, dithering kind, int threshold_percent, picture_work& work,
                    uint8_t* picture) {
    two_colours(work.levels, p.width, p.height, kind, threshold_percent, work.diffusion, work.bits);
    for (int row = 0; row < picture_rows; ++row)
        for (int column = 0; column < picture_columns; ++column) {
            const bool inside =
                row >= p.top && row < p.top + p.height && column >= p.left && column < p.left + p.width;
            picture[row * picture_columns + column] =
                inside ? work.bits[(row - p.top) * p.width + column - p.left] : 0;
        }
}

void picture_from_image(const uint8_t* levels, int width, int height, pixel_aspect shape, dithering kind,
                        int threshold_percent, picture_work& work, uint8_t* picture) {
    fitted_picture(fit_levels(levels, width, height, shape, work), kind, threshold_percent, work, picture);
}
