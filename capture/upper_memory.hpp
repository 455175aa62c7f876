// Where rlegrab stays while its nested shell runs: as little of the 640 KB below as it can keep,
// where the programs that the user runs in the shell need the room. Declared once here; on DOS
// (capture/dos/upper_memory.cpp) the program moves into an upper memory block where DOS 5 or
// later has one that holds it; the host has none.
#pragma once

#include "capture/capture.hpp"

// Moves the program into an upper memory block that holds it whole, where there is one; it stays
// where it is otherwise. Before the print-screen hook, whose vectors are to point at the program
// where it stays. Given more_room, the block is the largest that upper memory has, up to the
// program's whole 64 KB segment, and more_room is set to what lies beyond the program in it:
// room for the texts of more captures (kept_captures in capture/capture.hpp), none where the
// program stays.
void move_into_upper_memory(capture_room* more_room);
