// Helpers that put known pixels on the model screen.
#pragma once

#include <initializer_list>
#include <string>

#include "bios/host/cga_model.hpp"
#include "bios/video.hpp"

struct screen_pixel {
    int row, column, colour;
};

// A fresh in-process screen in the given graphics mode, with the given pixels set.
inline void draw_screen(int mode, std::initializer_list<screen_pixel> pixels) {
    cga_use_process_memory();
    set_video_mode(int16_t(mode));
    for (const screen_pixel& p : pixels) plot_pixel(int16_t(p.row), int16_t(p.column), int16_t(p.colour));
}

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

inline std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}
