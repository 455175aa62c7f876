// Picture streams in a message: streams among other words, as in a mail or a chat message that
// they were pasted into, or a file that holds several. The first stream begins where a reader of
// one stream begins, at the first byte stream_start, where find_stream_start takes that byte for
// a stream's start, so that a message of one stream reads as rleshow and rleconv read it; where
// it does not (a stray ESC among the words, far from any stream), at the first opening sequence.
// Each later one begins at the next opening sequence after the stop byte of the one before: that
// passes over its closing sequence, whose ESC "GN" opens nothing, and over the words between.
#pragma once

#include <stdint.h>

#include "format/decoder.hpp"

// The offset of the first opening sequence at or after `from`, or -1 when there is none.
inline long find_opening_sequence(const uint8_t* bytes, long size, long from) {
    for (long at = from < 0 ? 0 : from; at + 2 < size; ++at)
        if (bytes[at] == stream_start && bytes[at + 1] == 'G' && bytes[at + 2] == 'H') return at;
    return -1;
}

struct message_stream {
    long start;     // the offset of its first byte stream_start
    bool opened;    // "GH" follows that byte; otherwise it is read from there all the same
    body_end end;   // why decoding ended: end_of_input when the message ends inside it
    long after;     // where the search for the next stream goes on
};

// Decodes the next stream of the message, from `from` on (0 for the first), through the plot;
// false when there is none.
template <typename Plot>
bool decode_next_stream(const uint8_t* bytes, long size, long from, Plot& plot, message_stream& found) {
    long start = -1;
    if (from == 0) {
        const stream_start_found first = find_stream_start(bytes, size);
        if (first.kind != stream_start_kind::none) start = first.offset;
    }
    if (start < 0) start = find_opening_sequence(bytes, size, from);
    if (start < 0) return false;
    byte_span_source source{bytes + start, bytes + size};
    found.start = start;
    found.opened = find_opening_sequence(bytes, size, start) == start;
    found.end = decode_stream(source, plot);
    found.after = long(source.at - bytes);
    return true;
}
