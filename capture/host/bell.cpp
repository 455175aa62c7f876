// The signals of a print-screen request on the host: the terminal's bell, once for a capture
// taken, twice for a request that kept the earlier capture, a quarter of a second apart so that
// a terminal that lets one bell through in such a time rings both. Only when standard output is
// a terminal, as it is when the program starts; the bell changes nothing on the screen. It runs
// in the signal handler: write and nanosleep alone, errno kept.
#include <errno.h>
#include <time.h>
#include <unistd.h>

#include "capture/outcome_beep.hpp"

namespace {

const bool rings = isatty(STDOUT_FILENO) != 0;

void ring() {
    ssize_t ignored = write(STDOUT_FILENO, "\a", 1);
    (void)ignored;
}

}  // namespace

void beep_outcome(capture_outcome outcome) {
    if (!rings) return;
    int saved_errno = errno;
    ring();
    if (outcome == not_kept) {
        const timespec apart = {0, 250 * 1000 * 1000};
        nanosleep(&apart, nullptr);
        ring();
    }
    errno = saved_errno;
}
