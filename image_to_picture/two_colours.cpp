#include "image_to_picture/image_to_picture.hpp"

namespace {

// An error-diffusion kernel: where the error of a pixel goes, to pixels not yet reached, and
// what share of it.
struct share {
    int down, across;
    double part;
};

// The classic shares: 7/16 right, 3/16 below left, 5/16 below, 1/16 below right.
constexpr share floyd_steinberg[] = {{0, 1, 7 / 16.0}, {1, -1, 3 / 16.0}, {1, 0, 5 / 16.0}, {1, 1, 1 / 16.0}};
// An eighth to each of six neighbours, so that a quarter of the error is dropped: flat areas
// stay flat and contrast is kept, at the cost of the darkest and lightest shades.
constexpr share atkinson[] = {{0, 1, 1 / 8.0}, {0, 2, 1 / 8.0}, {1, -1, 1 / 8.0},
                              {1, 0, 1 / 8.0}, {1, 1, 1 / 8.0}, {2, 0, 1 / 8.0}};

// Each pixel in reading order takes the nearer of the two colours, from half-way, and passes
// the difference between its level and that colour on to its neighbours by the kernel. The rows
// that errors can still reach are kept in `work`, row r in place r % diffusion_rows, each
// starting as its levels when the row before the first of them is done.
template <int shares>
void diffuse(const float* levels, int width, int height, const share (&kernel)[shares], double* work,
             uint8_t* bits) {
    const size_t w = size_t(width);
    auto place = [&](int row) { return work + size_t(row % diffusion_rows) * w; };
    auto take_row = [&](int row) {
        if (row >= height) return;
        double* line = place(row);
        for (size_t column = 0; column < w; ++column) line[column] = levels[size_t(row) * w + column];
    };
    for (int row = 0; row < diffusion_rows - 1; ++row) take_row(row);
    for (int row = 0; row < height; ++row) {
        take_row(row + diffusion_rows - 1);
        double* line = place(row);
        for (int column = 0; column < width; ++column) {
            const bool set = line[column] >= 127.5;
            bits[size_t(row) * w + size_t(column)] = set;
            const double error = line[column] - (set ? 255.0 : 0.0);
            for (const share& s : kernel) {
                const int r = row + s.down, c = column + s.across;
                if (r < height && c >= 0 && c < width) place(r)[c] += error * s.part;
            }
        }
    }
}

// The 8 x 8 Bayer matrix: each value from 0 to 63 once, every prefix of them spread as evenly
// as it can be.
constexpr uint8_t bayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},    {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21},
};

}  // namespace

void two_colours(const float* levels, int width, int height, dithering kind, int threshold_percent,
                 double* work, uint8_t* bits) {
    const size_t pixels = size_t(width) * size_t(height);
    switch (kind) {
        case dithering::none:
            // In whole numbers for unscaled images: 50 percent puts 127 in background and 128 in
            // foreground.
            for (size_t i = 0; i < pixels; ++i) bits[i] = levels[i] * 100 >= threshold_percent * 255.0f;
            return;
        case dithering::floyd_steinberg:
            return diffuse(levels, width, height, floyd_steinberg, work, bits);
        case dithering::atkinson:
            return diffuse(levels, width, height, atkinson, work, bits);
        case dithering::ordered:
            break;
    }
    // Each pixel against a threshold that the matrix sets by its place: of the 64 places of a
    // tile, a level sets as many as it is 64ths of the way to foreground, always the same ones.
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const size_t i = size_t(row) * size_t(width) + size_t(column);
            bits[i] = levels[i] * 64 >= (bayer[row % 8][column % 8] + 0.5f) * 255;
        }
}
