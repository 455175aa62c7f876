// The capture routine: samples a 256 x 192 window of the screen through read_pixel and codes it
// as the body of a picture stream in the capture buffer. It runs inside the print-screen
// request, so it allocates nothing, calls no library or system function, and touches only the
// video BIOS and the capture state that it is given.
#pragma once

#include <stdint.h>

#include "sampling/sampling.hpp"
#include "format/encoder.hpp"

constexpr int capture_buffer_size = 32000;
// The longest body that fits: every byte but one for the NUL that ends the text.
constexpr int capture_body_limit = capture_buffer_size - 1;

// What the buffer holds after the last capture that it kept, and what a capture came to.
enum capture_outcome : int16_t {
    nothing_captured = 0,  // no capture has run yet: the buffer holds the empty text
    whole_picture,         // all the rows of the window
    cut_picture,           // only the upper rows: the picture needed more than capture_body_limit
    not_kept,              // every capture is kept, and this one had no room or no number left
};

struct capture_result {
    capture_outcome outcome;
    // How many rows of the picture the buffer holds: all of them for a whole picture, 0 before
    // the first capture. A picture that needs more run characters than fit is cut after the last
    // whole row that fits, so the text is still whole pairs: a complete picture of its upper
    // rows, the rest background.
    int16_t rows_kept;
    // Where the text in the buffer ends: its NUL.
    char* end;
};

// Room for texts beyond the capture buffer, [start, end); both null where there is none.
struct capture_room {
    char* start;
    char* end;
};

// Every capture kept (rlegrab -n), rather than each replacing the one before: the texts lie one
// after another in the buffer, each followed by its NUL, in the order taken. The first is taken
// as a capture that replaces is, cut when it alone needs more room than the buffer has; a later
// one is kept only when it fits whole in the room left, and none after a cut one. Where the
// platform gives room beyond the buffer (capture/hook.hpp), the first later text that does not
// fit whole in the room left in the buffer is coded again there, and every one after it follows
// it there. The result then says what the last kept text came to.
struct kept_captures {
    int16_t most;       // how many are kept at most; 0 when each capture replaces the one before
    int16_t count;      // how many texts are kept
    int16_t no_room;    // captures not kept because they did not fit whole in the room left
    int16_t no_number;  // captures not kept because most of them were kept already
    int16_t in_buffer;  // how many of the texts lie in the buffer; the rest lie in more
    capture_room more;
};

// Everything one capture program has: the settings that the command line chose, written before
// the capture routine is installed and only read afterwards; the body of the last capture that
// ran to its end, followed by a NUL; and what that capture came to. The buffer comes first, so
// that where DOS lays it over the program's start-up, the settings and the result lie past it.
struct capture_state {
    char buffer[capture_buffer_size];
    sampling_settings settings;
    capture_result result;
    kept_captures kept;
};

// Makes the result say that nothing is captured, as before the first capture, with nothing kept
// and each capture to replace the one before until kept.most says otherwise. (On DOS the state
// is not cleared at start: it lies over the start-up.) The buffer is left
// as it is (on DOS it holds the start-up until the hook makes it the empty text): its text is
// what lies before result.end.
void forget_captures(capture_state& state);

// Non-zero when the picture pixel at column x, row y is set: under the pair rule one_pixel the
// colour number itself, otherwise 1 or 0. Screen coordinates wrap in 16 bits, the product
// included, as the settings make them.
int16_t sample_pixel(const sampling_settings& settings, int16_t x, int16_t y);

// The window that the settings choose, coded into [text, text_end) by encode_picture, read on
// the display page.
encoded_text encode_screen(const sampling_settings& settings, char* text, char* text_end, uint8_t page = 0);

// One capture of the window that the state's settings choose into its buffer: in place of the
// one before, or after the texts kept when every capture is kept. What it came to: the result's
// outcome when the capture is in the buffer, not_kept when it is not. A screen without a raster
// (a text mode, or one that bios/video.hpp does not know), or one whose picture the BIOS cannot
// read as the adapter shows it (begin_reading_screen), has no picture to take, and a press
// there must not cost the user the picture taken before it: then the state is left as it was,
// and not_kept. The adapter is as it was found afterwards, as far as the platform can tell.
capture_outcome capture_picture(capture_state& state);
