#include "convert/fit_and_dither.hpp"

#include <algorithm>
#include <cmath>

namespace {

// Which source pixels an output pixel covers along one axis, and by how much of each.
struct span {
    int first = 0;
    std::vector<double> weight;  // overlap with source pixel first, first + 1, ...
};

// The source extent n shared out over `out` pixels: output pixel o covers [o n / out,
// (o + 1) n / out), and each weight is its overlap with one source pixel, divided by the
// length of the interval, so the weights of one output pixel add up to 1.
std::vector<span> spans(int n, int out) {
    std::vector<span> result(static_cast<size_t>(out));
    double step = double(n) / out;
    for (int o = 0; o < out; ++o) {
        double begin = o * step, end = std::min(double(n), (o + 1) * step);
        span& s = result[size_t(o)];
        s.first = int(std::floor(begin));
        for (int i = s.first; i < n && i < end; ++i)
            s.weight.push_back((std::min(end, i + 1.0) - std::max(begin, double(i))) / step);
    }
    return result;
}

}  // namespace

bool shrink_uniform_blocks(foreground_levels& image, int across, int down) {
    if (across < 1 || down < 1 || image.width % across != 0 || image.height % down != 0) return false;
    const size_t width = size_t(image.width);
    // Each block against its top left pixel, row by row.
    for (size_t row = 0; row < size_t(image.height); ++row) {
        const uint8_t* line = &image.level[row * width];
        const uint8_t* top = &image.level[(row - row % size_t(down)) * width];
        for (size_t column = 0; column < width; ++column)
            if (line[column] != top[column - column % size_t(across)]) return false;
    }
    const int columns = image.width / across, rows = image.height / down;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            image.level[size_t(row) * size_t(columns) + size_t(column)] =
                image.level[size_t(row) * size_t(down) * width + size_t(column) * size_t(across)];
    image.width = columns;
    image.height = rows;
    image.level.resize(size_t(columns) * size_t(rows));
    return true;
}

level_grid fit_within(const foreground_levels& image, int max_width, int max_height) {
    level_grid grid;
    int64_t w = image.width, h = image.height;
    if (w <= max_width && h <= max_height) {
        grid.width = image.width;
        grid.height = image.height;
        grid.level.assign(image.level.begin(), image.level.end());
        return grid;
    }
    // The side that overflows most sets the scale; the other follows, rounded, at least 1.
    if (w * max_height >= h * max_width) {
        grid.width = max_width;
        grid.height = int(std::clamp<int64_t>((h * max_width + w / 2) / w, 1, max_height));
    } else {
        grid.height = max_height;
        grid.width = int(std::clamp<int64_t>((w * max_height + h / 2) / h, 1, max_width));
    }

    std::vector<span> across = spans(image.width, grid.width);
    std::vector<span> down = spans(image.height, grid.height);

    // Rows first, at the new width, then columns.
    std::vector<float> narrowed(size_t(image.height) * size_t(grid.width));
    for (int row = 0; row < image.height; ++row) {
        const uint8_t* source = &image.level[size_t(row) * size_t(image.width)];
        float* target = &narrowed[size_t(row) * size_t(grid.width)];
        for (int o = 0; o < grid.width; ++o) {
            const span& s = across[size_t(o)];
            double sum = 0;
            for (size_t k = 0; k < s.weight.size(); ++k) sum += s.weight[k] * source[size_t(s.first) + k];
            target[o] = float(sum);
        }
    }
    grid.level.assign(size_t(grid.width) * size_t(grid.height), 0.0f);
    for (int o = 0; o < grid.height; ++o) {
        const span& s = down[size_t(o)];
        for (int column = 0; column < grid.width; ++column) {
            double sum = 0;
            for (size_t k = 0; k < s.weight.size(); ++k)
                sum += s.weight[k] * narrowed[(size_t(s.first) + k) * size_t(grid.width) + size_t(column)];
            grid.level[size_t(o) * size_t(grid.width) + size_t(column)] = float(sum);
        }
    }
    return grid;
}

bitmap apply_threshold(const level_grid& grid, int percent) {
    bitmap bits{grid.width, grid.height, std::vector<uint8_t>(grid.level.size())};
    // In whole numbers for unscaled images: 50 percent puts 127 in background and 128 in
    // foreground.
    for (size_t i = 0; i < grid.level.size(); ++i) bits.set[i] = grid.level[i] * 100 >= percent * 255.0f;
    return bits;
}

namespace {

// An error-diffusion kernel: where the error of a pixel goes, to pixels not yet reached, and
// what share of it.
struct share {
    int down, across;
    double part;
};

// Each pixel in reading order takes the nearer of the two colours, from half-way, and passes
// the difference between its level and that colour on to its neighbours by the kernel.
template <size_t shares>
bitmap diffuse(const level_grid& grid, const share (&kernel)[shares]) {
    bitmap bits{grid.width, grid.height, std::vector<uint8_t>(grid.level.size())};
    std::vector<double> level(grid.level.begin(), grid.level.end());
    const int w = grid.width, h = grid.height;
    for (int row = 0; row < h; ++row)
        for (int column = 0; column < w; ++column) {
            const size_t i = size_t(row) * size_t(w) + size_t(column);
            const bool set = level[i] >= 127.5;
            bits.set[i] = set;
            const double error = level[i] - (set ? 255.0 : 0.0);
            for (const share& s : kernel) {
                const int r = row + s.down, c = column + s.across;
                if (r < h && c >= 0 && c < w) level[size_t(r) * size_t(w) + size_t(c)] += error * s.part;
            }
        }
    return bits;
}

// The classic shares: 7/16 right, 3/16 below left, 5/16 below, 1/16 below right.
constexpr share floyd_steinberg[] = {{0, 1, 7 / 16.0}, {1, -1, 3 / 16.0}, {1, 0, 5 / 16.0}, {1, 1, 1 / 16.0}};
// An eighth to each of six neighbours, so that a quarter of the error is dropped: flat areas
// stay flat and contrast is kept, at the cost of the darkest and lightest shades.
constexpr share atkinson[] = {{0, 1, 1 / 8.0}, {0, 2, 1 / 8.0}, {1, -1, 1 / 8.0},
                              {1, 0, 1 / 8.0}, {1, 1, 1 / 8.0}, {2, 0, 1 / 8.0}};

// The 8 x 8 Bayer matrix: each value from 0 to 63 once, every prefix of them spread as evenly
// as it can be.
constexpr uint8_t bayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},    {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21},
};

// Each pixel against a threshold that the matrix sets by its place: of the 64 places of a tile,
// a level sets as many as it is 64ths of the way to foreground, always the same ones.
bitmap ordered(const level_grid& grid) {
    bitmap bits{grid.width, grid.height, std::vector<uint8_t>(grid.level.size())};
    for (int row = 0; row < grid.height; ++row)
        for (int column = 0; column < grid.width; ++column) {
            const size_t i = size_t(row) * size_t(grid.width) + size_t(column);
            bits.set[i] = grid.level[i] * 64 >= (bayer[row % 8][column % 8] + 0.5f) * 255;
        }
    return bits;
}

}  // namespace

bitmap apply_dithering(const level_grid& grid, dithering kind) {
    switch (kind) {
        case dithering::atkinson:
            return diffuse(grid, atkinson);
        case dithering::ordered:
            return ordered(grid);
        case dithering::floyd_steinberg:
            break;
    }
    return diffuse(grid, floyd_steinberg);
}
