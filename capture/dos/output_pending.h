// What an end of RLEGRAB must do with the picture's temporary file, as the picture file's code
// keeps it in output_pending (output_file_state.hpp) and the terminate routine
// (after_shell_vectors.S) carries it out. Only #define lines, so that the assembler takes it too.
#pragma once

#define OUTPUT_SETTLED 0  // no temporary file
#define OUTPUT_DISCARD 1  // output_temporary is not whole: it goes
#define OUTPUT_REPLACE 2  // it is whole and replaces output_whole: the old file goes, it takes the name
#define OUTPUT_RENAME 3   // it is whole and takes the name output_whole, where no file is
