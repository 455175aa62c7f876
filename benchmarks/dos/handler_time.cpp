// INT5TIME: the nested shell of RLEGRAB.COM for a benchmark (COMSPEC names it). It sets the
// video mode that the variable MODE names in decimal (4 when it is not set), which leaves the screen blank,
// or, when PICTURE names a picture stream file, shows that picture in mode 5 as RLESHOW.COM does.
// Then it raises the print-screen interrupt CAPTURES times (4 when not set), so that RLEGRAB.COM's
// own handler captures the screen each time; or, when CALLS is set, it makes that many bare
// read-pixel calls (bare_calls.hpp), as any program in the nested shell calls the video BIOS,
// and prints "video calls N in C cycles". Under DOSBox's cputype=pentium_slow with fixed
// cycles the time-stamp counter counts emulated instructions, and the interrupt flag stays clear
// for the whole handler, so the figures repeat from run to run (the first capture of a run can
// differ a little from the others). Prints
//   capture cycles N N ...
// one figure a capture, before RLEGRAB.COM's own messages.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "benchmarks/dos/bare_calls.hpp"
#include "bios/video.hpp"
#include "display/decode.hpp"
#include "runtime/dos/dos_memory.hpp"

namespace {

int setting(const char* name, int otherwise) {
    char text[8] = "";
    environment_value(name, text, sizeof text);
    return text[0] ? atoi(text) : otherwise;
}

}  // namespace

int main() {
    int captures = setting("CAPTURES", 4);
    char picture[16] = "";
    environment_value("PICTURE", picture, sizeof picture);
    if (picture[0]) {
        FILE* file = fopen(picture, "rb");
        if (file == nullptr) {
            printf("cannot open %s\n", picture);
            return 1;
        }
        set_video_mode(5);
        decode_picture(file);
        fclose(file);
    } else {
        // Function 00h with the whole mode: set_video_mode keeps three bits of it.
        registers mode = {};
        mode.x.ax = uint16_t(setting("MODE", 4) & 0xFF);
        int86(video_interrupt, &mode);
    }
    int calls = setting("CALLS", 0);
    if (calls > 0) {
        uint32_t cycles = bare_calls(read_pixel_function, uint32_t(calls));
        printf("video calls %d in %lu cycles\n", calls, (unsigned long)cycles);
        return 0;
    }
    printf("capture cycles");
    for (int i = 0; i < captures; ++i) {
        uint64_t start = time_stamp();
        asm volatile("int $5" : : : "memory", "cc");
        printf(" %lu", (unsigned long)uint32_t(time_stamp() - start));
    }
    printf("\n");
    return 0;
}
