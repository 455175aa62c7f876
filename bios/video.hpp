// The four video BIOS operations that the programs use, over the general software-interrupt
// call. Each fills a register block, issues interrupt 10h and uses nothing that comes back but
// AL from read_pixel. The BIOS reports nothing and the operations check nothing.
#pragma once

#include <stdint.h>

// The register block that int86 loads before the interrupt and stores back after it.
struct word_registers {
    uint16_t ax, bx, cx, dx, si, di, ds, es;
};
struct byte_registers {
    uint8_t al, ah, bl, bh, cl, ch, dl, dh;
};
union registers {
    word_registers x;
    byte_registers h;
};

constexpr int16_t video_interrupt = 0x10;

// Loads the eight words of the block, issues the interrupt and stores the words back.
// Provided by the platform: a real interrupt on DOS, the adapter model on the host.
void int86(int16_t interrupt, registers* regs);

// Colour number of the screen pixel (0 = background), as function 0Dh reports it in AL.
int16_t read_pixel(int16_t row, int16_t column);

// Function 0Ch with the low byte of the colour; bit 7 of it would combine by exclusive-or.
void plot_pixel(int16_t row, int16_t column, int16_t colour);

// Function 00h with mode AND 7: bit 7 (keep the screen) can never reach the BIOS, so every
// mode set clears the screen.
void set_video_mode(int16_t mode);

// Function 02h.
void set_cursor(int16_t row, int16_t column, int16_t page);
