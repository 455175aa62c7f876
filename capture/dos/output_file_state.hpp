// What the picture file's two halves on DOS share: the start-up chooses the file and checks it
// (start_up_output_file.cpp), the end writes it (after_shell_output_file.cpp), each with the
// same names and the same check of a place.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

namespace output_file_state {

constexpr size_t whole_size = 128;

}  // namespace output_file_state

// The file's whole name, the temporary file's, and what an end of the program must do with the
// temporary file (output_pending.h), for the terminate routine (after_shell_vectors.S), which
// every end of the program leads through once the file is chosen. The temporary file's name may
// be one that DOS makes up in the file's directory: its eight letters and a NUL after the
// backslash.
extern "C" {
extern char output_whole[output_file_state::whole_size];
extern char output_temporary[output_file_state::whole_size + 8];
extern volatile uint8_t output_pending;
}

namespace output_file_state {

inline constexpr auto& whole = output_whole;
inline constexpr auto& temporary = output_temporary;
// The name as given, for the message after the shell: the arguments lie in the start-up, which
// the capture buffer takes over.
extern char given[whole_size];
// The same last part in the folder where RLEGRAB started, for when the named place is gone.
extern char started_in[whole_size];
// The chosen file is a device, written as it stands.
extern bool is_device;

// The last part of a whole name: what follows its last backslash, slash or colon.
char* last_part(char* name);
// The stream of a new temporary file beside target, or null when the file cannot be written
// there. Where the picture may take the place of what target names, that must be a file that
// DOS lets go, or nothing; where it is written instead of the named file (keep), whatever is
// there stays, and the picture then keeps its temporary name.
FILE* begin_writing(const char* target, bool keep);

}  // namespace output_file_state
