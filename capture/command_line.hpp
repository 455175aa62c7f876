// The capture program's command line: the options, in their fixed order and each at most once,
// then the output file name.
//
//   -n            every capture kept, each written to a numbered file of its own
//   -h, -hw, -hb  column_scale 2 and a pair rule (sampling/column_options.hpp)
//   -x VALUE      x_offset
//   -y VALUE      y_offset
//
// Whatever is not given keeps its value in default_sampling.
#pragma once

#include <stdint.h>

#include "sampling/column_options.hpp"

// The usage line: what --help, -? or /? as the only argument prints, and what follows "Bad file
// name!" when no file name was given, both before the nested shell (start-up data).
extern const char usage_line[];

// True when the only argument asks for the usage line. Anywhere else these words are file names,
// as every argument is that the options before it leave current.
bool asks_for_usage(int argc, char** argv);

// Sets settings to those that the arguments after the program name give, and numbered to whether
// -n was given, and returns the output file name. An argument past the end of the command line
// reads as the empty string, so a missing value gives 0 and a missing file name is "". (The
// settings come out through the caller's own, not as a returned value: in RLEGRAB.COM the copy
// would cost 68 bytes.)
const char* read_command_line(int argc, char** argv, sampling_settings& settings, bool& numbered);
