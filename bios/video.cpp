#include "bios/video.hpp"

// Every word of the block has a defined value: those that an operation does not name are 0,
// which the BIOS ignores, so a call always hands the BIOS the same block. The block is filled
// by one assignment of all eight words, which the compiler turns into a few wide stores.

int16_t read_pixel(int16_t row, int16_t column) {
    registers regs;
    regs.x = {0x0D00, 0, uint16_t(column), uint16_t(row), 0, 0, 0, 0};
    int86(video_interrupt, &regs);
    return regs.h.al;
}

void plot_pixel(int16_t row, int16_t column, int16_t colour) {
    registers regs;
    // AH = 0Ch, AL = the low byte of the colour.
    regs.x = {uint16_t(0x0C00 | uint8_t(colour)), 0, uint16_t(column), uint16_t(row), 0, 0, 0, 0};
    int86(video_interrupt, &regs);
}

void set_video_mode(int16_t mode) {
    registers regs;
    // AH = 00h, AL = the mode AND 7.
    regs.x = {uint16_t(mode & 7), 0, 0, 0, 0, 0, 0, 0};
    int86(video_interrupt, &regs);
}

void set_cursor(int16_t row, int16_t column, int16_t page) {
    registers regs;
    // AH = 02h; BH = the page; DH = the row, DL = the column.
    regs.x = {0x0200, uint16_t(uint8_t(page) << 8), 0, uint16_t(uint8_t(row) << 8 | uint8_t(column)), 0, 0, 0, 0};
    int86(video_interrupt, &regs);
}
