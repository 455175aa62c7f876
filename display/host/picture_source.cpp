#include "display/picture_source.hpp"

#include <sys/stat.h>

// A regular file or a pipe (a FIFO, or the /dev/fd name of a shell's process substitution): a
// pipe ends when its writer does. Anything else is refused: a directory opens on Linux but
// holds no bytes to read; a character device never holds a picture, and either never ends
// (/dev/zero, /dev/urandom), waits for typing (a terminal, /dev/stdin on one) or holds nothing
// (/dev/null), as DOS's devices do; a disk is not a picture either.
bool is_picture_source(FILE* stream) {
    struct stat status;
    if (fstat(fileno(stream), &status) != 0) return false;
    return S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode);
}
