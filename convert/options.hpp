// rleconv's command line: its options, IN and OUT.
#pragma once

#include <stdint.h>

#include <string>

#include "capture/command_line.hpp"
#include "convert/fit_and_dither.hpp"
#include "convert/output_naming.hpp"

// What --help prints.
extern const char usage[];

struct options {
    bool frame = false;
    bool invert = false;
    bool dither = false;
    dithering dither_kind = dithering::floyd_steinberg;  // by --dither=KIND
    bool square = false;                                 // a PNG without the pixel's shape
    int threshold = -1;                                  // not given
    const column_option* scaling = nullptr;              // -h, -hw or -hb
    bool x_given = false, y_given = false;
    int16_t x = 0, y = 0;
    const char* to = nullptr;  // --to's format
    const char* in = nullptr;
    const char* out = nullptr;
    // From --to, or else from OUT's name.
    out_kind out_format = out_kind::stream;

    bool sampling() const { return scaling || x_given || y_given; }
    std::string in_name() const { return is_standard_stream(in) ? "standard input" : in; }
    std::string out_name() const { return is_standard_stream(out) ? "standard output" : out; }
};

// Fills `o` from the command line; on a mistake returns false with the message in `problem`.
// With --help, sets *help and reads no further.
bool parse_command_line(int argc, char** argv, options& o, std::string& problem, bool* help);
