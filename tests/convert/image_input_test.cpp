// Images to picture streams: formats and colour types, polarity, threshold and dithering, and
// the sampling options of the capture program. The fitting into the picture is fitting_test.cpp's.
#include <algorithm>
#include <cmath>

#include "capture/capture.hpp"
#include "tests/convert/conversion.hpp"
#include "tests/host/screen.hpp"

using namespace conversion;

namespace {

// The picture stream that the capture program writes of the model screen with the settings; the
// screen is never too detailed for its buffer here.
std::string capture_stream(const sampling_settings& settings) {
    static char text[capture_buffer_size];
    encoded_text encoded = encode_screen(settings, text, text + sizeof text);
    EXPECT_FALSE(encoded.cut);
    return stream_of(std::string(text, encoded.end));
}

std::vector<unsigned char> bytes(std::initializer_list<int> values) {
    return std::vector<unsigned char>(values.begin(), values.end());
}

// A row of four pixels as rleconv fits it, '#' for foreground. As seen, square, it is four times
// as wide as high, so it fills the picture's width, 64 columns a pixel, and 53 rows (a pixel of
// the screen is 6 high to 5 wide: 64 x 5 / 6 is 53.3), centred.
picture four_pixels(const std::string& row) {
    return picture_where(256, 192, [&](int r, int c) { return r >= 69 && r < 69 + 53 && row[c / 64] == '#'; });
}

}  // namespace

TEST(ImageInput, EveryFormatAndColourTypeWithItsPolarity) {
    // Each image is four pixels in a row: white, black, a light colour, a dark colour; or in the
    // formats of two colours, 1 0 1 0. Light is foreground, and in PBM the 1s.
    const std::string rgb_ppm =
        std::string("P6\n4 1\n255\n") + std::string("\xFF\xFF\xFF\0\0\0\xFF\xFF\0\0\0\xFF", 12);
    struct {
        const char* image;
        std::string file;
        bool invert;
        const char* expected;
    } cases[] = {
        // clang-format off
        {"PNG grey, 1 bit", png_bytes({4, 1, PNG_COLOR_TYPE_GRAY, 1, {bytes({0xA0})}}), false, "#.#."},
        {"PNG grey, 8 bits", png_bytes({4, 1, PNG_COLOR_TYPE_GRAY, 8, {bytes({255, 0, 200, 30})}}),
         false, "#.#."},
        {"PNG grey, 16 bits, either side of half",
         png_bytes({4, 1, PNG_COLOR_TYPE_GRAY, 16, {bytes({255, 255, 0, 0, 0x81, 0, 0x7E, 0})}}),
         false, "#.#."},
        {"PNG grey and alpha: transparent white is background",
         png_bytes({4, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {bytes({255, 255, 255, 0, 200, 255, 0, 255})}}),
         false, "#.#."},
        {"PNG RGB: yellow is light, blue is dark",
         png_bytes({4, 1, PNG_COLOR_TYPE_RGB, 8, {bytes({255, 255, 255, 0, 0, 0, 255, 255, 0, 0, 0, 255})}}),
         false, "#.#."},
        {"PNG RGB, 16 bits",
         png_bytes({4, 1, PNG_COLOR_TYPE_RGB, 16,
                    {bytes({255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0,
                            255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255})}}),
         false, "#.#."},
        {"PNG RGBA",
         png_bytes({4, 1, PNG_COLOR_TYPE_RGBA, 8,
                    {bytes({255, 255, 255, 255, 255, 255, 255, 0, 255, 255, 0, 255, 0, 0, 255, 255})}}),
         false, "#.#."},
        {"PNG palette, 2 bits",
         png_bytes({4, 1, PNG_COLOR_TYPE_PALETTE, 2, {bytes({0x4B})},
                    {{0, 0, 0}, {255, 255, 255}, {255, 255, 0}, {0, 0, 255}}}),
         false, "#.#."},
        {"PNG palette with transparency",
         png_bytes({4, 1, PNG_COLOR_TYPE_PALETTE, 8, {bytes({0, 1, 2, 3})},
                    {{255, 255, 255}, {255, 255, 255}, {255, 255, 0}, {0, 0, 255}}, {255, 0}}),
         false, "#.#."},
        {"PNG inverted: dark is foreground, transparent still background",
         png_bytes({4, 1, PNG_COLOR_TYPE_RGBA, 8,
                    {bytes({255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 0, 255, 0, 0, 255, 255})}}),
         true, "...#"},
        {"PBM plain", "P1\n4 1\n1 0 1 0\n", false, "#.#."},
        {"PBM plain, digits run together, comment", "P1\n# made by hand\n4 1\n1010", false, "#.#."},
        {"PBM raw", "P4\n4 1\n\xA0", false, "#.#."},
        {"PBM raw inverted: 0 is foreground", "P4\n4 1\n\xA0", true, ".#.#"},
        {"PGM plain", "P2 4 1 255\n255 0 200 30\n", false, "#.#."},
        {"PGM plain, maximum value 1", "P2\n4 1\n1\n1 0 1 0\n", false, "#.#."},
        {"PGM raw", std::string("P5\n4 1\n255\n\xFF\0\xC8\x1E", 15), false, "#.#."},
        {"PGM raw, 16 bits", std::string("P5\n4 1\n65535\n\xFF\xFF\0\0\x81\0\x7E\0", 21), false, "#.#."},
        {"PGM raw inverted", std::string("P5\n4 1\n255\n\xFF\0\xC8\x1E", 15), true, ".#.#"},
        {"PPM plain", "P3\n4 1\n255\n255 255 255  0 0 0  255 255 0  0 0 255\n", false, "#.#."},
        {"PPM raw", rgb_ppm, false, "#.#."},
        // clang-format on
    };
    for (const auto& c : cases)
        EXPECT_TRUE(same_pictures(
            four_pixels(c.expected),
            converted(c.file, c.invert ? std::vector<std::string>{"--invert"} : std::vector<std::string>{})))
            << c.image;
}

