// rlegrab once its nested shell has ended (picture_files.cpp): the captures written to the
// picture files, with the words that say how it went.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include "capture/capture.hpp"

// The program's one capture state (rlegrab.cpp).
extern capture_state rlegrab_capture;

// The messages are fixed texts and two numbers: fputs does, and the program needs no printf.
inline void say(const char* text) { fputs(text, stdout); }

// rlegrab's exit status at its end, given what run_nested_shell returned, once the print-screen
// hook is gone, so that no request reaches the buffer while it is written: the shell that did
// not start said, and nothing written; with -n (numbered) every kept capture written to its
// numbered file from first_number on; otherwise the last capture written to the named file.
int write_picture_files(int16_t shell, bool numbered, int16_t first_number);
