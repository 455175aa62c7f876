// The capture routine: samples a 256 x 192 window of the screen through read_pixel and codes it
// as the body of a picture stream in the capture buffer. It runs inside the print-screen
// request, so it allocates nothing, calls no library or system function, and touches only the
// video BIOS, the sampling settings and the capture buffer.
#pragma once

#include <stdint.h>

// Sampling settings: written from the command line before the capture routine is installed,
// only read afterwards.
extern int16_t column_scale;  // screen columns per picture column
extern int16_t x_offset;      // added to the picture column before scaling
extern int16_t y_offset;      // added to the picture row
extern int16_t pair_rule;     // 0: one screen pixel; 1: it and its right neighbour both set;
                              // any other value: either of the two set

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

// Non-zero when the picture pixel at column x, row y is set.
int16_t sample_pixel(int16_t x, int16_t y);

// One capture of the window into the capture buffer, replacing the one before.
void capture_picture();