TEST(ImageInput, InterlacedPngReadsWhole) {
    // Of the picture's size, so that it is the picture pixel for pixel.
    png_fixture fixture{256, 192, PNG_COLOR_TYPE_GRAY, 8, {}, {}, {}, true};
    for (int r = 0; r < 192; ++r) {
        fixture.rows.emplace_back();
        for (int c = 0; c < 256; ++c) fixture.rows.back().push_back((r * 3 + c) % 4 == 0 ? 255 : 0);
    }
    picture expected = picture_where(256, 192, [](int r, int c) { return (r * 3 + c) % 4 == 0; });
    EXPECT_TRUE(same_pictures(expected, converted(png_bytes(fixture))));
}

TEST(ImageInput, ThresholdAndDitheringOfAGreyRamp) {
    // Eight bands of 32 columns, from black to white in equal steps.
    auto level = [](int, int c) { return (c / 32) * 255 / 7; };
    const std::string ramp = pgm_raw(256, 192, level);
    auto share_by_band = [](const picture& p) {
        std::vector<int> count(8);
        for (int r = 0; r < 192; ++r)
            for (int c = 0; c < 256; ++c) count[c / 32] += p.at(r, c);
        std::vector<double> share;
        for (int n : count) share.push_back(n / (32.0 * 192));
        return share;
    };
    struct {
        std::vector<std::string> options;
        std::vector<double> share;  // of foreground in each band
        double tolerance;
    } cases[] = {
        {{}, {0, 0, 0, 0, 1, 1, 1, 1}, 0},
        {{"--threshold", "75"}, {0, 0, 0, 0, 0, 0, 1, 1}, 0},
        {{"--threshold", "0"}, {1, 1, 1, 1, 1, 1, 1, 1}, 0},
        {{"--dither"}, {0, 1 / 7.0, 2 / 7.0, 3 / 7.0, 4 / 7.0, 5 / 7.0, 6 / 7.0, 1}, 0.02},
    };
    for (const auto& c : cases) {
        std::vector<double> share = share_by_band(converted(ramp, c.options));
        for (int band = 0; band < 8; ++band)
            EXPECT_NEAR(share[band], c.share[band], c.tolerance)
                << "band " << band << ", options " << c.options.size();
    }
    // Scaling averages before the threshold: one white pixel in four is a quarter of the way.
    // (As the screen's pixels, 512 x 384 is the picture's size twice over.)
    const std::string sparse =
        pgm_raw(512, 384, [](int r, int c) { return r % 2 == 0 && c % 2 == 0 ? 255 : 0; });
    EXPECT_TRUE(same_pictures(picture_where(256, 192, [](int, int) { return false; }),
                              converted(sparse, {"--square"})));
    EXPECT_TRUE(same_pictures(picture_where(256, 192, [](int, int) { return true; }),
                              converted(sparse, {"--square", "--threshold", "25"})));
}

