// rleshow FILE: draws the picture stream in FILE on the graphics screen, waits for a line on
// standard input and leaves the screen in 80 x 25 text mode.
//
// Ends with status 0 after a normal run, 1 after the usage message or a file that cannot be
// opened, in which cases the screen is not touched, and 1 on an adapter without the picture's
// mode: the BIOS then stays in another mode, which is set anew before the message.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bios/video.hpp"
#include "display/decode.hpp"
#include "display/picture_source.hpp"
#include "display/read_line.hpp"
#include "display/screen_view.hpp"

namespace {

constexpr int16_t picture_mode = 5;  // 320 x 200, four colours, colour burst off
// The bottom text row, pixel rows 192 to 199: just below the 192 rows of a picture.
constexpr int16_t prompt_row = 24;
constexpr int16_t reply_size = 132;

}  // namespace

int main(int argc, char** argv) {
    open_screen();
    start_screen_view();
    if (argc != 2) {
        printf("usage: rleshow <file>\n");
        exit(1);
    }
    // Opened before the first mode switch, so that a name that cannot be opened, or one that
    // opens something other than a picture file (a device, a directory), leaves the screen as
    // it was. The run time closes the file when the program ends.
    FILE* file = fopen(argv[1], "rb");
    if (!file || !is_picture_source(file)) {
        printf("Unable to open %s\n", argv[1]);
        return 1;
    }
    // An adapter without CGA graphics (a monochrome one) leaves the BIOS in a mode of its own.
    unsigned mode_before = current_video_mode();
    set_video_mode(picture_mode);
    if (current_video_mode() != unsigned(picture_mode)) {
        set_video_mode(int16_t(mode_before));
        printf("This program needs a CGA-compatible graphics adapter.\n");
        return 1;
    }
    decode_picture(file);
    set_cursor(prompt_row, 0, 0);
    printf("Press return: ");
    // The prompt has no line end: out it goes before the wait, however the stream is buffered.
    fflush(stdout);
    // The reply only ends the wait; what it says is not used. It is read to its end, however
    // long: what was typed must never reach the program that reads standard input after this
    // one (on DOS the command interpreter, which would run it as a command).
    char reply[reply_size];
    while (read_line(reply, reply_size) != nullptr && reply[strlen(reply) - 1] != '\n') {
    }
    set_video_mode(text_mode);
    return 0;
}
