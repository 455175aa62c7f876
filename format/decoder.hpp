// The stream decoder: finds the body of a picture stream in the bytes that a source gives, and
// hands its foreground runs to a plot in pixel order. The same loop serves rleshow, which reads
// a file and draws through the video BIOS, and rleconv and the tests, which read bytes in memory
// and set pixels of a bitmap.
//
// A source answers next(): the next byte, 0 to 255, or a negative value at the end of input
// (getc's EOF is one). A plot answers run(row, column, end): the foreground pixels of the row
// from column up to end, at least one, all within the picture's columns.
#pragma once

#include <stdint.h>

#include "format/picture_stream.hpp"

// A reader draws the pixels of a body down to this row: the 200 rows of the screen, 8 more than
// a picture has. Below it nothing is on the screen, so decoding has nothing left to draw; stopping
// there also keeps the row counter far from the end of its 16 bits.
constexpr int16_t decoded_rows = 200;

// Why decoding ended.
enum class body_end : int8_t {
    no_body,       // the input ended before the stream start and the two bytes after it
    stop_byte,     // the stop byte that ends the body
    end_of_input,  // the input ended, as a stop byte would end the body
    below_screen,  // the next pixel lies below decoded_rows
};

// Reads up to the first byte whose whole value is stream_start, and the two bytes after it,
// unread: a writer puts "GH" there. False when the input ends first.
template <typename Source>
bool find_body(Source& source) {
    int16_t byte;
    do {
        byte = int16_t(source.next());
        if (byte < 0) return false;
    } while (byte != stream_start);
    for (int skipped = 0; skipped < 2; ++skipped)
        if (source.next() < 0) return false;
    return true;
}

// The two bytes of the next pair, the second never read after a stop byte in the first place
// (it is then the first again). A source that holds its bytes in memory may answer
// pair_at_hand(): whether both lie there, and then take() gives them with no test each.
template <typename Source>
void next_pair(Source& source, int16_t& first, int16_t& second) {
    if constexpr (requires { source.pair_at_hand(); }) {
        if (source.pair_at_hand()) {
            first = source.take();
            second = source.take();
            return;
        }
    }
    first = int16_t(source.next());
    second = is_stop(run_length(first)) ? first : int16_t(source.next());
}

// The pairs of the body after find_body, up to the stop byte and nothing after it, the end of
// input or a row below the screen. The pixels follow pixel order, across row ends too.
template <typename Source, typename Plot>
body_end decode_body(Source& source, Plot& plot) {
    // The position of the next pixel: its row and its column apart, as the BIOS takes them. A
    // run moves the column on by its length, past the end of a row into the next one.
    int16_t row = 0;
    int16_t column = 0;
    for (;;) {
        int16_t first, second;
        next_pair(source, first, second);
        int16_t background = run_length(first);
        if (is_stop(background)) return first < 0 ? body_end::end_of_input : body_end::stop_byte;
        int16_t foreground = run_length(second);
        if (is_stop(foreground)) return second < 0 ? body_end::end_of_input : body_end::stop_byte;

        // No run is as long as a row: the column passes the end of at most one.
        column = int16_t(column + background);
        if (column >= picture_columns) {
            column = int16_t(column - picture_columns);
            if (++row == decoded_rows) return body_end::below_screen;
        }
        if (foreground == 0) continue;
        int16_t end = int16_t(column + foreground);
        if (end >= picture_columns) {
            // A foreground run that reaches the end of the row goes on at the start of the next.
            plot.run(row, column, picture_columns);
            column = 0;
            end = int16_t(end - picture_columns);
            if (++row == decoded_rows) return body_end::below_screen;
            if (end == 0) continue;
        }
        plot.run(row, column, end);
        column = end;
    }
}

// find_body, then decode_body.
template <typename Source, typename Plot>
body_end decode_stream(Source& source, Plot& plot) {
    if (!find_body(source)) return body_end::no_body;
    return decode_body(source, plot);
}

// Bytes in memory as a source.
struct byte_span_source {
    const uint8_t* at;
    const uint8_t* end;

    int16_t next() { return at == end ? int16_t(-1) : int16_t(*at++); }
};

// Bytes in memory as a plot: one a pixel, `columns` of them a row, row by row from the top; a
// foreground pixel is set to 1, and nothing else is written.
struct byte_plot {
    uint8_t* pixels;
    int columns;

    void run(int16_t row, int16_t column, int16_t end) {
        uint8_t* line = pixels + long(row) * columns;
        for (; column != end; ++column) line[column] = 1;
    }
};

// Where a stream begins, as the decoder finds it: at the first byte stream_start. The bytes are
// taken for a picture stream when that byte opens one ("GH" follows it), or when the
// longest_stream_length bytes from it hold an opening sequence elsewhere or a closing sequence
// after it: a stream with other bytes in place of "GH", or with stray bytes ahead of it. Anything
// else, most binary files among them, holds no picture; so no more than those bytes need be read
// to tell.
enum class stream_start_kind { none, opening, other };

struct stream_start_found {
    stream_start_kind kind;
    long offset;  // of the first byte stream_start; -1 when there is none
};

inline stream_start_found find_stream_start(const uint8_t* bytes, long size) {
    const uint8_t opening[] = {stream_start, 'G', 'H'};
    const uint8_t closing[] = {'\n', stream_start, 'G', 'N'};
    auto holds = [&](long at, const uint8_t* sequence, long length) {
        if (at < 0 || at + length > size) return false;
        for (long i = 0; i < length; ++i)
            if (bytes[at + i] != sequence[i]) return false;
        return true;
    };
    long first = -1;
    for (long at = 0; at < size && first < 0; ++at)
        if (bytes[at] == stream_start) first = at;
    if (first < 0) return {stream_start_kind::none, -1};
    if (size - first > longest_stream_length) size = first + longest_stream_length;
    if (holds(first, opening, 3)) return {stream_start_kind::opening, first};
    for (long at = first; at < size; ++at)
        if (holds(at, opening, 3) || (at > first && holds(at - 1, closing, 4)))
            return {stream_start_kind::other, first};
    return {stream_start_kind::none, first};
}
