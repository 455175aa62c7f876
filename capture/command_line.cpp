#include "capture/command_line.hpp"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "capture/capture.hpp"

namespace {

const char* argument(int argc, char** argv, int index) { return index < argc ? argv[index] : ""; }

// A value keeps the low 16 bits of the decimal number, read as signed: 65535 is -1.
int16_t value_of(const char* text) { return int16_t(uint16_t(atoi(text))); }

}  // namespace

const char* read_command_line(int argc, char** argv) {
    // Each test looks at the argument that the tests before it left current; an option out of
    // order or given twice is therefore taken as the file name.
    int current = 1;
    if (strcmp(argument(argc, argv, current), "-h") == 0) {
        column_scale = 2;
        current += 1;
    }
    if (strcmp(argument(argc, argv, current), "-hw") == 0) {
        column_scale = 2;
        pair_rule = both_pixels;
        current += 1;
    }
    if (strcmp(argument(argc, argv, current), "-hb") == 0) {
        column_scale = 2;
        pair_rule = either_pixel;
        current += 1;
    }
    if (strcmp(argument(argc, argv, current), "-x") == 0) {
        x_offset = value_of(argument(argc, argv, current + 1));
        current += 2;
    }
    if (strcmp(argument(argc, argv, current), "-y") == 0) {
        y_offset = value_of(argument(argc, argv, current + 1));
        current += 2;
    }
    return argument(argc, argv, current);
}
