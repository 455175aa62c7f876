// The pictures in pixels that the terminal view sends, read back as a terminal reads them: each
// pixel must be the frame's pixel under it, scaled nearest-pixel, whatever the sizes.
#include "view/pixel_pictures.hpp"

#include <gtest/gtest.h>
#include <png.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace {

// A frame of the given size and colours, in runs of random lengths (some as long as a row) with a
// few single pixels among them, so that runs begin and end everywhere.
struct test_frame {
    std::vector<uint8_t> colours;
    std::vector<uint32_t> palette;
    // The frame points into the two vectors above, so they must outlive it and must not grow once
    // it is set. Copying this struct would leave the copy's frame on the old buffers.
    screen_frame frame;
};

test_frame make_frame(int width, int height, int colour_count) {
    test_frame made;
    // The multiplier is odd, so the entries stay distinct in 24 bits and a mixed-up colour index
    // shows as a wrong RGB value: entry 1 is 0x4F3D57, entry 2 is 0x8E5A7E.
    for (int i = 0; i < colour_count; ++i) made.palette.push_back(uint32_t(i * 0x3F1D27u + 0x102030u) & 0xFFFFFF);
    made.palette[0] = 0x000000;
    uint32_t random = 12345;
    // The comma steps the generator and then returns its high half, because the low bits of such a
    // generator repeat in short cycles. The fixed seed gives the same frame on every run.
    auto next = [&random] { return random = random * 1103515245u + 12345u, random >> 16; };
    uint8_t colour = 0;
    int left = 0;
    for (int i = 0; i < width * height; ++i) {
        if (left == 0) {
            colour = uint8_t(next() % unsigned(colour_count));
            unsigned kind = next() % 4;
            // Runs carry on past the end of a row: one of width pixels begun at column 10 ends at
            // column 9 of the next row.
            left = kind == 0 ? 1 : kind == 1 ? int(next() % 5) + 1 : kind == 2 ? int(next() % 40) + 1 : width;
        }
        made.colours.push_back(colour);
        --left;
    }
    made.frame = {width, height, made.colours.data(), made.palette.data(), colour_count};
    return made;
}

uint8_t expected_colour(const screen_frame& frame, int width, int height, int x, int y) {
    // Multiplying before dividing rounds down to the source pixel: for 320 x 200 shown at 7 x 6,
    // pixel (6, 5) takes column 6 * 320 / 7 = 274 and row 5 * 200 / 6 = 166.
    return frame.colours[size_t(y * frame.height / height) * size_t(frame.width) + size_t(x * frame.width / width)];
}

// The sixels read as a terminal reads them: the registers' colours as defined (percent), and the
// register that painted each pixel last; -1 where none did.
struct sixel_image {
    int width = 0, height = 0;
    std::vector<int> registers;
    std::vector<int> defined;  // the registers defined, in order
    std::string problem;
};

sixel_image read_sixels(const std::string& text, int width, int height) {
    sixel_image image;
    image.width = width;
    image.height = height;
    image.registers.assign(size_t(width) * size_t(height), -1);
    size_t at = text.find('q');
    if (text.compare(0, 2, "\033P") != 0 || at == std::string::npos) {
        image.problem = "no sixel start";
        return image;
    }
    ++at;
    // Stops at the first character that is not a digit, and gives 0 without moving where there is
    // no number.
    auto number = [&] {
        int value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') value = value * 10 + (text[at++] - '0');
        return value;
    };
    int x = 0, band = 0, selected = 0;
    while (at < text.size()) {
        char c = text[at];
        if (c == '\033') break;
        if (c == '"') {  // raster attributes
            ++at;
            for (int i = 0; i < 4; ++i) {
                number();
                if (at < text.size() && text[at] == ';') ++at;
            }
        } else if (c == '#') {
            ++at;
            selected = number();
            // A semicolon after the number makes this a definition, as in "#3;2;0;50;100": each
            // pass steps over one semicolon and reads one of the four values, which are not kept.
            // A bare "#3" just selects the register.
            if (at < text.size() && text[at] == ';') {
                image.defined.push_back(selected);
                for (int i = 0; i < 4; ++i) {
                    ++at;
                    number();
                }
            }
        } else if (c == '$') {
            // Back to the left edge of the same band, so that another register can paint its
            // pixels there.
            x = 0;
            ++at;
        } else if (c == '-') {
            x = 0;
            ++band;
            ++at;
        } else {
            int repeat = 1;
            if (c == '!') {
                ++at;
                repeat = number();
                // If the text ends after the count, this reads a null character, which the range
                // check below reports as stray.
                c = text[at];
            }
            if (c < '?' || c > '~') {
                image.problem = std::string("a stray character ") + c;
                return image;
            }
            for (int i = 0; i < repeat; ++i, ++x)
                for (int bit = 0; bit < 6; ++bit)
                    if ((c - '?') >> bit & 1) {
                        // The lowest bit is the top row of the band: '@' is 1, the top pixel
                        // alone, and '~' is 63, all six. Bit 3 of band 2 is row 15.
                        int y = band * 6 + bit;
                        if (x >= width || y >= height) {
                            image.problem = "a pixel outside the picture";
                            return image;
                        }
                        image.registers[size_t(y) * size_t(width) + size_t(x)] = selected;
                    }
            ++at;
        }
    }
    return image;
}

}  // namespace

