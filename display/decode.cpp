#include "display/decode.hpp"

#include "bios/video.hpp"
#include "format/picture_stream.hpp"

namespace {

constexpr int16_t plot_colour = 3;
// Below this row nothing is on the screen, so decoding has nothing left to draw; stopping here
// also keeps the row counter far from the end of its 16 bits.
constexpr int16_t rows_on_screen = 200;

}  // namespace

void decode_picture(FILE* file) {
    int byte;
    do {
        byte = fgetc(file);
        if (byte == EOF) return;
    } while (byte != stream_start);
    // The two bytes after the start are skipped unread: a writer puts "GH" there.
    for (int skipped = 0; skipped < 2; ++skipped)
        if (fgetc(file) == EOF) return;

    int16_t column = 0;
    int16_t row = 0;
    for (;;) {
        int first = fgetc(file);
        if (first == EOF) return;
        int16_t background = run_length(uint8_t(first));
        if (is_stop(background)) return;
        int second = fgetc(file);
        if (second == EOF) return;
        int16_t remaining = run_length(uint8_t(second));
        if (is_stop(remaining)) return;

        // A column of at most 255 plus a run of at most 95 stays below 512: one wrap at most.
        column = int16_t(column + background);
        if (column >= picture_columns) {
            column = int16_t(column - picture_columns);
            ++row;
        }
        while (remaining != 0) {
            int16_t carry = 0;
            if (column + remaining >= picture_columns) {
                carry = int16_t(column + remaining - picture_columns);
                remaining = int16_t(picture_columns - column);
            }
            if (row >= rows_on_screen) return;
            for (int16_t c = column; c < column + remaining; ++c) plot_pixel(row, c, plot_colour);
            column = int16_t(column + remaining);
            if (column == picture_columns) {
                column = 0;
                ++row;
            }
            remaining = carry;
        }
        if (row >= rows_on_screen) return;
    }
}
