// The bare loop of video BIOS calls that the DOS figures measure against: the least that any
// program could do for a pixel. AX set, CX and DX cleared, the interrupt, and the count; DOSBox's
// BIOS answers in its own code, so the interrupt costs the emulated machine the INT, its callback
// and the IRET.
#pragma once

#include <stdint.h>

#include "runtime/dos/ports.hpp"

// N calls of function 0Dh (read pixel) or 0Ch (write pixel, colour 3), each at row 0, column 0:
// the emulated time that they took.
inline uint32_t bare_calls(uint16_t function, uint32_t calls) {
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

constexpr uint16_t read_pixel_function = 0x0D00;
constexpr uint16_t plot_pixel_function = 0x0C03;
