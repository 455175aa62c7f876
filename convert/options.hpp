// rleconv's command line: its options, IN and OUT.
#pragma once

#include <stdint.h>

#include <string>

#include "convert/output_naming.hpp"
#include "image_to_picture/image_to_picture.hpp"
#include "sampling/column_options.hpp"

// What --help prints.
extern const char usage[];

struct options {
    bool frame = false;
    bool invert = false;
    bool dither = false;
    dithering dither_kind = dithering::floyd_steinberg;  // by --dither=KIND
    bool square = false;  // a PNG written without the pixel's shape; an image read as screen pixels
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
    dithering two_colours() const { return dither ? dither_kind : dithering::none; }
    std::string in_name() const { return is_standard_stream(in) ? "standard input" : in; }
    std::string out_name() const { return is_standard_stream(out) ? "standard output" : out; }
};

// Fills `o` from the command line; on a mistake returns false with the message in `problem`.
// With --help, sets *help and reads no further.
bool parse_command_line(int argc, char** argv, options& o, std::string& problem, bool* help);

// Whether the options, and OUT's format, go with the conversion that IN's contents choose (a
// picture stream or an image), and with each other; false with the message in `problem`.
bool options_fit_in(const options& o, bool in_is_stream, std::string& problem);
