// CYCLES: emulated time for the benchmarks, from the time-stamp counter, which under DOSBox's
// cputype=pentium_slow with fixed cycles counts emulated instructions.
//
//   CYCLES           prints "cycles N", the counter now, so that a batch file can time the
//                    programs that it runs between two CYCLES
//   CYCLES READ N    N bare calls of the BIOS's read-pixel function on a blank mode 4 screen
//   CYCLES PLOT N    N bare calls of its write-pixel function in mode 5
//
// The bare calls print "N calls in C cycles". Each is the loop that a program could not make
// shorter: AX set, CX and DX cleared, the interrupt, and the count. DOSBox's BIOS answers in its
// own code, so the interrupt costs the emulated machine the INT, its callback and the IRET.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bios/video.hpp"

namespace {

uint64_t time_stamp() {
    uint32_t low;
    uint32_t high;
    asm volatile("rdtsc" : "=a"(low), "=d"(high) : : "memory");
    return uint64_t(high) << 32 | low;
}

// N calls of function 0Dh (read pixel) or 0Ch (write pixel, colour 3), each at row 0, column 0.
uint32_t bare_calls(uint16_t function, uint32_t calls) {
    uint64_t start = time_stamp();
    asm volatile(
        "1:\n\t"
        "movw %1, %%ax\n\t"
        "xorw %%cx, %%cx\n\t"
        "xorw %%dx, %%dx\n\t"
        "int $0x10\n\t"
        "decl %0\n\t"
        "jnz 1b"
        : "+S"(calls)
        : "D"(function)
        : "ax", "bx", "cx", "dx", "cc", "memory");
    return uint32_t(time_stamp() - start);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 1) {
        uint64_t now = time_stamp();
        // The counter in two halves: the run time prints 32-bit numbers.
        printf("cycles %lu %lu\n", (unsigned long)(now >> 32), (unsigned long)uint32_t(now));
        return 0;
    }
    bool read = strcmp(argv[1], "READ") == 0;
    int calls = argc == 3 ? atoi(argv[2]) : 0;
    if (calls <= 0 || (!read && strcmp(argv[1], "PLOT") != 0)) {
        printf("usage: CYCLES [READ|PLOT CALLS]\n");
        return 1;
    }
    set_video_mode(read ? 4 : 5);
    uint32_t cycles = bare_calls(read ? 0x0D00 : 0x0C03, uint32_t(calls));
    set_video_mode(2);
    printf("%d calls in %lu cycles\n", calls, (unsigned long)cycles);
    return 0;
}
