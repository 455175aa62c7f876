#include "convert/standard_input.hpp"

#include <errno.h>
#include <string.h>
#include <unistd.h>

namespace {

struct kept_start {
    char bytes[64];
    long size = 0;      // of the start that was there to keep
    long position = 0;  // of the next byte that the stream gives
    long total = 0;     // the bytes read from standard input so far
    bool too_long = false;
};
kept_start start;

ssize_t read_standard_input(void*, char* buffer, size_t size) {
    if (start.position < start.size) {
        size_t kept = size_t(start.size - start.position);
        if (kept > size) kept = size;
        memcpy(buffer, start.bytes + start.position, kept);
        start.position += long(kept);
        return ssize_t(kept);
    }
    if (start.total >= most_standard_input) {
        // One byte more tells a stream that ends at the limit from one that goes on.
        char more;
        ssize_t got;
        while ((got = read(STDIN_FILENO, &more, 1)) < 0 && errno == EINTR) {
        }
        if (got == 0) return 0;
        start.too_long = got > 0;
        errno = got > 0 ? EFBIG : errno;
        return -1;
    }
    if (long(size) > most_standard_input - start.total) size = size_t(most_standard_input - start.total);
    ssize_t got;
    while ((got = read(STDIN_FILENO, buffer, size)) < 0 && errno == EINTR) {
    }
    if (got > 0) {
        start.total += got;
        start.position += got;
    }
    return got;
}

// Back to a place in the start, while nothing beyond it has been read.
int seek_standard_input(void*, off64_t* offset, int whence) {
    long to = whence == SEEK_SET ? long(*offset) : whence == SEEK_CUR ? start.position + long(*offset) : -1;
    if (to < 0 || to > start.size || start.position > start.size) {
        errno = ESPIPE;
        return -1;
    }
    start.position = to;
    *offset = to;
    return 0;
}

}  // namespace

FILE* open_standard_input() {
    while (start.size < long(sizeof start.bytes)) {
        ssize_t got = read(STDIN_FILENO, start.bytes + start.size, sizeof start.bytes - size_t(start.size));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return nullptr;
        if (got == 0) break;
        start.size += got;
    }
    start.total = start.size;
    cookie_io_functions_t io = {read_standard_input, nullptr, seek_standard_input, nullptr};
    FILE* stream = fopencookie(nullptr, "rb", io);
    // Reads of a block at a time, as from a file.
    if (stream) setvbuf(stream, nullptr, _IOFBF, 65536);
    return stream;
}

bool standard_input_too_long() { return start.too_long; }
