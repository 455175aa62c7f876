// How rleconv fits an image into the picture: at the shape it is seen in, on the screen's pixels
// of 5 wide to 6 high, enlarged or reduced to fill the picture one way, centred; whole scales
// copy pixels and fractional ones are smooth; a screenshot shows as its screen did.
#include <algorithm>

#include "tests/convert/conversion.hpp"

using namespace conversion;

namespace {

// A grey PNG of one level for each pixel, with a pHYs chunk when across and down are not 0.
template <typename Level>
std::string grey_png(int width, int height, Level level, png_uint_32 across = 0, png_uint_32 down = 0) {
    png_fixture f{width, height, PNG_COLOR_TYPE_GRAY, 8, {}};
    f.pixels_per_unit_across = across;
    f.pixels_per_unit_down = down;
    for (int r = 0; r < height; ++r) {
        f.rows.emplace_back();
        for (int c = 0; c < width; ++c) f.rows.back().push_back((unsigned char)level(r, c));
    }
    return png_bytes(f);
}

auto white = [](int, int) { return 255; };

// A white disc on black filling most of the height of an image whose pixels are `wide` times as
// wide as high, so that it is round as the image is seen.
auto disc_in(int width, int height, double wide = 1) {
    return [=](int r, int c) {
        const double dr = r + 0.5 - height / 2.0, dc = (c + 0.5 - width / 2.0) * wide;
        return dr * dr + dc * dc <= 0.2 * height * height ? 255 : 0;
    };
}

// The rows and columns that the foreground spans.
struct extent {
    int left = 256, top = 192, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

extent foreground_extent(const picture& p) {
    extent e;
    for (int r = 0; r < p.height; ++r)
        for (int c = 0; c < p.width; ++c)
            if (p.at(r, c)) {
                e.left = std::min(e.left, c), e.right = std::max(e.right, c);
                e.top = std::min(e.top, r), e.bottom = std::max(e.bottom, r);
            }
    return e;
}

// A picture with the given rectangle set.
picture block(int left, int top, int width, int height) {
    return picture_where(256, 192, [=](int r, int c) {
        return r >= top && r < top + height && c >= left && c < left + width;
    });
}

}  // namespace

TEST(Fitting, AnImageFillsThePictureOneWayAtItsShapeAndIsCentred) {
    // A white image becomes a block of foreground where it is placed. The picture is 256 x 192
    // of pixels 5 wide to 6 high: 1280 x 1152 as seen, so a square image takes all 192 rows and
    // 192 x 6 / 5 = 230.4 columns.
    struct {
        const char* what;
        std::string image;
        std::vector<std::string> options;
        int left, top, width, height;
    } cases[] = {
        // clang-format off
        {"400 x 400, reduced", pgm_raw(400, 400, white), {}, 13, 0, 230, 192},
        {"10 x 10, enlarged", pgm_raw(10, 10, white), {}, 13, 0, 230, 192},
        {"70 x 46, enlarged: 256 x 5 / 6 x 46 / 70 rows", pgm_raw(70, 46, white), {}, 0, 26, 256, 140},
        {"1024 x 96, wide", pgm_raw(1024, 96, white), {}, 0, 86, 256, 20},
        {"100 x 400, tall", pgm_raw(100, 400, white), {}, 99, 0, 58, 192},
        {"7 x 2000, a sliver, at least a column", pgm_raw(7, 2000, white), {}, 127, 0, 1, 192},
        {"the picture's size is the picture", pgm_raw(256, 192, white), {}, 0, 0, 256, 192},
        {"--square: the pixels are the screen's", pgm_raw(300, 200, white), {"--square"}, 0, 10, 256, 171},
        {"--square, 64 x 48, enlarged four times", pgm_raw(64, 48, white), {"--square"}, 0, 0, 256, 192},
        {"pHYs: pixels twice as wide as high", grey_png(200, 100, white, 1, 2), {}, 0, 69, 256, 53},
        {"no pHYs: the same image of square pixels", grey_png(200, 100, white), {}, 0, 42, 256, 107},
        {"pHYs of the screen's pixels, as rleconv writes it", grey_png(128, 96, white, 6, 5), {}, 0, 0, 256, 192},
        {"--square over the pHYs", grey_png(200, 100, white, 1, 2), {"--square"}, 0, 32, 256, 128},
        // clang-format on
    };
    for (const auto& c : cases)
        EXPECT_TRUE(same_pictures(block(c.left, c.top, c.width, c.height), converted(c.image, c.options))) << c.what;
}

TEST(Fitting, ACircleIsRoundOnTheScreen) {
    // As seen, the picture's columns are 5 wide and its rows 6 high.
    auto shown_shape = [](const extent& e) { return e.width() * 5.0 / (e.height() * 6.0); };
    struct {
        const char* what;
        std::string image;
        std::vector<std::string> options;
        double shape;  // width to height as seen
    } cases[] = {
        {"square pixels, reduced", pgm_raw(400, 400, disc_in(400, 400)), {}, 1},
        {"square pixels, a wide image", pgm_raw(900, 500, disc_in(900, 500)), {}, 1},
        {"square pixels, enlarged", pgm_raw(60, 50, disc_in(60, 50)), {}, 1},
        {"pixels twice as wide, by pHYs", grey_png(200, 400, disc_in(200, 400, 2), 1, 2), {}, 1},
        {"a photograph's pHYs of 72 and 72 a unit", grey_png(300, 300, disc_in(300, 300), 72, 72), {}, 1},
        // Taken as the screen's pixels, a disc of square pixels is as tall as they are.
        {"square pixels taken as the screen's", pgm_raw(400, 400, disc_in(400, 400)), {"--square"}, 5 / 6.0},
    };
    for (const auto& c : cases) {
        const extent e = foreground_extent(converted(c.image, c.options));
        // Within 2 percent: a pixel or so across and down, in the image and in the picture.
        EXPECT_NEAR(shown_shape(e), c.shape, 0.02) << c.what;
        EXPECT_GT(e.height(), 100) << c.what;
        // Centred: the margins differ by a pixel at most.
        EXPECT_LE(std::abs(e.left - (255 - e.right)), 1) << c.what;
        EXPECT_LE(std::abs(e.top - (191 - e.bottom)), 1) << c.what;
    }
}

TEST(Fitting, WholeScalesCopyPixelsAndFractionalScalesAreSmooth) {
    // Dithered, a column of one level is all foreground or all background; between levels it is
    // some of each.
    auto mixed_columns = [](const picture& p, const extent& e) {
        int mixed = 0;
        for (int c = e.left; c <= e.right; ++c) {
            int set = 0;
            for (int r = e.top; r <= e.bottom; ++r) set += p.at(r, c);
            mixed += set != 0 && set != e.height();
        }
        return mixed;
    };
    // Four pixels in a row, 64 columns each and 53 rows: whole scales, so each pixel is a block.
    const picture four = converted(pgm_raw(4, 1, [](int, int c) { return c % 2 ? 255 : 0; }), {"--dither"});
    EXPECT_TRUE(same_pictures(picture_where(256, 192, [](int r, int c) { return r >= 69 && r < 122 && c / 64 % 2; }),
                              four));
    // Three pixels at 85 1/3 columns each, in 71 rows: the light one fades into its neighbours
    // between the pixels' centres.
    const picture three = converted(pgm_raw(3, 1, [](int, int c) { return c == 1 ? 255 : 0; }), {"--dither"});
    const extent rows{0, 60, 255, 130};
    const extent e = foreground_extent(three);
    EXPECT_GE(e.top, rows.top);
    EXPECT_LE(e.bottom, rows.bottom);
    EXPECT_GT(mixed_columns(three, rows), 100);
    auto share = [&](int c) {
        int set = 0;
        for (int r = rows.top; r <= rows.bottom; ++r) set += three.at(r, c);
        return set / double(rows.height());
    };
    EXPECT_LT(share(64), share(96));
    EXPECT_LT(share(96), share(120));
}

TEST(Fitting, AScreenshotShowsAsTheScreenDid) {
    // A screen in mode 5's colours, as an emulator saves it, 320 x 200 and enlarged; and a screen
    // of mode 6, 640 x 200, and as DOSBox saves it, every row twice.
    const std::vector<png_color> mode_5 = {{0, 0, 0}, {85, 255, 255}, {255, 85, 85}, {255, 255, 255}};
    // A disc round on the screen, whose pixels are 5 wide to 6 high, over a check of colours 0
    // and 1 that reaches every edge.
    auto round = [](int r, int c) { return (r - 100) * (r - 100) + (c - 160) * (c - 160) * 25 / 36 < 80 * 80; };
    auto shapes = [&](int r, int c) { return round(r, c) ? 3 : (r / 25 + c / 40) % 2; };
    auto screenshot = [&](int columns, int rows, int across, int down, const std::vector<png_color>& palette,
                          auto colour) {
        png_fixture shot{columns * across, rows * down, PNG_COLOR_TYPE_PALETTE, 8, {}, palette};
        for (int r = 0; r < shot.height; ++r) {
            shot.rows.emplace_back();
            for (int c = 0; c < shot.width; ++c) shot.rows.back().push_back((unsigned char)colour(r / down, c / across));
        }
        return png_bytes(shot);
    };
    auto stream_of_image = [](const std::string& image) {
        temp_dir dir;
        write_file(dir / "shot.png", image);
        EXPECT_EQ(rleconv({dir / "shot.png", dir / "out.rle"}).status, 0);
        return read_file(dir / "out.rle");
    };
    // The screen at 4:3 is the picture's width and 256 x 5 / 6 x 3 / 4 = 160 rows, centred.
    const std::string screen = stream_of_image(screenshot(320, 200, 1, 1, mode_5, shapes));
    const extent e = foreground_extent(decoded(screen));
    EXPECT_EQ(e.top, 16);
    EXPECT_EQ(e.height(), 160);
    EXPECT_EQ(e.width(), 256);
    // The disc on it, round on a 4:3 screen, stays round.
    const picture disc =
        decoded(stream_of_image(screenshot(320, 200, 1, 1, mode_5, [&](int r, int c) { return round(r, c) ? 3 : 0; })));
    const extent d = foreground_extent(disc);
    EXPECT_NEAR(d.width() * 5.0 / (d.height() * 6.0), 1, 0.02);
    // Enlarged by whole factors, it is the same picture.
    EXPECT_EQ(stream_of_image(screenshot(320, 200, 5, 6, mode_5, shapes)), screen) << "1600 x 1200";
    EXPECT_EQ(stream_of_image(screenshot(320, 200, 2, 2, mode_5, shapes)), screen) << "640 x 400";
    const std::vector<png_color> mode_6 = {{0, 0, 0}, {255, 255, 255}};
    auto stripes = [](int r, int c) { return (r / 20 + c / 40) % 2; };
    EXPECT_EQ(stream_of_image(screenshot(640, 200, 1, 2, mode_6, stripes)),
              stream_of_image(screenshot(640, 200, 1, 1, mode_6, stripes)))
        << "640 x 400 with every row twice";
}
