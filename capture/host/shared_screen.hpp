// The screen that host rlegrab shares with its nested shell when CGA_SCREEN names none. Without
// it, each program would draw on a model screen of its own and every capture would be blank. It
// is a private temporary file, made under TMPDIR (or /tmp), to which this program's model is
// attached and which the shell finds named in CGA_SCREEN.
#pragma once

#include <stddef.h>

// Makes the screen when CGA_SCREEN is unset or empty; does nothing otherwise. 0 when there is a
// screen to share; otherwise the error code, with the reason in problem as one line that names
// the file: "CGA_SCREEN: PATH: REASON".
int share_screen(char* problem, size_t problem_size);

// Removes the file that share_screen made, if any, and takes CGA_SCREEN out of the environment
// again. The model stays attached to it, so a request that comes before the hook goes still
// sees the last screen.
void stop_sharing_screen();

// Removes the file, if any; safe in a signal handler.
void remove_shared_screen();
