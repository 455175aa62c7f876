// A table of images and options through the whole of image_to_picture/, each result reduced to a
// checksum of the placement and the picture's bits. Freestanding like the code it runs, so that
// the host and WebAssembly build the same file and their checksums can be compared.
#include "tests/image_to_picture/cases.hpp"

#include "image_to_picture/image_to_picture.hpp"

namespace {

constexpr int largest_side = 800;
uint8_t rgba[largest_side * largest_side * 4];
picture_work work;
uint8_t picture[picture_pixels];

// A repeatable stream of numbers, for grain.
struct noise {
    uint32_t state;
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 24;
    }
};

void put(int width, int row, int column, unsigned red, unsigned green, unsigned blue, unsigned alpha) {
    uint8_t* p = rgba + 4 * (size_t(row) * size_t(width) + size_t(column));
    p[0] = uint8_t(red), p[1] = uint8_t(green), p[2] = uint8_t(blue), p[3] = uint8_t(alpha);
}

// White on black, a disc of the given radius in the middle.
void disc(int width, int height, int radius) {
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const int dr = 2 * r + 1 - height, dc = 2 * c + 1 - width;
            const unsigned v = dr * dr + dc * dc <= 4 * radius * radius ? 255 : 0;
            put(width, r, c, v, v, v, 255);
        }
}

// Shading, edges and grain in colour, with a band that is partly transparent.
void photograph(int width, int height, uint32_t seed) {
    noise grain{seed};
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const unsigned red = unsigned(c * 255 / width), green = unsigned(r * 255 / height);
            const unsigned blue = ((r / 9 + c / 13) % 2) * 160 + grain.next() % 64;
            const unsigned alpha = r > height * 3 / 4 ? unsigned(c * 255 / width) : 255;
            put(width, r, c, red, green, blue, alpha);
        }
}

// A screen of the given raster in four colours, each of its pixels an across x down block.
void screenshot(int columns, int rows, int across, int down) {
    static const uint8_t colours[4][3] = {{0, 0, 0}, {85, 255, 255}, {255, 85, 85}, {255, 255, 255}};
    for (int r = 0; r < rows * down; ++r)
        for (int c = 0; c < columns * across; ++c) {
            const int sr = r / down, sc = c / across;
            const uint8_t* colour = colours[(sr / 10 + sc / 16 + (sr * sc) % 3) % 4];
            put(columns * across, r, c, colour[0], colour[1], colour[2], 255);
        }
}

void put_big_endian(uint8_t* p, uint32_t value) {
    p[0] = uint8_t(value >> 24), p[1] = uint8_t(value >> 16), p[2] = uint8_t(value >> 8), p[3] = uint8_t(value);
}

// The first chunks of a PNG file: its signature, IHDR and a pHYs with the given numbers, the
// CRCs filled in as a writer would.
int png_start(uint8_t* file, uint32_t width, uint32_t height, uint32_t across, uint32_t down) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    int at = 0;
    for (uint8_t b : signature) file[at++] = b;
    auto chunk = [&](const char* type, const uint8_t* data, uint32_t length) {
        put_big_endian(file + at, length);
        for (int i = 0; i < 4; ++i) file[at + 4 + i] = uint8_t(type[i]);
        for (uint32_t i = 0; i < length; ++i) file[at + 8 + i] = data[i];
        put_big_endian(file + at + 8 + length, png_chunk_crc(file + at + 4, length + 4));
        at += 12 + int(length);
    };
    uint8_t header[13] = {0, 0, 0, 0, 0, 0, 0, 0, 8, 6, 0, 0, 0};
    put_big_endian(header, width);
    put_big_endian(header + 4, height);
    chunk("IHDR", header, 13);
    uint8_t density[9] = {};
    put_big_endian(density, across);
    put_big_endian(density + 4, down);
    chunk("pHYs", density, 9);
    chunk("IDAT", nullptr, 0);
    return at;
}

enum class image_kind { disc, photograph, screenshot };

struct test_case {
    const char* name;
    image_kind image;
    int width, height;  // of a screenshot, the screen's raster
    int detail;         // the disc's radius, the grain's seed, or the screenshot's blocks, across x 10 + down
    level_rule rule;
    bool invert, as_screen_pixels;
    uint32_t across, down;  // a pHYs chunk's numbers; 0 and 0 for none
    dithering kind;
    int percent;
};

constexpr level_rule light = level_rule::lightness;

