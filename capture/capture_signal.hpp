// How the user hears what a print-screen request came to: one short beep for a capture in the
// buffer, two low ones for a request that left the buffer as it was (the screen had no raster,
// or the capture had no room or no number left). Declared once here; capture/dos gives the
// signals on the PC speaker, capture/host with the terminal's bell.
#pragma once

#include "capture/capture.hpp"

// Runs inside the print-screen request, after the capture: it touches nothing but the platform's
// sound (DOS: the timer's channel 2 and port 61h, as they were found; no DOS call) and returns
// once the signal has sounded, within a third of a second. not_kept gives the second signal,
// every other outcome the first.
void signal_capture(capture_outcome outcome);
