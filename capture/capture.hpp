// The capture routine: samples a 256 x 192 window of the screen through read_pixel and codes it
// as the body of a picture stream in the capture buffer. It runs inside the print-screen
// request, so it allocates nothing, calls no library or system function, and touches only the
// video BIOS, the sampling settings and the capture buffer.
#pragma once

#include <stdint.h>

#include "capture/encoder.hpp"

// How a picture pixel is taken from the screen pixel at its screen column and the one to the
// right of it. The setting holds any 16-bit value: 0 and 1 name the first two rules, and every
// other value the last.
enum pair_rule_kind : int16_t {
    one_pixel = 0,     // the screen pixel alone, its colour number the sample
    both_pixels = 1,   // set when both are set
    either_pixel = 2,  // set when either is set
};

// Sampling settings: written from the command line before the capture routine is installed,
// only read afterwards.
extern int16_t column_scale;  // screen columns per picture column
extern int16_t x_offset;      // added to the picture column before scaling
extern int16_t y_offset;      // added to the picture row
extern pair_rule_kind pair_rule;

// The four settings as one value, for a sampler of other settings than the program's.
struct sampling_settings {
    int16_t column_scale = 1;
    int16_t x_offset = 32;
    int16_t y_offset = 5;
    pair_rule_kind pair_rule = one_pixel;
};

constexpr int capture_buffer_size = 32000;
// The longest body that fits: every byte but one for the NUL that ends the text.
constexpr int capture_body_limit = capture_buffer_size - 1;

// The body of the last capture that ran to its end, followed by a NUL; empty before the first.
extern char capture_buffer[capture_buffer_size];
// Where the last capture stored its NUL.
extern char* capture_cursor;

// A picture that needs more than capture_body_limit run characters is cut after the last whole
// row that fits, so the text is still whole pairs: a complete picture of its upper rows, the
// rest background. These say whether the last capture was cut and how many rows it kept
// (all 192 when it was not cut).
extern volatile int16_t capture_was_cut;
extern volatile int16_t capture_rows_kept;

// Non-zero when the picture pixel at column x, row y is set: under the pair rule one_pixel the
// colour number itself, otherwise 1 or 0. Screen coordinates wrap in 16 bits, the product
// included, as the settings make them.
int16_t sample_pixel(const sampling_settings& settings, int16_t x, int16_t y);
// The same with the program's own settings.
int16_t sample_pixel(int16_t x, int16_t y);

// The window that the settings choose, coded into [text, text_end) by encode_picture.
encoded_text encode_screen(const sampling_settings& settings, char* text, char* text_end);

// One capture of the window into the capture buffer, replacing the one before.
void capture_picture();
