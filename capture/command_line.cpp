#include "capture/command_line.hpp"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "capture/capture.hpp"
#include "runtime/lifetime.hpp"

START_UP_CONST const char usage_line[] = "usage: rlegrab [-n] [-h] [-hw] [-hb] [-x N] [-y N] <file>\n";

namespace {

const char* argument(int argc, char** argv, int index) { return index < argc ? argv[index] : ""; }

// A value keeps the low 16 bits of the decimal number, read as signed: 65535 is -1. The one
// caller of atoi, so that it comes along into the start-up.
START_UP_CODE int16_t value_of(const char* text) { return int16_t(uint16_t(atoi(text))); }

}  // namespace

// rlegrab reads its command line before its nested shell: start-up code, and the names that it
// looks for start-up data, as string literals would not be.
START_UP_CODE bool asks_for_usage(int argc, char** argv) {
    START_UP_CONST static const char questions[][7] = {"--help", "-?", "/?"};
    if (argc != 2) return false;
    for (const char* question : questions)
        if (strcmp(argv[1], question) == 0) return true;
    return false;
}

START_UP_CODE const char* read_command_line(int argc, char** argv, sampling_settings& settings, bool& numbered) {
    START_UP_CONST static const char numbered_option[] = "-n", x_option[] = "-x", y_option[] = "-y";
    settings = default_sampling;
    // Each test looks at the argument that the tests before it left current; an option out of
    // order or given twice is therefore taken as the file name.
    int current = 1;
    numbered = strcmp(argument(argc, argv, current), numbered_option) == 0;
    if (numbered) current += 1;
    for (const column_option& option : column_options)
        if (strcmp(argument(argc, argv, current), option.name) == 0) {
            use_column_option(settings, option);
            current += 1;
        }
    if (strcmp(argument(argc, argv, current), x_option) == 0) {
        settings.x_offset = value_of(argument(argc, argv, current + 1));
        current += 2;
    }
    if (strcmp(argument(argc, argv, current), y_option) == 0) {
        settings.y_offset = value_of(argument(argc, argv, current + 1));
        current += 2;
    }
    return argument(argc, argv, current);
}
