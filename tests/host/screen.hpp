// Helpers that put known pixels on the model screen.
#pragma once

#include <gtest/gtest.h>
#include <stdint.h>

#include <initializer_list>
#include <vector>

#include "bios/host/adapter_model.hpp"
#include "bios/video.hpp"

struct screen_pixel {
    int row, column, colour;
};

// Function 00h with the whole of AL, bit 7 (keep the screen) included, which set_video_mode
// never passes on.
inline void raw_mode_set(uint8_t al) {
    registers regs = {};
    regs.h.ah = 0x00;
    regs.h.al = al;
    int86(video_interrupt, &regs);
}

// A fresh in-process screen in the given graphics mode, with the given pixels set.
inline void draw_screen(int mode, std::initializer_list<screen_pixel> pixels) {
    adapter_use_process_memory();
    raw_mode_set(uint8_t(mode));
    for (const screen_pixel& p : pixels) plot_pixel(int16_t(p.row), int16_t(p.column), int16_t(p.colour));
}

// The colour of every pixel of the 320 x 200 screen of modes 4 and 5.
typedef std::vector<std::vector<uint8_t>> screen_image;

constexpr int adapter_rows = 200;

inline screen_image blank_image() { return screen_image(adapter_rows, std::vector<uint8_t>(320, 0)); }

// The image is exactly the one expected.
inline ::testing::AssertionResult image_is(const screen_image& got, const screen_image& expected) {
    int wrong = 0, first_row = 0, first_column = 0;
    for (int row = 0; row < adapter_rows; ++row)
        for (int column = 0; column < 320; ++column)
            if (got[row][column] != expected[row][column] && wrong++ == 0) first_row = row, first_column = column;
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << wrong << " pixels differ, the first at row " << first_row << ", column " << first_column
           << ": colour " << int(got[first_row][first_column]) << " instead of "
           << int(expected[first_row][first_column]);
}

// The model screen, in mode 4 or 5, shows exactly the image.
inline ::testing::AssertionResult screen_shows(const screen_image& expected) {
    screen_image shown = blank_image();
    for (int row = 0; row < adapter_rows; ++row)
        for (int column = 0; column < 320; ++column)
            shown[row][column] = adapter_pixel(adapter_screen(), uint16_t(row), uint16_t(column));
    return image_is(shown, expected);
}
