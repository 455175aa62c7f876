// The four video BIOS operations that the programs use, over the general software-interrupt
// call. Each fills a register block, issues interrupt 10h and uses nothing that comes back but
// AL from read_pixel. The BIOS reports nothing and checks nothing: its read-pixel and
// write-pixel functions work out an address in video memory from any row and column, and past
// the raster that address is another row's bytes or memory beyond the adapter's. So the pixel
// operations ask the BIOS only for a position on the raster of the current mode; anywhere else
// read_pixel reads background and plot_pixel draws nothing, on every platform alike.
#pragma once

#include <stdint.h>

#include "sampling/rasters.hpp"
#include "sampling/sampling.hpp"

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

// 80 x 25 text: the mode that a program which showed a picture leaves the screen in.
constexpr int16_t text_mode = 2;

// Makes the screen ready for the program's video calls, once, at the start of main. Provided by
// the platform: on DOS the adapter is simply there; on the host the screen is the file that
// CGA_SCREEN names, when it names one, and otherwise the model's screen in the process. A
// CGA_SCREEN that names no screen file ends the program there, with one line on standard error
// and status 2. A program that never calls it keeps the screen in the process, whatever
// CGA_SCREEN says.
void open_screen();

// Loads the eight words of the block, issues the interrupt and stores the words back.
// Provided by the platform: a real interrupt on DOS, the adapter model on the host.
void int86(int16_t interrupt, registers* regs);

// The video mode that the BIOS works in now (0 to 255), as the BIOS itself records it. Provided
// by the platform: on DOS the byte of the BIOS's data area that its own functions go by, on the
// host the model's mode.
unsigned current_video_mode();

// The raster of the current mode. The mode is read each time: another program may have set one
// since the last call. The capture and the decoder read it once for many pixels, since nothing
// sets a mode while they run (the capture holds the interrupted program, rleshow draws in the
// mode it set itself); each pixel then costs one compare.
inline raster raster_now() { return raster_of(current_video_mode()); }

// The row on the raster (as raster_now gave it).
inline pixel_row pixel_row_at(int16_t row, const raster& on) {
    return {row, uint16_t(row) < on.rows ? on.columns : uint16_t(0)};
}

inline pixel_row pixel_row_at(int16_t row) { return pixel_row_at(row, raster_now()); }

// What the screen shows, as a capture's read-pixel calls reach it: the raster of the current
// mode, none where the BIOS cannot read what is shown, and the display page shown, which the
// BIOS's read-pixel function takes in BH.
struct shown_screen {
    raster on;
    uint8_t page;
};

// Provided by the platform, around the read-pixel calls of a capture, which may run inside the
// print-screen request while another program has set the adapter as it pleases: begin makes the
// adapter ready for them, keeps what they change and says what the screen shows; end puts the
// adapter back as it was found. On DOS, on a VGA, whose registers read back, that is the
// graphics controller (its index, read map and read mode) and the indexes of the sequencer and
// the CRT controller, and the page shown is the one whose start the CRT controller's start
// address is; a start address that is no page's start (a screen scrolled by it) and mode 13h
// unchained (mode X) show what the BIOS cannot read. Elsewhere (the EGA, whose registers do not
// read back) the page is the BIOS's own. On the host the model has no registers and one page.
shown_screen begin_reading_screen();
void end_reading_screen();

// The operations. Every word of the block has a defined value: those that an operation does not
// name are 0, which the BIOS ignores, so a call always hands the BIOS the same block. The block
// is filled by one assignment of all eight words, which the compiler turns into a few wide
// stores. The pixel operations are defined here, so that the capture and the decoder have them
// inline in their loops.

// Colour number of the screen pixel (0 = background), as function 0Dh reports it in AL, for a
// position on the raster: the caller has checked it, as the capture does for a whole row, on
// the display page, which counts in the EGA and VGA modes 0Dh to 12h and which the BIOS ignores
// in the others.
inline int16_t read_pixel_on_raster(int16_t row, int16_t column, uint8_t page = 0) {
    registers regs;
    regs.x = {0x0D00, uint16_t(page << 8), uint16_t(column), uint16_t(row), 0, 0, 0, 0};
    int86(video_interrupt, &regs);
    return int16_t(regs.x.ax & 0xFF);  // AL
}

// The same anywhere on the row: 0, with no call of the BIOS, off the raster.
inline int16_t read_pixel(pixel_row on, int16_t column, uint8_t page = 0) {
    if (uint16_t(column) >= on.columns) return 0;
    return read_pixel_on_raster(on.row, column, page);
}

inline int16_t read_pixel(int16_t row, int16_t column) { return read_pixel(pixel_row_at(row), column); }

// Function 0Dh along a row for a run of picture pixels, all on the raster: how many, from the
// one whose screen pixel (the first of a pair) is at column on, every step-th column, at most
// most of them (at least 1), have a sample under the rule (picture_sample) that is set when set
// is true, or clear when it is false, up to and with the first that differs; each pixel is read
// as read_pixel_on_raster reads it, both of a pair each time, left to right. Provided by the
// platform, as int86 is: on DOS loops of interrupts with the registers kept from one call to
// the next (the page in BH among them), the capture's inner loops; on the host
// read_pixel_on_raster for each.
int16_t count_pixels_on_raster(int16_t row, int16_t column, int16_t step, int16_t most, bool set,
                               pair_rule_kind rule, uint8_t page);

// Function 0Ch with the low byte of the colour, for a position on the raster; bit 7 of the
// colour would combine by exclusive-or.
inline void plot_pixel_on_raster(int16_t row, int16_t column, int16_t colour) {
    registers regs;
    // AH = 0Ch, AL = the low byte of the colour.
    regs.x = {uint16_t(0x0C00 | uint8_t(colour)), 0, uint16_t(column), uint16_t(row), 0, 0, 0, 0};
    int86(video_interrupt, &regs);
}

// Function 0Ch for the pixels of a row from column up to end (at least one), all on the raster,
// left to right, one call each, as plot_pixel_on_raster makes it. Provided by the platform, as
// int86 is: on DOS a loop of interrupts with the registers kept from one call to the next, the
// decoder's inner loop; on the host int86 for each pixel.
void plot_pixels_on_raster(int16_t row, int16_t column, int16_t end, int16_t colour);

// The same anywhere on the row: off the raster nothing is drawn and the BIOS is not called.
inline void plot_pixel(pixel_row on, int16_t column, int16_t colour) {
    if (uint16_t(column) < on.columns) plot_pixel_on_raster(on.row, column, colour);
}

inline void plot_pixel(int16_t row, int16_t column, int16_t colour) {
    plot_pixel(pixel_row_at(row), column, colour);
}

// Function 00h with mode AND 7: bit 7 (keep the screen) can never reach the BIOS, so every
// mode set clears the screen.
void set_video_mode(int16_t mode);

// Function 02h.
void set_cursor(int16_t row, int16_t column, int16_t page);
