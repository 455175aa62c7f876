// Checks over many random screens and byte strings, drawn from a fixed seed: every run checks the
// same cases, and a failure names the case that shows it.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>

#include <random>
#include <string>
#include <vector>

#include "bios/host/adapter_model.hpp"
#include "bios/video.hpp"
#include "capture/capture.hpp"
#include "format/picture_stream.hpp"
#include "tests/host/decoding.hpp"
#include "tests/host/screen.hpp"
#include "tests/host/stream_bytes.hpp"

namespace {

// The engine's output is fixed by the standard, the library's distributions are not: draws are
// made from the output itself, so the cases are the same with any standard library.
struct random_source {
    std::mt19937 engine;
    explicit random_source(uint32_t seed) : engine(seed) {}
    int below(int n) { return int(engine() % uint32_t(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(int per_thousand) { return below(1000) < per_thousand; }
    int16_t any_int16() { return int16_t(uint16_t(engine())); }
};

struct screen_case {
    int mode;
    int flip_per_thousand;  // how often a pixel differs from its left neighbour: long runs to none
    int16_t scale, x_off, y_off, rule;
};

std::string describe(int number, const screen_case& c) {
    return "case " + std::to_string(number) + ": mode " + std::to_string(c.mode) + ", flips " +
           std::to_string(c.flip_per_thousand) + "/1000, column_scale " + std::to_string(c.scale) +
           ", x_offset " + std::to_string(c.x_off) + ", y_offset " + std::to_string(c.y_off) +
           ", pair_rule " + std::to_string(c.rule);
}

screen_case random_screen_case(random_source& random) {
    screen_case c;
    c.mode = 4 + random.below(3);
    // Mostly pictures of runs and edges; now and then so busy that the capture buffer overflows.
    const int flips[] = {0, 5, 30, 150, 500, 900, 1000};
    c.flip_per_thousand = flips[random.below(7)];
    // Mostly settings that aim the window at the screen, as a user would; some that aim it
    // partly or wholly off the screen; now and then anything at all.
    const int kind = random.below(10);
    if (kind < 6) {
        c.scale = int16_t(c.mode == 6 ? 1 + random.below(2) : 1);
        c.x_off = int16_t(random.between(0, adapter_raster_width(uint8_t(c.mode)) / c.scale - picture_columns));
        c.y_off = int16_t(random.between(0, raster_of(unsigned(c.mode)).rows - picture_rows));
        c.rule = int16_t(c.scale == 2 ? random.below(3) : 0);
    } else if (kind < 9) {
        c.scale = int16_t(random.between(-2, 3));
        c.x_off = int16_t(random.between(-300, 660));
        c.y_off = int16_t(random.between(-200, 210));
        c.rule = int16_t(random.below(3));
    } else {
        c.scale = random.any_int16();
        c.x_off = random.any_int16();
        c.y_off = random.any_int16();
        c.rule = random.any_int16();
    }
    return c;
}

void draw_random_screen(random_source& random, const screen_case& c) {
    adapter_use_process_memory();
    set_video_mode(int16_t(c.mode));
    const int width = adapter_raster_width(uint8_t(c.mode));
    const int colours = c.mode == 6 ? 1 : 3;
    for (int row = 0; row < raster_of(unsigned(c.mode)).rows; ++row) {
        bool set = random.chance(500);
        for (int column = 0; column < width; ++column) {
            if (random.chance(c.flip_per_thousand)) set = !set;
            if (set) plot_pixel(int16_t(row), int16_t(column), int16_t(1 + random.below(colours)));
        }
    }
}

// The picture pixel at column x, row y as the settings mean it, worked out apart from the
// capture's sampler, from the model's own memory: the screen column is (x + x_offset) times the
// scale and the row y + y_offset, each kept to 16 bits; a pixel off the raster is background;
// under a pair rule the pixel to the right counts too.
int expected_sample(const screen_case& c, int x, int y) {
    auto pixel = [&](int row, int column) -> int {
        const uint16_t r = uint16_t(int16_t(row)), col = uint16_t(int16_t(column));
        if (r >= raster_of(unsigned(c.mode)).rows || col >= adapter_raster_width(uint8_t(c.mode))) return 0;
        return adapter_pixel(adapter_screen(), r, col);
    };
    const int row = int16_t(y + c.y_off);
    const int column = int16_t(int16_t(x + c.x_off) * c.scale);
    const int first = pixel(row, column);
    if (c.rule == one_pixel) return first;
    const int second = pixel(row, column + 1);
    if (c.rule == both_pixels) return first != 0 && second != 0;
    return first != 0 || second != 0;
}

}  // namespace

TEST(RandomScreens, DecodingTheCaptureDrawsExactlyTheSampledPicture) {
    random_source random(20240805);
    for (int number = 0; number < 300; ++number) {
        const screen_case c = random_screen_case(random);
        const std::string what = describe(number, c);
        draw_random_screen(random, c);
        const sampling_settings settings = {c.scale, c.x_off, c.y_off, pair_rule_kind(c.rule)};

        screen_image sampled = blank_image();
        for (int y = 0; y < picture_rows; ++y)
            for (int x = 0; x < picture_columns; ++x)
                if (expected_sample(c, x, y) != 0) sampled[y][x] = 3;
        static char text[capture_buffer_size];
        const encoded_text encoded = encode_screen(settings, text, text + sizeof text);
        const std::string body(text, encoded.end);

        // What was cut off is background; what was kept is whole pairs of written run characters.
        if (encoded.cut) {
            ASSERT_LT(encoded.rows_kept, picture_rows) << what;
            for (int y = encoded.rows_kept; y < picture_rows; ++y) sampled[y].assign(320, 0);
        } else {
            ASSERT_EQ(encoded.rows_kept, picture_rows) << what;
        }
        ASSERT_LE(body.size(), size_t(capture_body_limit)) << what;
        ASSERT_EQ(body.size() % 2, 0u) << what;
        for (char byte : body)
            ASSERT_TRUE(byte >= run_character(0) && byte <= run_character(longest_written_run))
                << what << ": byte " << int(uint8_t(byte));

        const std::string stream = stream_of(body);
        const decoding decoded = decode_recording(stream);
        // Up to the stop byte, the closing sequence's first byte, and nothing after it.
        ASSERT_EQ(decoded.read, long(stream.size() - 3)) << what;
        ASSERT_EQ(first_plot_out_of_place(decoded.plots), "") << what;
        screen_image drawn = blank_image();
        for (const plotted_pixel& p : decoded.plots) drawn[p.row][p.column] = 3;
        ASSERT_TRUE(image_is(drawn, sampled)) << what;
    }
}

TEST(RandomBytes, DecodingDrawsOnlyInsideThePictureAndReturns) {
    random_source random(19830401);
    for (int number = 0; number < 500; ++number) {
        // Mostly run characters, with and without bit 7, some with a stop byte now and then;
        // some inputs are any bytes at all. Most start with the opening sequence.
        const int stop_per_thousand[] = {0, 1, 20, 300};
        const int stops = stop_per_thousand[random.below(4)];
        const bool any_bytes = random.chance(150);
        const int length = random.chance(100) ? random.below(70000) : random.below(4000);
        std::string bytes = random.chance(800) ? std::string(opening_sequence) : "";
        while (int(bytes.size()) < length) {
            int byte;
            if (any_bytes)
                byte = random.below(256);
            else if (random.chance(stops))
                byte = random.below(0x20) | (random.chance(500) ? 0x80 : 0);
            else
                byte = random.between(0x20, 0x7F) | (random.chance(200) ? 0x80 : 0);
            bytes.push_back(char(byte));
        }
        const decoding decoded = decode_recording(bytes);
        const std::string what = "case " + std::to_string(number) + ", " + std::to_string(bytes.size()) + " bytes";
        ASSERT_EQ(first_plot_out_of_place(decoded.plots), "") << what;
        // It read up to where it ended, and no further: the input's end, or the stop byte.
        if (decoded.end == body_end::stop_byte) {
            ASSERT_TRUE(is_stop(run_length(uint8_t(bytes[size_t(decoded.read - 1)])))) << what;
        } else if (decoded.end != body_end::below_screen) {
            ASSERT_EQ(decoded.read, long(bytes.size())) << what;
        }
    }
}
