// Where the vectors that the print-screen hook takes lie in the vector table at 0000:0000, four
// bytes each: for the start-up that hooks them (start_up_vectors.S) and the end that gives them
// back (after_shell_vectors.S). Only #define lines, so that the assembler takes it.
#pragma once

#include "runtime/dos/pc.h"

#define PRINT_SCREEN_SLOT (PRINT_SCREEN_VECTOR * 4)
#define KEYBOARD_SLOT (KEYBOARD_VECTOR * 4)
#define VIDEO_SLOT (VIDEO_VECTOR * 4)
#define MULTIPLEX_SLOT (MULTIPLEX_VECTOR * 4)
#define TERMINATE_SLOT (TERMINATE_VECTOR * 4)