TEST(ImageInput, SamplingOptionsCaptureAsTheCaptureProgramWouldFromA640WideScreen) {
    // A screen of scattered pixels, few enough that one capture holds the whole body.
    auto scattered = [](int r, int c) { return (r * 7 + c * 13 + (r * c) % 5) % 11 == 0; };
    const std::string screen = pbm_raw(picture_where(640, 200, scattered));
    struct {
        std::vector<std::string> options;
        int16_t scale, rule, x, y;
    } cases[] = {
        {{"-h"}, 2, 0, 32, 5},
        {{"-hw"}, 2, 1, 32, 5},
        {{"-hb"}, 2, 2, 32, 5},
        {{"-x", "0", "-y", "0"}, 1, 0, 0, 0},
        {{"-hb", "-x", "-20", "-y", "7"}, 2, 2, -20, 7},
    };
    for (const auto& c : cases) {
        adapter_use_process_memory();
        set_video_mode(6);
        for (int r = 0; r < 200; ++r)
            for (int col = 0; col < 640; ++col)
                if (scattered(r, col)) plot_pixel(int16_t(r), int16_t(col), 1);
        const std::string captured = capture_stream({c.scale, c.x, c.y, pair_rule_kind(c.rule)});

        temp_dir dir;
        write_file(dir / "screen.pbm", screen);
        std::vector<std::string> args = c.options;
        args.push_back(dir / "screen.pbm");
        args.push_back(dir / "out.rle");
        outcome o = rleconv(args);
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(read_file(dir / "out.rle"), captured) << c.options[0];
    }

    // A screen too busy for one capture: alternating pixels, the window one row down, so every
    // row of the picture begins with the colour opposite to the screen's row.
    temp_dir dir;
    write_file(dir / "busy.pbm",
               pbm_raw(picture_where(640, 200, [](int r, int c) { return (r + c) % 2 == 0; })));
    ASSERT_EQ(rleconv({"-x", "0", "-y", "1", dir / "busy.pbm", dir / "busy.rle"}).status, 0);
    EXPECT_EQ(read_file(dir / "busy.rle"),
              stream_of(std::string(256, '!') + repeated(" " + std::string(256, '!'), 191) + " "));
}

namespace {

// A screen on the model drawn by `colour(row, column)` in the given mode, and its capture with
// the given settings: what rlegrab writes for it.
template <typename Colour>
std::string capture_of(int16_t mode, Colour colour, int16_t scale, int16_t rule, int16_t x, int16_t y) {
    adapter_use_process_memory();
    raw_mode_set(uint8_t(mode));
    const raster screen = raster_of(unsigned(mode));
    for (int16_t r = 0; r < int16_t(screen.rows); ++r)
        for (int16_t c = 0; c < int16_t(screen.columns); ++c)
            if (colour(r, c)) plot_pixel(r, c, int16_t(colour(r, c)));
    return capture_stream({scale, x, y, pair_rule_kind(rule)});
}

// The same screen as an emulator's screenshot: a palette PNG in the colours it shows, each
// screen pixel a block of `across` x `down` pixels.
template <typename Colour>
std::string screenshot_of(int16_t mode, int across, int down, const std::vector<png_color>& palette,
                          Colour colour) {
    const raster screen = raster_of(unsigned(mode));
    png_fixture shot{screen.columns * across, screen.rows * down, PNG_COLOR_TYPE_PALETTE, 8, {}, palette};
    for (int r = 0; r < shot.height; ++r) {
        shot.rows.emplace_back();
        for (int c = 0; c < shot.width; ++c)
            shot.rows.back().push_back((unsigned char)colour(r / down, c / across));
    }
    return png_bytes(shot);
}

}  // namespace