TEST(PixelPictures, EachPixelIsTheFramesPixelUnderIt) {
    struct {
        const char* label;
        int frame_width, frame_height, colours;
        // Each height in the table is a multiple of six, so the last band of sixels is a full one.
        int width, height;
    } cases[] = {
        {"two colours, enlarged", 320, 200, 2, 1000, 756},
        {"two colours, enlarged by an odd factor", 320, 200, 2, 317, 204},
        {"the wide two-colour mode, narrowed", 640, 200, 2, 580, 438},
        {"four colours", 320, 200, 4, 1280, 960},
        {"sixteen colours at 640 x 480", 640, 480, 16, 800, 600},
        {"a tiny frame", 320, 200, 4, 7, 6},
    };
    for (const auto& c : cases) {
        test_frame made = make_frame(c.frame_width, c.frame_height, c.colours);
        const screen_frame& frame = made.frame;

        sixel_image sixels = read_sixels(sixel_picture(frame, c.width, c.height), c.width, c.height);
        ASSERT_EQ(sixels.problem, "") << c.label;
        EXPECT_EQ(int(sixels.defined.size()), c.colours) << c.label << ": a register for each colour";
        // Counted rather than asserted one by one, so that a bad picture gives one message. A
        // pixel that nothing painted holds -1, which equals no colour index, so gaps count as
        // wrong too.
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                wrong += sixels.registers[size_t(y) * size_t(c.width) + size_t(x)] !=
                         expected_colour(frame, c.width, c.height, x, y);
        EXPECT_EQ(wrong, 0) << c.label << ": pixels of the sixels that differ";

        std::string png;
        ASSERT_TRUE(png_picture(frame, c.width, c.height, &png)) << c.label;
        png_image image{};
        // libpng refuses an image structure without this version, and the other fields must start
        // as zero.
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << c.label;
        EXPECT_EQ(int(image.width), c.width);
        EXPECT_EQ(int(image.height), c.height);
        // Must be set before the size is taken, since PNG_IMAGE_SIZE works from it. The steps of 3
        // bytes below rely on it as well.
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
        // A row stride of 0 means rows packed with no padding, as the indexing below expects.
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << c.label;
        wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const uint8_t* pixel = &rgb[(size_t(y) * size_t(c.width) + size_t(x)) * 3];
                uint32_t colour = uint32_t(pixel[0]) << 16 | uint32_t(pixel[1]) << 8 | pixel[2];
                wrong += colour != frame.palette[expected_colour(frame, c.width, c.height, x, y)];
            }
        EXPECT_EQ(wrong, 0) << c.label << ": pixels of the PNG image that differ";
    }
}

TEST(PixelPictures, ABlankFrameIsOneRegisterAndARunABand) {
    test_frame made = make_frame(320, 200, 2);
    // Overwrites the pixels in place, so made.frame, which points at them, sees the blank picture.
    std::fill(made.colours.begin(), made.colours.end(), 0);
    std::string text = sixel_picture(made.frame, 1000, 756);
    sixel_image sixels = read_sixels(text, 1000, 756);
    // The palette has two entries, but a colour that no pixel uses must get no register.
    EXPECT_EQ(sixels.defined, std::vector<int>{0});
    // Colour 0 has to be painted like the others: a background left to the terminal would read as
    // -1 here.
    for (int painted : sixels.registers) ASSERT_EQ(painted, 0);
    // 126 bands of "#0!1000~" and their ends.
    EXPECT_LT(text.size(), 126u * 10 + 64);
}
