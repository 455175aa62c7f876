#include "capture/capture.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "format/picture_stream.hpp"
#include "tests/host/screen.hpp"
#include "tests/host/stream_bytes.hpp"

namespace {

const std::string G = hex_bytes("7E 20 7E 20 64 20");  // one background row

// A capture state of its own for each test, with the default settings.
std::unique_ptr<capture_state> new_state() {
    auto state = std::make_unique<capture_state>();
    state->settings = default_sampling;
    forget_captures(*state);
    return state;
}

std::string capture(capture_state& state) {
    capture_picture(state);
    return std::string(state.buffer, state.result.end);
}

// The body that a capture with the settings makes of the screen.
std::string capture_with(const sampling_settings& settings) {
    static char text[capture_buffer_size];
    encoded_text encoded = encode_screen(settings, text, text + sizeof text);
    EXPECT_FALSE(encoded.cut);
    return std::string(text, encoded.end);
}

// The screen pixel under a picture pixel with the default settings.
screen_pixel at(int row, int column, int colour = 3) { return {row + 5, column + 32, colour}; }

}  // namespace

TEST(Capture, WorkedExamplesComeOutByteForByte) {
    std::vector<screen_pixel> all;
    for (int row = 0; row < 192; ++row)
        for (int column = 0; column < 256; ++column) all.push_back(at(row, column));
    struct {
        const char* picture;
        std::vector<screen_pixel> pixels;
        std::string body;
    } cases[] = {
        {"all background", {}, repeated(G, 192)},
        {"all foreground", all, repeated(hex_bytes("20 7E 20 7E 20 64"), 192)},
        {"row 0, column 0", {at(0, 0)}, hex_bytes("20 21 7E 20 7E 20 63 20") + repeated(G, 191)},
        {"row 10, column 100",
         {at(10, 100)},
         repeated(G, 10) + hex_bytes("7E 20 26 21 7E 20 5D 20") + repeated(G, 181)},
        {"row 0, column 161", {at(0, 161)}, hex_bytes("7E 20 63 21 7E 20") + repeated(G, 191)},
        {"row 191, column 255", {at(191, 255)}, repeated(G, 191) + hex_bytes("7E 20 7E 20 63 21")},
        {"row 191, column 161", {at(191, 161)}, repeated(G, 191) + runs({94, 0, 67, 1, 94, 0})},
    };
    auto state = new_state();
    for (auto& c : cases) {
        adapter_use_process_memory();
        set_video_mode(4);
        for (auto& p : c.pixels) plot_pixel(int16_t(p.row), int16_t(p.column), int16_t(p.colour));
        std::string body = capture(*state);
        EXPECT_EQ(body, c.body) << c.picture;
        EXPECT_EQ(state->buffer[body.size()], '\0') << c.picture;
        EXPECT_EQ(state->result.outcome, whole_picture);
        EXPECT_EQ(state->result.rows_kept, 192);
    }
}

TEST(Capture, AnyColourButZeroIsSet) {
    auto state = new_state();
    for (int colour = 1; colour <= 3; ++colour) {
        draw_screen(4, {at(0, 0, colour)});
        EXPECT_EQ(capture(*state), hex_bytes("20 21 7E 20 7E 20 63 20") + repeated(G, 191)) << colour;
    }
}

TEST(Capture, PairRulesDecideFromAPixelAndItsRightNeighbour) {
    // Column scale 2 on a 640-wide screen; set pixels on screen row 5 at columns 64, 67, 68, 69.
    struct {
        int rule;
        std::string first_row;
    } cases[] = {
        {0, runs({0, 1, 1, 1, 94, 0, 94, 0, 65})},
        {1, runs({2, 1, 94, 0, 94, 0, 65})},
        {2, runs({0, 3, 94, 0, 94, 0, 65})},
        {-7, runs({0, 3, 94, 0, 94, 0, 65})},
    };
    for (auto& c : cases) {
        draw_screen(6, {{5, 64, 1}, {5, 67, 1}, {5, 68, 1}, {5, 69, 1}});
        std::string body = capture_with({2, 32, 5, pair_rule_kind(c.rule)});
        EXPECT_EQ(body.substr(0, c.first_row.size() + 1), c.first_row + runs({0})) << c.rule;
        EXPECT_EQ(body.substr(c.first_row.size() + 1), repeated(G, 191)) << c.rule;
    }
}

