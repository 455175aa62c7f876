// Picture stream bytes for tests, written so that a table reads well: bytes in hex, run
// characters by their lengths, a piece repeated.
#pragma once

#include <initializer_list>
#include <string>

#include "format/picture_stream.hpp"

// Bytes written as hex in a readable table, spaces ignored: "7E 20 63".
inline std::string hex_bytes(const char* text) {
    std::string bytes;
    int value = -1;
    for (const char* c = text; *c; ++c) {
        int digit = (*c >= '0' && *c <= '9') ? *c - '0' : (*c >= 'A' && *c <= 'F') ? *c - 'A' + 10 : -1;
        if (digit < 0) continue;
        if (value < 0) {
            value = digit;
        } else {
            bytes.push_back(char(value * 16 + digit));
            value = -1;
        }
    }
    return bytes;
}

// The run characters of the lengths: 0 to 94 as a writer writes them, and 95, 0x7F, which only a
// hand-made body holds.
inline std::string runs(std::initializer_list<int> lengths) {
    std::string out;
    for (int length : lengths) out.push_back(run_character(int16_t(length)));
    return out;
}

inline std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// A whole picture stream around the body.
inline std::string stream_of(const std::string& body) { return opening_sequence + body + closing_sequence; }
