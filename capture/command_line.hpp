// The capture program's command line: the options, in their fixed order and each at most once,
// then the output file name.
//
//   -h        column_scale 2
//   -hw       column_scale 2, pair_rule 1
//   -hb       column_scale 2, pair_rule 2
//   -x VALUE  x_offset
//   -y VALUE  y_offset
#pragma once

// Sets the sampling settings from the arguments after the program name and returns the output
// file name. An argument past the end of the command line reads as the empty string, so a
// missing value gives 0 and a missing file name is "".
const char* read_command_line(int argc, char** argv);
