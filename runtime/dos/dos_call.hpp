// The DOS functions (interrupt 21h) as the run time calls them: four register words in, the same
// four out, and the carry flag, which DOS sets on an error (AX then holds the error code).
#pragma once

#include <stdint.h>

struct dos_registers {
    uint16_t ax, bx, cx, dx;
    bool failed;
};

inline dos_registers dos_call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    bool carry;
    asm volatile("int $0x21"
                 : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "=@ccc"(carry)
                 :
                 : "memory", "cc");
    return {ax, bx, cx, dx, carry};
}

// A near pointer as DOS takes it in DX: an offset in the program's one segment.
inline uint16_t dos_offset(const void* pointer) { return uint16_t(uintptr_t(pointer)); }

// One byte at segment:offset, outside the program's segment (the environment block).
inline uint8_t far_byte(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile("movw %1, %%fs\n\tmovb %%fs:(%2), %0"
                 : "=q"(value)
                 : "r"(segment), "b"(offset));
    return value;
}
