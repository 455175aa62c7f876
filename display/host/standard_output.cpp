#include "display/host/standard_output.hpp"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

// Why a write to standard output failed first; 0 while none has.
int write_failure = 0;

ssize_t write_standard_output(void*, const char* bytes, size_t size) {
    size_t left = size;
    while (left > 0) {
        ssize_t done = write(STDOUT_FILENO, bytes, left);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            if (write_failure == 0) write_failure = done < 0 ? errno : EIO;
            return -1;
        }
        bytes += done;
        left -= size_t(done);
    }
    return ssize_t(size);
}

// After main, and after the view has given the terminal back: what is still buffered goes out,
// and a failure ends the program with status 1.
void say_failure_at_exit() {
    fflush(stdout);
    if (write_failure == 0) return;
    fprintf(stderr, "Unable to write to standard output: %s\n", strerror(write_failure));
    _exit(1);
}

}  // namespace

void watch_standard_output() {
    if (isatty(STDOUT_FILENO)) return;
    cookie_io_functions_t io = {nullptr, write_standard_output, nullptr, nullptr};
    FILE* watched = fopencookie(nullptr, "w", io);
    if (!watched) return;
    stdout = watched;
    atexit(say_failure_at_exit);
}
