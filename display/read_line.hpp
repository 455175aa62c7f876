// One line of standard input, read a character at a time into a fixed buffer.
#pragma once

#include <stdint.h>

// Reads into buffer until size - 1 characters are in it, a newline has been read (it is kept),
// or input ends, and ends the text with a NUL. Returns buffer, or null when input ended before
// any character; also null, with nothing written, when size leaves no room for the NUL.
char* read_line(char* buffer, int16_t size);
