// How the user hears what a print-screen request came to: one short beep for a capture taken,
// two low ones for a request that kept the earlier capture (the screen had no raster, or the
// capture could not be kept). Declared once here; capture/dos gives the signals on the PC
// speaker, capture/host with the terminal's bell.
#pragma once

#include <stdint.h>

enum request_outcome : int16_t {
    capture_taken,     // the buffer holds the capture of this request
    capture_not_kept,  // the buffer holds what it held before the request
};

// Runs inside the print-screen request, after the capture: it touches nothing but the platform's
// sound (DOS: the timer's channel 2 and port 61h, as they were found; no DOS call) and returns
// once the signal has sounded, within a third of a second.
void signal_capture(request_outcome outcome);