TEST(ImageInput, WithTheSamplingOptionsAScreenshotIsTheScreen) {
    // Every colour of mode 5, in the colours an emulator shows them: light red, colour 2, is
    // darker than half-way, and is set all the same, as rlegrab takes every colour but 0.
    const std::vector<png_color> mode_5 = {{0, 0, 0}, {85, 255, 255}, {255, 85, 85}, {255, 255, 255}};
    auto shapes = [](int r, int c) {
        if (r >= 20 && r < 60 && c >= 40 && c < 120) return 2;
        if (c == r + 40) return 3;
        if (r >= 80 && r < 90 && c % 3 == 0) return 1;
        return 0;
    };
    const std::string shot = screenshot_of(5, 1, 1, mode_5, shapes);
    // Mode 6 as DOSBox saves it, 640 x 400, every row twice.
    const std::vector<png_color> mode_6 = {{0, 0, 0}, {255, 255, 255}};
    auto stripes = [](int r, int c) {
        return (r > 100 && r < 140 && (c % 7 == 0 || c % 7 == 3)) || c == 2 * r ? 1 : 0;
    };
    const std::string wide_shot = screenshot_of(6, 1, 2, mode_6, stripes);
    // The EGA, VGA and MCGA modes in sixteen dark and light colours, none of them black but 0:
    // shapes spread over all the rows of the tallest screen, so that a window lower down sees
    // others than one at the top.
    std::vector<png_color> sixteen;
    for (int k = 0; k < 16; ++k)
        sixteen.push_back(
            {png_byte(k & 4 ? 170 : 0), png_byte(k & 2 ? 170 : 0), png_byte(k & 1 ? 170 : 85 * (k >> 3))});
    sixteen[0] = {0, 0, 0};
    auto tall_shapes = [](int r, int c) {
        if ((r / 40 + c / 50) % 3 == 0 && (r + c) % 5 < 2) return 1 + (r / 40) % 15;
        if (c == (r * 3) % 320) return 15;
        return 0;
    };
    const std::string mode_13h = screenshot_of(0x13, 1, 1, sixteen, tall_shapes);
    // A screen of 320 x 200 saved at 1600 x 1200, each pixel 5 x 6, and the same with one pixel
    // of one block changed.
    const std::string enlarged = screenshot_of(0x13, 5, 6, sixteen, tall_shapes);
    png_fixture uneven{1600, 1200, PNG_COLOR_TYPE_PALETTE, 8, {}, sixteen};
    for (int r = 0; r < 1200; ++r) {
        uneven.rows.emplace_back();
        for (int c = 0; c < 1600; ++c) uneven.rows.back().push_back((unsigned char)tall_shapes(r / 6, c / 5));
    }
    uneven.rows[601][803] = tall_shapes(601 / 6, 803 / 5) == 0 ? 15 : 0;
    struct {
        const char* what;
        std::string shot;
        std::vector<std::string> options;
        std::string expected;  // the stream, or the refusal's message
    } cases[] = {
        {"mode 5, the default window", shot, {"-x", "32", "-y", "5"}, capture_of(5, shapes, 1, 0, 32, 5)},
        {"mode 5, from the corner", shot, {"-x", "0", "-y", "0"}, capture_of(5, shapes, 1, 0, 0, 0)},
        {"mode 5 by lightness: --threshold leaves out the dark red",
         shot,
         {"-x", "0", "-y", "0", "--threshold", "50"},
         capture_of(
             5, [&](int r, int c) { return shapes(r, c) == 2 ? 0 : shapes(r, c); }, 1, 0, 0, 0)},
        {"mode 6 at 640 x 400, -h", wide_shot, {"-h"}, capture_of(6, stripes, 2, 0, 32, 5)},
        {"mode 6 at 640 x 400, -hw", wide_shot, {"-hw", "-x", "0"}, capture_of(6, stripes, 2, 1, 0, 5)},
        {"mode 6 at 640 x 400, -hb", wide_shot, {"-hb", "-y", "0"}, capture_of(6, stripes, 2, 2, 32, 0)},
        {"mode 0Dh",
         screenshot_of(0x0D, 1, 1, sixteen, tall_shapes),
         {"-x", "10", "-y", "3"},
         capture_of(0x0D, tall_shapes, 1, 0, 10, 3)},
        {"mode 13h, the window partly off the screen",
         mode_13h,
         {"-x", "100", "-y", "50"},
         capture_of(0x13, tall_shapes, 1, 0, 100, 50)},
        {"mode 10h, 640 x 350, rows past 199",
         screenshot_of(0x10, 1, 1, sixteen, tall_shapes),
         {"-h", "-y", "150"},
         capture_of(0x10, tall_shapes, 2, 0, 32, 150)},
        {"mode 12h, 640 x 480, the lowest rows",
         screenshot_of(0x12, 1, 1, sixteen, tall_shapes),
         {"-hb", "-x", "0", "-y", "288"},
         capture_of(0x12, tall_shapes, 2, 2, 0, 288)},
        {"mode 12h, 640 x 480 saved at 1280 x 960",
         screenshot_of(0x12, 2, 2, sixteen, tall_shapes),
         {"-hw", "-y", "200"},
         capture_of(0x12, tall_shapes, 2, 1, 32, 200)},
        {"mode 13h, 320 x 200 saved at 1600 x 1200",
         enlarged,
         {"-x", "40", "-y", "2"},
         capture_of(0x13, tall_shapes, 1, 0, 40, 2)},
        {"1600 x 1200 with one block of two colours",
         png_bytes(uneven),
         {"-x", "40"},
         "the blocks of this 1600 x 1200 are not uniform: 5 x 6 (as 320 x 200 enlarged)"},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        write_file(dir / "shot.png", c.shot);
        std::vector<std::string> args = c.options;
        args.push_back(dir / "shot.png");
        args.push_back(dir / "out.rle");
        outcome o = rleconv(args);
        if (c.expected.rfind(opening_sequence, 0) != 0) {
            EXPECT_EQ(o.status, 1) << c.what;
            EXPECT_NE(o.err.find(c.expected), std::string::npos) << c.what << ": " << o.err;
            continue;
        }
        ASSERT_EQ(o.status, 0) << c.what << ": " << o.err;
        EXPECT_TRUE(read_file(dir / "out.rle") == c.expected) << c.what;
    }
}

