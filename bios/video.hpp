// The four video BIOS operations that the programs use, over the general software-interrupt
// call. Each fills a register block, issues interrupt 10h and uses nothing that comes back but
// AL from read_pixel. The BIOS reports nothing and checks nothing: its read-pixel and
// write-pixel functions work out an address in video memory from any row and column, and past
// the raster that address is another row's bytes or memory beyond the adapter's. So the pixel
// operations ask the BIOS only for a position on the raster of the current mode; anywhere else
// read_pixel reads background and plot_pixel draws nothing, on every platform alike.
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

// The video mode that the BIOS works in now (0 to 255), as the BIOS itself records it. Provided
// by the platform: on DOS the byte of the BIOS's data area that its own functions go by, on the
// host the model's mode.
unsigned current_video_mode();

// The raster of a mode, where the pixel operations reach the BIOS: rows 0 to 199 and columns 0
// to 319 in modes 4 and 5, 0 to 639 in mode 6. A text mode, or any other mode, has none.
constexpr uint16_t raster_rows = 200;
inline constexpr uint16_t raster_columns_of_modes[8] = {0, 0, 0, 0, 320, 320, 640, 0};
constexpr uint16_t raster_columns(unsigned mode) { return mode < 8 ? raster_columns_of_modes[mode] : 0; }

// Whether a position lies on the raster of the current mode. Rows and columns are taken
// unsigned, as the BIOS takes them: a negative one is a large one, and one compare an axis
// finds it off the raster. The mode is read anew each time: another program may have set one
// since the last call.
[[gnu::always_inline]] inline bool on_raster(int16_t row, int16_t column) {
    return uint16_t(row) < raster_rows && uint16_t(column) < raster_columns(current_video_mode());
}

// The operations. Every word of the block has a defined value: those that an operation does not
// name are 0, which the BIOS ignores, so a call always hands the BIOS the same block. The block
// is filled by one assignment of all eight words, which the compiler turns into a few wide
// stores.

// Colour number of the screen pixel (0 = background), as function 0Dh reports it in AL; 0, with
// no call of the BIOS, off the raster of the current mode. The capture calls it for every pixel,
// so it is defined here, where the capture loop has it inline (the compiler, asked for small
// code, would otherwise make it a call).
[[gnu::always_inline]] inline int16_t read_pixel(int16_t row, int16_t column) {
    if (!on_raster(row, column)) return 0;
    registers regs;
    regs.x = {0x0D00, 0, uint16_t(column), uint16_t(row), 0, 0, 0, 0};
    int86(video_interrupt, &regs);
    return regs.h.al;
}

// Function 0Ch with the low byte of the colour; bit 7 of it would combine by exclusive-or. Off
// the raster of the current mode nothing is drawn and the BIOS is not called.
void plot_pixel(int16_t row, int16_t column, int16_t colour);

// Function 00h with mode AND 7: bit 7 (keep the screen) can never reach the BIOS, so every
// mode set clears the screen.
void set_video_mode(int16_t mode);

// Function 02h.
void set_cursor(int16_t row, int16_t column, int16_t page);
