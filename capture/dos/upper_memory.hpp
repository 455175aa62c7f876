// RLEGRAB in an upper memory block (capture/upper_memory.hpp): while the nested shell runs, the
// program keeps as little as it can of the 640 KB below, where the programs that the user runs
// need the room.
//
// Where DOS 5 or later has an upper memory block free that holds the whole program (its code,
// its data with the capture buffer, its stacks), the program copies itself there and goes on
// there, every offset as it was: the capture routine, the entry stub and the file's writing run
// unchanged, in a segment of their own. The block where DOS loaded it keeps only the program
// segment prefix, which DOS goes on keeping for the program (its file handles, its parent, its
// terminate address). Where there is none, the program stays where it is.
#pragma once

#include <stdint.h>

#include "capture/upper_memory.hpp"

// The segment of the program segment prefix that DOS keeps for the program: where it started.
extern "C" uint16_t prefix_segment;

// The upper memory block that the program lives in, or 0. Every end of the program gives it back
// to DOS (the terminate routine, after_shell_vectors.S).
extern "C" uint16_t upper_block;