TEST(Sampler, ReadsWhereTheSettingsPointAndWrapsInSixteenBits) {
    struct {
        const char* what;
        int16_t scale, x_off, y_off;
        int16_t x, y;
        screen_pixel pixel;
        int16_t expected;
    } cases[] = {
        {"defaults", 1, 32, 5, 0, 0, {5, 32, 2}, 2},
        {"the colour number itself under pair rule 0", 1, 32, 5, 10, 3, {8, 42, 3}, 3},
        {"window partly off the right edge", 1, 200, 0, 119, 0, {0, 319, 1}, 1},
        {"off the right edge reads background", 1, 200, 0, 120, 0, {0, 319, 1}, 0},
        {"rows above the screen read background", 1, 0, -1, 0, 0, {0, 0, 1}, 0},
        {"the product wraps: (5 - 32768) * 2 is 10", 2, -32768, 0, 5, 0, {0, 10, 1}, 1},
        {"the sum wraps: 1 + 32767 is -32768, times 2 is 0", 2, 32767, 0, 1, 0, {0, 0, 1}, 1},
    };
    for (auto& c : cases) {
        draw_screen(4, {c.pixel});
        EXPECT_EQ(sample_pixel({c.scale, c.x_off, c.y_off, one_pixel}, c.x, c.y), c.expected) << c.what;
    }
}

TEST(Capture, EachCaptureReplacesTheLastEvenWhenShorter) {
    auto state = new_state();
    EXPECT_EQ(state->result.outcome, nothing_captured);
    EXPECT_EQ(state->result.end, state->buffer);
    draw_screen(4, {at(0, 0), at(0, 2), at(0, 4), at(50, 7)});
    std::string busy = capture(*state);
    draw_screen(4, {});
    std::string blank = capture(*state);
    ASSERT_LT(blank.size(), busy.size());
    EXPECT_EQ(blank, repeated(G, 192));
    EXPECT_EQ(std::string(state->buffer), blank) << "the text ends at the second capture's NUL";
}

TEST(Capture, APressWhereTheScreenHasNoRasterKeepsTheCaptureBefore) {
    // Text modes, the Tandy modes and a mode past the table; then a graphics mode, which is taken.
    auto state = new_state();
    draw_screen(4, {at(0, 0)});
    ASSERT_EQ(capture_picture(*state), whole_picture);
    const std::string taken = std::string(state->buffer, state->result.end);
    for (int mode : {3, 7, 9, 0x0A, 0x14, 0x7F}) {
        adapter_use_process_memory();
        raw_mode_set(uint8_t(mode));
        EXPECT_EQ(capture_picture(*state), not_kept) << mode;
        EXPECT_EQ(std::string(state->buffer, state->result.end), taken) << mode;
        EXPECT_EQ(state->result.outcome, whole_picture) << mode;
    }
    draw_screen(0x12, {});
    EXPECT_EQ(capture_picture(*state), whole_picture);
    EXPECT_EQ(std::string(state->buffer, state->result.end), repeated(G, 192));
}

TEST(Capture, APictureTooLongForTheBufferIsCutAfterTheLastWholeRow) {
    // Alternating pixels: 257 run characters a row. Rows 0 to 123 fit in capture_body_limit
    // characters.
    struct {
        const char* pattern;
        bool (*set)(int row, int column);
        std::string kept;
    } cases[] = {
        {"every row begins with the colour that ended the row above",
         [](int row, int column) { return (row + column) % 2 == 0; },
         repeated(" " + std::string(256, '!'), 124)},
        {"every row ends in background, so the cut closes the last pair",
         [](int, int column) { return column % 2 == 0; },
         " " + std::string(256, '!') + repeated(std::string(256, '!'), 123) + " "},
    };
    auto state = new_state();
    for (auto& c : cases) {
        adapter_use_process_memory();
        set_video_mode(4);
        for (int row = 0; row < 192; ++row)
            for (int column = 0; column < 256; ++column)
                if (c.set(row, column)) plot_pixel(int16_t(row + 5), int16_t(column + 32), 3);
        std::memset(state->buffer, 0x55, sizeof state->buffer);
        std::string body = capture(*state);
        EXPECT_EQ(body, c.kept) << c.pattern;
        EXPECT_EQ(body.size() % 2, 0u) << "whole pairs";
        EXPECT_LE(body.size(), size_t(capture_body_limit));
        EXPECT_EQ(state->buffer[body.size()], '\0');
        EXPECT_EQ(state->result.outcome, cut_picture);
        EXPECT_EQ(state->result.rows_kept, 124);
    }
    // A later capture that fits is whole again.
    draw_screen(4, {});
    EXPECT_EQ(capture(*state), repeated(G, 192));
    EXPECT_EQ(state->result.outcome, whole_picture);
    EXPECT_EQ(state->result.rows_kept, 192);
}

