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

// The pixels of a row from column up to end (at least one), as the BIOS takes them, when they
// are drawn; the column moves on to end.
template <bool drawn>
void plot_pixels(int16_t row, int16_t& column, int16_t end) {
    if (!drawn) {
        column = end;
        return;
    }
    do plot_pixel_on_raster(row, column, plot_colour);
    while (++column != end);
}

// The pairs of the body, up to a stop byte, the end of input or a row below the screen. Whether
// the pixels are drawn is part of the type, so that the loop that draws them holds no test of
// it.
template <bool drawn>
void decode_pairs(FILE* file) {
    // The position of the next pixel: its row and its column apart, as the BIOS takes them. A
    // run moves the column on by its length, past the end of a row into the next one.
    int16_t row = 0;
    int16_t column = 0;
    for (;;) {
        int16_t background = run_length_read(getc(file));
        if (is_stop(background)) return;
        int16_t foreground = run_length_read(getc(file));
        if (is_stop(foreground)) return;

        // No run is as long as a row: the column passes the end of at most one.
        column = int16_t(column + background);
        if (column >= picture_columns) {
            column = int16_t(column - picture_columns);
            if (++row == rows_on_screen) return;
        }
        if (foreground == 0) continue;
        int16_t end = int16_t(column + foreground);
        if (end >= picture_columns) {
            // A foreground run that reaches the end of the row goes on at the start of the next.
            plot_pixels<drawn>(row, column, picture_columns);
            column = 0;
            end = int16_t(end - picture_columns);
            if (++row == rows_on_screen) return;
            if (end == 0) continue;
        }
        plot_pixels<drawn>(row, column, end);
    }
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
    if (raster_now().columns >= picture_columns)
        decode_pairs<true>(file);
    else
        decode_pairs<false>(file);
}
