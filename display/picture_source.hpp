// What rleshow may read a picture from. Each platform answers it in its own way (display/dos,
// display/host).
#pragma once

#include <stdio.h>

// Whether the open stream reads a file, or on Linux also a pipe: something that holds bytes and
// comes to an end. A device does neither (NUL gives zeros without end, CON waits for typing;
// /dev/zero and a terminal on Linux), and a directory holds no picture, so rleshow refuses them
// as it refuses a name that does not open.
bool is_picture_source(FILE* stream);
