#include "bios/video.hpp"

// The operations that video.hpp does not define. They fill the register block by the rules
// given there.

void set_video_mode(int16_t mode) {
    registers regs;
    // AH = 00h, AL = the mode AND 7.
    regs.x = {uint16_t(mode & 7), 0, 0, 0, 0, 0, 0, 0};
    int86(video_interrupt, &regs);
}

void set_cursor(int16_t row, int16_t column, int16_t page) {
    registers regs;
    // AH = 02h; BH = the page; DH = the row, DL = the column.
    regs.x = {0x0200, uint16_t(uint8_t(page) << 8), 0, uint16_t(uint8_t(row) << 8 | uint8_t(column)), 0, 0, 0,
              0};
    int86(video_interrupt, &regs);
}
