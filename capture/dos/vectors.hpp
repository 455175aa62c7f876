// The print-screen hook's vectors and DOS's terminate address, for the C++ code: hooked by the
// start-up (start_up_vectors.S), given back after the shell (after_shell_vectors.S).
#pragma once

#include <stdint.h>

// Points vector at the entry stub and, for the print-screen vector, vectors 9, 10h and 2Fh at
// their entries, keeping what they held; leads the terminate address through the terminate
// routine first.
extern "C" void hook_vectors(uint16_t vector);
// The vectors as they were before hook_vectors.
extern "C" void give_vectors_back();
// From now on every end of the program leads through the terminate routine, which gives the
// vectors back and settles the picture's temporary file. Called again once the program has moved
// into upper memory.
extern "C" void lead_ends_through_door();
