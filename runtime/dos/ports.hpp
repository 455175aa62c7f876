// The processor's instructions that C++ has no words for, as the programs and their tests use
// them: the input and output ports (the PC speaker's timer and gate, the video adapter's
// registers), the time-stamp counter, the interrupt flag. Safe at interrupt time: they touch
// nothing but the port, the counter or the flags.
#pragma once

#include <stdint.h>

inline uint8_t port_in(uint16_t port) {
    uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}

inline void port_out(uint16_t port, uint8_t value) { asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port)); }

// A register behind an index port: the index written to port, the value read or written at the
// port after it, as the VGA's graphics controller, sequencer and CRT controller have theirs.
inline uint8_t indexed_in(uint16_t port, uint8_t index) {
    port_out(port, index);
    return port_in(uint16_t(port + 1));
}

inline void indexed_out(uint16_t port, uint8_t index, uint8_t value) {
    port_out(port, index);
    port_out(uint16_t(port + 1), value);
}

// The time-stamp counter: under DOSBox's cputype=pentium_slow with fixed cycles it counts
// emulated instructions, which the benchmarks and the tests time with.
inline uint64_t time_stamp() {
    uint32_t low;
    uint32_t high;
    asm volatile("rdtsc" : "=a"(low), "=d"(high) : : "memory");
    return uint64_t(high) << 32 | low;
}

// The flags as they are, and interrupts enabled from here on; give_flags_back puts them back,
// the interrupt flag with them.
inline uint32_t enable_interrupts() {
    uint32_t flags;
    asm volatile("pushfl\n\tpopl %0\n\tsti" : "=r"(flags) : : "memory");
    return flags;
}

inline void give_flags_back(uint32_t flags) { asm volatile("pushl %0\n\tpopfl" : : "r"(flags) : "memory", "cc"); }
