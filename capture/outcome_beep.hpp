// The beep by which the user hears what a print-screen request came to: one short beep for a
// capture in the buffer, two low ones for a request that left the buffer as it was (the screen
// had no raster, or the capture had no room or no number left). Declared once here; capture/dos
// beeps on the PC speaker, capture/host rings the terminal's bell.
#pragma once

#include "capture/capture.hpp"

// Runs inside the print-screen request, after the capture: it touches nothing but the platform's
// sound (DOS: the timer's channel 2 and port 61h, as they were found; no DOS call) and returns
// once the beep has sounded, within a third of a second. not_kept gives the two low beeps, every
// other outcome the short one.
void beep_outcome(capture_outcome outcome);
