// GRABTIME CAPTURES LOOPS: the time of a capture on the real video BIOS against the BIOS calls
// alone. On a blank mode 4 screen it times CAPTURES captures (capture_picture, with the default
// settings), then LOOPS loops of 49,727 bare read-pixel calls of interrupt 10h, as many as a
// capture of a blank window makes under pair rule 0, over the window's pixels. The clock is the
// BIOS tick count at 0040:006C (about 18.2 a second), read from one tick's start. Prints
//   captures C in T1 ticks, loops L in T2 ticks
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "bios/video.hpp"
#include "capture/capture.hpp"

namespace {

constexpr int32_t calls_per_blank_capture = 49727;

uint32_t ticks() {
    uint32_t value;
    asm volatile("movw $0x40, %%ax\n\tmovw %%ax, %%fs\n\tmovl %%fs:0x6C, %0" : "=r"(value) : : "ax", "memory");
    return value;
}

uint32_t next_tick() {
    uint32_t start = ticks();
    while (ticks() == start) {
    }
    return ticks();
}

// The window's pixels in order, as many calls as a capture of a blank window makes (it reads
// the first pixel of each run again, and the BIOS takes as long for any pixel).
void bare_reads() {
    int32_t calls = 0;
    for (int16_t row = 5; calls < calls_per_blank_capture; row = int16_t(row == 196 ? 5 : row + 1))
        for (int16_t column = 32; column < 288 && calls < calls_per_blank_capture; ++column, ++calls) {
            uint16_t ax = 0x0D00;
            asm volatile("int $0x10" : "+a"(ax) : "b"(0), "c"(column), "d"(row) : "memory");
        }
}

}  // namespace

int main(int, char** argv) {
    int captures = atoi(argv[1]);
    int loops = atoi(argv[2]);
    if (captures <= 0 || loops <= 0) {
        printf("usage: GRABTIME CAPTURES LOOPS\n");
        return 1;
    }
    set_video_mode(4);

    uint32_t start = next_tick();
    for (int i = 0; i < captures; ++i) capture_picture();
    uint32_t capture_ticks = ticks() - start;

    start = next_tick();
    for (int i = 0; i < loops; ++i) bare_reads();
    uint32_t bare_ticks = ticks() - start;

    set_video_mode(2);
    printf("captures %d in %lu ticks, loops %d in %lu ticks\n", captures, (unsigned long)capture_ticks, loops,
           (unsigned long)bare_ticks);
    return 0;
}