namespace {

// Grey images of the picture's size, so that no scaling comes between the levels and the
// dithering: a ramp from black to white across, and a photograph's mix of smooth shading, edges
// and grain.
int ramp(int, int column) { return column; }

int photograph(int row, int column) {
    double shade = 128 + 80 * std::sin(column / 23.0) * std::cos(row / 17.0);
    const double dr = row - 90, dc = column - 150;
    if (dr * dr + dc * dc < 50 * 50) shade = 230 - (dr + dc) * 1.2;  // a lit ball
    if (row > 150) shade = 40 + (column % 64);                       // a floor of hard edges
    uint32_t grain = uint32_t(row * 256 + column) * 2654435761u;
    shade += int(grain >> 28) - 8;
    return std::clamp(int(std::lround(shade)), 0, 255);
}

// Error diffusion as each pixel gathers it from the neighbours before it, in place of the
// program's passing it on: `from` lists them as rows up, columns back and their shares.
struct gathered {
    int up, back;
    double part;
};

picture diffused(int (*level)(int, int), const std::vector<gathered>& from) {
    std::vector<double> error(256 * 192);
    return picture_where(256, 192, [&](int r, int c) {
        double value = level(r, c);
        for (const gathered& g : from) {
            const int fr = r - g.up, fc = c - g.back;
            if (fr >= 0 && fc >= 0 && fc < 256) value += error[size_t(fr) * 256 + fc] * g.part;
        }
        const bool set = value >= 127.5;
        error[size_t(r) * 256 + c] = value - (set ? 255 : 0);
        return set;
    });
}

picture floyd_steinberg_of(int (*level)(int, int)) {
    return diffused(level, {{0, 1, 7 / 16.0}, {1, -1, 3 / 16.0}, {1, 0, 5 / 16.0}, {1, 1, 1 / 16.0}});
}

picture atkinson_of(int (*level)(int, int)) {
    const double eighth = 1 / 8.0;
    return diffused(
        level,
        {{0, 1, eighth}, {0, 2, eighth}, {1, -1, eighth}, {1, 0, eighth}, {1, 1, eighth}, {2, 0, eighth}});
}

// The Bayer matrix grown from 1 x 1 by its rule, M(2n) = 4 M(n) + the 2 x 2 matrix (0 2 / 3 1),
// and a pixel set where its level is above the threshold of its place, (m + 1/2) / 64 of the way.
picture ordered_of(int (*level)(int, int)) {
    std::vector<std::vector<int>> matrix{{0}};
    const int quarter[2][2] = {{0, 2}, {3, 1}};
    while (matrix.size() < 8) {
        const size_t n = matrix.size();
        std::vector<std::vector<int>> grown(2 * n, std::vector<int>(2 * n));
        for (size_t i = 0; i < 2 * n; ++i)
            for (size_t j = 0; j < 2 * n; ++j) grown[i][j] = 4 * matrix[i % n][j % n] + quarter[i / n][j / n];
        matrix = grown;
    }
    return picture_where(
        256, 192, [&](int r, int c) { return level(r, c) * 128 > (2 * matrix[r % 8][c % 8] + 1) * 255; });
}

}  // namespace

TEST(ImageInput, EachDitheringIsItsReferenceComputedApart) {
    struct {
        const char* image;
        int (*level)(int, int);
    } images[] = {{"ramp", ramp}, {"photograph", photograph}};
    struct {
        const char* option;
        picture (*reference)(int (*)(int, int));
    } ditherings[] = {
        {"--dither", floyd_steinberg_of},
        {"--dither=floyd-steinberg", floyd_steinberg_of},
        {"--dither=atkinson", atkinson_of},
        {"--dither=ordered", ordered_of},
    };
    for (const auto& image : images)
        for (const auto& d : ditherings)
            EXPECT_TRUE(same_pictures(d.reference(image.level),
                                      converted(pgm_raw(256, 192, image.level), {d.option})))
                << image.image << ", " << d.option;
}