constexpr test_case cases[] = {
    // clang-format off
    {"a disc, square pixels, reduced", image_kind::disc, 400, 400, 150, light, false, false, 0, 0, dithering::none, 50},
    {"a disc, square pixels, Floyd-Steinberg", image_kind::disc, 401, 399, 150, light, false, false, 0, 0, dithering::floyd_steinberg, 50},
    {"a small disc enlarged by a fraction, inverted", image_kind::disc, 70, 46, 20, light, true, false, 0, 0, dithering::none, 30},
    {"a small disc as screen pixels", image_kind::disc, 64, 48, 20, light, false, true, 0, 0, dithering::none, 50},
    {"a tall sliver", image_kind::disc, 7, 300, 3, light, false, false, 0, 0, dithering::atkinson, 50},
    {"a wide sliver, not black", image_kind::disc, 790, 3, 2, level_rule::not_black, false, false, 0, 0, dithering::none, 50},
    {"one pixel", image_kind::disc, 1, 1, 1, light, false, false, 0, 0, dithering::none, 50},
    {"a photograph, Floyd-Steinberg", image_kind::photograph, 333, 221, 7, light, false, false, 0, 0, dithering::floyd_steinberg, 50},
    {"a photograph, Atkinson, inverted", image_kind::photograph, 517, 300, 9, light, true, false, 0, 0, dithering::atkinson, 50},
    {"a photograph, ordered", image_kind::photograph, 200, 150, 11, light, false, false, 0, 0, dithering::ordered, 50},
    {"a photograph, threshold 70", image_kind::photograph, 97, 61, 5, light, false, false, 0, 0, dithering::none, 70},
    {"a photograph with a pHYs of tall pixels", image_kind::photograph, 300, 100, 13, light, false, false, 72, 144, dithering::floyd_steinberg, 50},
    {"a photograph with a pHYs of wide pixels", image_kind::photograph, 120, 300, 17, light, false, false, 2, 1, dithering::ordered, 50},
    {"a photograph of the picture's size", image_kind::photograph, 256, 192, 19, light, false, false, 0, 0, dithering::floyd_steinberg, 50},
    {"a 320 x 200 screenshot", image_kind::screenshot, 320, 200, 11, level_rule::not_black, false, false, 0, 0, dithering::none, 50},
    {"a 640 x 200 screenshot saved at 640 x 400", image_kind::screenshot, 640, 200, 12, light, false, false, 0, 0, dithering::atkinson, 50},
    {"a 320 x 200 screenshot saved at 640 x 400", image_kind::screenshot, 320, 200, 22, light, false, false, 0, 0, dithering::none, 40},
    {"a 640 x 480 screenshot", image_kind::screenshot, 640, 480, 11, light, false, false, 0, 0, dithering::ordered, 50},
    // clang-format on
};

// FNV-1a over 32 bits.
uint32_t checksum(uint32_t sum, uint32_t value) {
    for (int i = 0; i < 4; ++i) sum = (sum ^ ((value >> (8 * i)) & 0xFF)) * 16777619u;
    return sum;
}

}  // namespace

int case_count() { return int(sizeof cases / sizeof cases[0]); }

const char* case_name(int k) { return cases[k].name; }

uint32_t case_result(int k) {
    const test_case& c = cases[k];
    int width = c.width, height = c.height;
    switch (c.image) {
        case image_kind::disc:
            disc(width, height, c.detail);
            break;
        case image_kind::photograph:
            photograph(width, height, uint32_t(c.detail));
            break;
        case image_kind::screenshot:
            screenshot(width, height, c.detail / 10, c.detail % 10);
            width *= c.detail / 10;
            height *= c.detail % 10;
            break;
    }
    // The levels in place of the samples, as the page makes them.
    uint8_t* levels = rgba;
    levels_of_rgba(rgba, size_t(width) * size_t(height), c.rule, c.invert, levels);
    pixel_aspect declared{};
    bool said = false;
    if (c.across || c.down) {
        static uint8_t file[80];
        said = png_pixel_aspect(file, size_t(png_start(file, uint32_t(width), uint32_t(height), c.across, c.down)),
                                &declared);
    }
    const pixel_aspect shape = image_pixel_aspect(levels, width, height, c.as_screen_pixels, said ? &declared : nullptr);
    picture_from_image(levels, width, height, shape, c.kind, c.percent, work, picture);
    const placement p = fit_in_picture(width, height, shape);
    uint32_t sum = 2166136261u;
    const int where[] = {p.left, p.top, p.width, p.height};
    for (int value : where) sum = checksum(sum, uint32_t(value));
    for (int i = 0; i < picture_pixels; ++i) sum = checksum(sum, picture[i]);
    return sum;
}
