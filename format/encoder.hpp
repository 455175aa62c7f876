// The run encoder: codes a 256 x 192 picture, pixel by pixel in pixel order, as the body of a
// picture stream. What it codes comes from a sampler, so the same loop serves the capture
// routine, which samples the screen inside the print-screen request, and rleconv, which codes
// pictures of any detail.
//
// A sampler gives, for a picture row y, sampler.row(y), and that answers run(x, most, set): how
// many pixels from picture column x on, up to most of them (at least 1), are set when set is
// true, or clear when it is false. It samples them in order from x, up to and with the first
// that differs. The encoder asks for each row once, and then for the runs of the row from left
// to right.
#pragma once

#include <stdint.h>

#include "format/picture_stream.hpp"

struct encoded_text {
    char* end;          // where the NUL that ends the text is
    bool cut;           // the picture needed more room than there was: only its top rows are in
    int16_t rows_kept;  // how many rows the text holds: all 192 when it was not cut
};

// Codes the picture into [text, text_end), which must hold at least one byte: its run
// characters, then a NUL. A picture that needs more than the room before the last byte is cut
// after the last whole row that fits, so the text is still whole pairs: a complete picture of
// its upper rows, the rest background.
//
// Each pixel is sampled once, and the pixel that ends a run by its colour once more, as the
// first pixel of the next run: no value is remembered.
template <typename Sampler>
encoded_text encode_picture(const Sampler& sampler, char* text, char* text_end) {
    char* cursor = text;
    char* const limit = text_end - 1;

    // The end of the last row that fits whole, with the foreground run of 0 that would close its
    // pair when the row ended in background: where the text is cut if a later byte has no room.
    char* whole_end = text;
    bool whole_end_open = false;
    int16_t whole_rows = 0;

    bool foreground = false;  // the colour of the current run
    for (int16_t y = 0;;) {
        const auto pixels = sampler.row(y);
        int16_t x = 0;
        do {
            // A run ends at the end of the row, after the longest run that is written, or at a
            // pixel of the other colour. The row end is tested first, so a run of 94 that ends a
            // row ends it as a row end. The run after it has the other colour, in the next row
            // too.
            int16_t most = int16_t(picture_columns - x);
            if (most > longest_written_run) most = longest_written_run;
            int16_t length = pixels.run(x, most, foreground);
            if (cursor == limit) goto cut;
            *cursor++ = run_character(length);
            x = int16_t(x + length);
            foreground = !foreground;
        } while (x != picture_columns);
        ++y;
        // A row that ended in background needs the foreground run of 0 to close its pair.
        if (cursor + (foreground ? 1 : 0) <= limit) {
            whole_end = cursor;
            whole_end_open = foreground;
            whole_rows = y;
        }
        if (y == picture_rows) break;
    }
    // A last row that ends in background gets a foreground run of 0 to complete its pair.
    if (foreground) {
        if (cursor == limit) goto cut;
        *cursor++ = run_character(0);
    }
    *cursor = '\0';
    return {cursor, false, picture_rows};

cut:
    cursor = whole_end;
    if (whole_end_open) *cursor++ = run_character(0);
    *cursor = '\0';
    return {cursor, true, whole_rows};
}
