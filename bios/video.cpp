#include "bios/video.hpp"

// Words that an operation does not name start at zero: the BIOS ignores them, and a defined
// value keeps every run of the program the same.

int16_t read_pixel(int16_t row, int16_t column) {
    registers regs = {};
    regs.x.ax = 0x0D00;
    regs.x.dx = uint16_t(row);
    regs.x.cx = uint16_t(column);
    int86(video_interrupt, &regs);
    return regs.h.al;
}

void plot_pixel(int16_t row, int16_t column, int16_t colour) {
    registers regs = {};
    regs.h.ah = 0x0C;
    regs.h.al = uint8_t(colour);
    regs.x.dx = uint16_t(row);
    regs.x.cx = uint16_t(column);
    int86(video_interrupt, &regs);
}

void set_video_mode(int16_t mode) {
    registers regs = {};
    regs.h.ah = 0x00;
    regs.h.al = uint8_t(mode & 7);
    int86(video_interrupt, &regs);
}

void set_cursor(int16_t row, int16_t column, int16_t page) {
    registers regs = {};
    regs.h.ah = 0x02;
    regs.h.dh = uint8_t(row);
    regs.h.dl = uint8_t(column);
    regs.h.bh = uint8_t(page);
    int86(video_interrupt, &regs);
}