TEST(Capture, TheTextHoldsEveryWholeRowThatFitsExactly) {
    // A background row is 6 run characters, and one that ends the text takes a foreground run of
    // 0 to close its pair. Ten rows and the NUL fill 61 bytes exactly; one byte less keeps nine.
    struct {
        int room;
        bool cut;
        int rows;
    } cases[] = {
        {61, true, 10},
        {60, true, 9},
        {6 * 192 + 1, false, 192},
        {6 * 192, true, 191},
    };
    draw_screen(4, {});
    for (auto& c : cases) {
        std::vector<char> text(size_t(c.room), '\x55');
        encoded_text encoded = encode_screen(default_sampling, text.data(), text.data() + text.size());
        const std::string room = std::to_string(c.room) + " bytes";
        EXPECT_EQ(encoded.cut, c.cut) << room;
        EXPECT_EQ(encoded.rows_kept, c.rows) << room;
        EXPECT_EQ(std::string(text.data(), encoded.end), repeated(G, c.rows)) << room;
        EXPECT_EQ(*encoded.end, '\0') << room;
    }
}

TEST(Capture, EveryCaptureKeptGoesOnInTheRoomBeyondTheBuffer) {
    // A blank window's text and its NUL take 1,153 bytes: 27 of them fit in the buffer. One with
    // alternating pixels in its top 60 rows takes more than half of it.
    const std::string blank = repeated(G, 192);
    const size_t blank_size = blank.size() + 1;
    auto draw = [](char screen) {
        adapter_use_process_memory();
        set_video_mode(4);
        if (screen == 'B')
            for (int row = 0; row < 60; ++row)
                for (int column = 0; column < 256; column += 2) plot_pixel(int16_t(row + 5), int16_t(column + 32), 3);
    };
    struct {
        const char* what;
        size_t beyond;        // the room beyond the buffer
        std::string screens;  // one capture of each: b blank, B busy
        int in_buffer, count, no_room;
        std::string kept;  // the screens of the texts kept, in order
    } cases[] = {
        {"no room beyond: the buffer alone", 0, std::string(29, 'b'), 27, 27, 2, std::string(27, 'b')},
        {"two more beyond", 2 * blank_size, std::string(30, 'b'), 27, 29, 1, std::string(29, 'b')},
        {"a byte too little beyond", blank_size - 1, std::string(28, 'b'), 27, 27, 1, std::string(27, 'b')},
        // The second busy one does not fit in the room left in the buffer and goes beyond; the
        // blank one after it follows it there, although the buffer has room for it.
        {"the ones after follow it beyond", 20000, "BBbB", 1, 3, 1, "BBb"},
    };
    for (auto& c : cases) {
        auto state = new_state();
        state->kept.most = 999;
        // A byte past the room, which no capture may touch.
        std::vector<char> beyond(c.beyond + 1, 0x55);
        if (c.beyond != 0) state->kept.more = {beyond.data(), beyond.data() + c.beyond};
        std::string texts[2];
        for (char screen : std::string("bB")) {
            draw(screen);
            texts[screen == 'B'] = capture_with(default_sampling);
        }
        ASSERT_GT(texts[1].size(), size_t(capture_buffer_size / 2)) << "a busy text";
        for (char screen : c.screens) {
            draw(screen);
            capture_picture(*state);
        }
        EXPECT_EQ(state->kept.in_buffer, c.in_buffer) << c.what;
        EXPECT_EQ(state->kept.count, c.count) << c.what;
        EXPECT_EQ(state->kept.no_room, c.no_room) << c.what;
        ASSERT_EQ(c.kept.size(), size_t(c.count)) << c.what;
        const char* text = state->buffer;
        for (int index = 0; index < state->kept.count; ++index) {
            if (index == state->kept.in_buffer) text = state->kept.more.start;
            EXPECT_EQ(std::string(text), texts[c.kept[size_t(index)] == 'B']) << c.what << ", text " << index;
            text += std::strlen(text) + 1;
        }
        EXPECT_EQ(beyond[c.beyond], 0x55) << c.what;
    }
}
