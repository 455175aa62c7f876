// Ctrl-C and Ctrl-Break on DOS: rleshow ends in text mode 2, never in the graphics mode of the
// picture, which DOS's own handling would leave behind. DOS reports the keys to the program
// during its calls that check for them: the prompt's output and the wait for a line, and with
// BREAK ON the reads of the picture too. DOSBox's console instead hands a Ctrl-C over as a
// character, which the run time takes as the same request; DOSBox has no Ctrl-Break.
//
// Set up before main: a request that comes while the text screen is still there, during a
// message, leaves it as it is.
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>

#include "bios/video.hpp"

namespace {

// Modes 0 to 3 and 7 are text modes; the picture is shown in mode 5.
bool is_graphics_mode(unsigned mode) { return mode >= 4 && mode != 7; }

// Ends the program in text mode, with status 1: the user broke the show off.
void end_in_text_mode(int) {
    if (is_graphics_mode(current_video_mode())) set_video_mode(text_mode);
    exit(1);
}

[[gnu::constructor]] void take_the_break_keys() { signal(SIGINT, end_in_text_mode); }

}  // namespace
