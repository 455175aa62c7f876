#include "capture/capture.hpp"

#include "bios/video.hpp"
#include "format/picture_stream.hpp"

int16_t column_scale = 1;
int16_t x_offset = 32;
int16_t y_offset = 5;
int16_t pair_rule = 0;

char capture_buffer[capture_buffer_size];
char* capture_cursor = capture_buffer;
volatile int16_t capture_was_cut = 0;
volatile int16_t capture_rows_kept = 0;

int16_t sample_pixel(int16_t x, int16_t y) {
    // Screen coordinates wrap in 16 bits, the product included, as the settings make them.
    int16_t row = int16_t(y + y_offset);
    int16_t column = int16_t(int16_t(x + x_offset) * column_scale);
    int16_t first = read_pixel(row, column);
    if (pair_rule == 0) return first;
    int16_t second = read_pixel(row, int16_t(column + 1));
    if (pair_rule == 1) return (first != 0 && second != 0) ? 1 : 0;
    return (first != 0 || second != 0) ? 1 : 0;
}

void capture_picture() {
    char* cursor = capture_buffer;
    char* const limit = capture_buffer + capture_body_limit;

    // The end of the last row that fits whole, with the foreground run of 0 that would close its
    // pair when the row ended in background: where the text is cut if a later byte has no room.
    char* whole_end = capture_buffer;
    bool whole_end_open = false;
    int16_t whole_rows = 0;

    int16_t x = 0;
    int16_t y = 0;
    bool foreground = false;
    int16_t length = 0;

    for (;;) {
        bool set = sample_pixel(x, y) != 0;
        if (set != foreground) {
            // The pixel that ends a run is sampled again as the first of the next run.
            if (cursor == limit) goto cut;
            *cursor++ = run_character(length);
            foreground = !foreground;
            length = 0;
            continue;
        }
        ++length;
        ++x;
        // The row end is tested before the longest run, so a run of 94 that ends a row ends
        // it as a row end.
        if (x == picture_columns) {
            if (cursor == limit) goto cut;
            *cursor++ = run_character(length);
            x = 0;
            ++y;
            if (cursor + (foreground ? 0 : 1) <= limit) {
                whole_end = cursor;
                whole_end_open = !foreground;
                whole_rows = y;
            }
            if (y == picture_rows) break;
            foreground = !foreground;
            length = 0;
        } else if (length == longest_written_run) {
            if (cursor == limit) goto cut;
            *cursor++ = run_character(length);
            foreground = !foreground;
            length = 0;
        }
    }
    // A last row that ends in background gets a foreground run of 0 to complete its pair.
    if (!foreground) {
        if (cursor == limit) goto cut;
        *cursor++ = run_character(0);
    }
    *cursor = '\0';
    capture_cursor = cursor;
    capture_was_cut = 0;
    capture_rows_kept = picture_rows;
    return;

cut:
    cursor = whole_end;
    if (whole_end_open) *cursor++ = run_character(0);
    *cursor = '\0';
    capture_cursor = cursor;
    capture_was_cut = 1;
    capture_rows_kept = whole_rows;
}
