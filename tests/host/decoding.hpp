// The stream decoder over a byte string in memory, with every pixel that it plots recorded: the
// host tests and the fuzzing of the decoder (fuzz/) watch what it writes, which a screen could
// hide (a write off the picture, or one out of order).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "format/decoder.hpp"
#include "format/picture_stream.hpp"

struct plotted_pixel {
    int row, column;
};

struct decoding {
    long read;    // how many of the bytes the decoder read
    body_end end;
    std::vector<plotted_pixel> plots;
};

// The plot that records.
struct recording_plot {
    std::vector<plotted_pixel>& plots;

    void run(int16_t row, int16_t column, int16_t end) {
        for (; column != end; ++column) plots.push_back({row, column});
    }
};

inline decoding decode_recording(const std::string& bytes) {
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    byte_span_source source{data, data + bytes.size()};
    decoding result{0, body_end::no_body, {}};
    recording_plot plot{result.plots};
    result.end = decode_stream(source, plot);
    result.read = long(source.at - data);
    return result;
}

// What the decoder promises of its writes: each inside the picture's 256 columns and the
// screen's decoded_rows rows, and each at a pixel after the one before. Empty when the writes
// keep that; otherwise the first that breaks it, described.
inline std::string first_plot_out_of_place(const std::vector<plotted_pixel>& plots) {
    int previous = -1;
    for (const plotted_pixel& p : plots) {
        if (p.row < 0 || p.row >= decoded_rows || p.column < 0 || p.column >= picture_columns ||
            p.row * picture_columns + p.column <= previous)
            return "plot at row " + std::to_string(p.row) + ", column " + std::to_string(p.column) +
                   " after pixel " + std::to_string(previous);
        previous = p.row * picture_columns + p.column;
    }
    return "";
}
