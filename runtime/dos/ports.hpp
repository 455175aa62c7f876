// The processor's input and output ports, as the programs reach the hardware beside the BIOS:
// the PC speaker's timer and gate, the video adapter's registers. Safe at interrupt time: they
// touch nothing but the port.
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
