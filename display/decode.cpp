#include "display/decode.hpp"

#include "bios/video.hpp"
#include "format/picture_stream.hpp"

namespace {

constexpr int16_t plot_colour = 3;
// Below this row nothing is on the screen, so decoding has nothing left to draw; stopping here
// also keeps the row counter far from the end of its 16 bits.
constexpr int16_t rows_on_screen = 200;

// The length of the run character that a read gave, or a negative value for a stop byte and
// for the end of input: EOF keeps its high bits through the mask.
int16_t run_length_read(int byte) { return int16_t((int16_t(byte) & ~int16_t(0x80)) - run_bias); }
static_assert(EOF == -1, "the end of input reads as a stop byte");

// Plots count pixels (at least one) from position at on, all in at's row. A position is the row
// times 256 plus the column: the row in its high byte, the column in its low byte.
void plot_pixels(uint16_t at, uint16_t count) {
    const int16_t row = int16_t(at >> 8);
    int16_t column = int16_t(at & 0xFF);
    const int16_t end = int16_t(column + count);
    do plot_pixel_on_raster(row, column, plot_colour);
    while (++column != end);
}

}  // namespace

// Everything that a pixel costs is inline here: the read of a byte from the file's buffer and
// the write of a pixel.
[[gnu::flatten]] void decode_picture(FILE* file) {
    int byte;
    do {
        byte = getc(file);
        if (byte == EOF) return;
    } while (byte != stream_start);
    // The two bytes after the start are skipped unread: a writer puts "GH" there.
    for (int skipped = 0; skipped < 2; ++skipped)
        if (getc(file) == EOF) return;

    // Every pixel that a picture has lies on the raster of a graphics mode, which is 320 or 640
    // columns wide, and off the screen of a mode without one: then the stream is read all the
    // same, and nothing is drawn. The mode is the one set now.
    const bool drawn = raster_columns_now() >= picture_columns;
    // The position of the next pixel, row and column in one (as plot_pixels takes it), so that
    // a run moves it on by its length, across the end of a row too.
    uint16_t at = 0;
    constexpr uint16_t below_screen = uint16_t(rows_on_screen) << 8;
    for (;;) {
        int16_t background = run_length_read(getc(file));
        if (is_stop(background)) return;
        int16_t foreground = run_length_read(getc(file));
        if (is_stop(foreground)) return;

        at = uint16_t(at + background);
        if (at >= below_screen) return;
        if (foreground != 0) {
            uint16_t end = uint16_t(at + foreground);
            // A foreground run that reaches the end of the row goes on at the start of the next.
            uint16_t row_end = uint16_t((at | 0xFF) + 1);
            if (end > row_end) {
                if (drawn) plot_pixels(at, uint16_t(row_end - at));
                at = row_end;
                if (at >= below_screen) return;
            }
            if (drawn) plot_pixels(at, uint16_t(end - at));
            at = end;
            if (at >= below_screen) return;
        }
    }
}
