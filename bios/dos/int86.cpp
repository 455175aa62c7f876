// int86 on DOS: a real software interrupt for each interrupt number that the programs issue.
#include <stddef.h>

#include "bios/video.hpp"
#include "runtime/dos/dos_memory.hpp"

// software_interrupt.S, which reads and writes the words of the block at these offsets.
extern "C" void issue_video_interrupt(registers* regs);
static_assert(sizeof(registers) == 16);
static_assert(offsetof(word_registers, ax) == 0 && offsetof(word_registers, bx) == 2);
static_assert(offsetof(word_registers, cx) == 4 && offsetof(word_registers, dx) == 6);
static_assert(offsetof(word_registers, si) == 8 && offsetof(word_registers, di) == 10);
static_assert(offsetof(word_registers, ds) == 12 && offsetof(word_registers, es) == 14);
static_assert(offsetof(byte_registers, al) == 0 && offsetof(byte_registers, ah) == 1);

namespace {

// Functions 0Ch (write pixel) and 0Dh (read pixel) take AH, AL, BH, CX and DX and change AL
// alone, as every video BIOS keeps the other registers.
bool takes_general_registers_alone(uint8_t function) { return function == 0x0C || function == 0x0D; }

}  // namespace

// The video BIOS needs nothing opened.
void open_screen() {}

// Any other interrupt number is not issued and leaves the block as it was. The pixel functions,
// which the capture and the decoder call for every pixel, get the block's words straight in
// their registers, with no trip through memory: once the compiler has the call inline, the
// words stay in the registers from one call to the next.
void int86(int16_t interrupt, registers* regs) {
    if (interrupt != video_interrupt) return;
    if (takes_general_registers_alone(regs->h.ah)) {
        uint16_t ax = regs->x.ax;
        asm volatile("int $0x10" : "+a"(ax) : "b"(regs->x.bx), "c"(regs->x.cx), "d"(regs->x.dx) : "cc");
        regs->x.ax = ax;
        return;
    }
    issue_video_interrupt(regs);
}

// The BIOS records the mode it was last set to in its data area, and goes by that byte itself.
unsigned current_video_mode() { return far_byte(bios_data_segment, bios_video_mode_at); }

// The registers stay as the BIOS keeps them from one call to the next: CX the column, DX the
// row, BX 0 (BH the page); only AX is set again, as AL may come back changed.
void plot_pixels_on_raster(int16_t row, int16_t column, int16_t end, int16_t colour) {
    uint16_t at = uint16_t(column);
    asm volatile(
        "1:\n\t"
        "movw %3, %%ax\n\t"
        "int $0x10\n\t"
        "incw %%cx\n\t"
        "cmpw %2, %%cx\n\t"
        "jne 1b"
        : "+c"(at)
        : "d"(row), "r"(end), "g"(uint16_t(0x0C00 | uint8_t(colour))), "b"(0)
        : "ax", "cc");
}

// The capture's inner loops. The registers stay as the BIOS keeps them from one call to the next:
// BH the page, CX the column, DX the row; only AX is set again, as AL comes back the colour. Of
// a pair, the first pixel's colour waits in BL, which function 0Dh does not read, and BL is 0
// again at the end, so that BX stays the same from one run to the next. A loop ends at the
// first sample that differs (2f), or after most of them.
#define READ_PIXEL "movw $0x0D00, %%ax\n\tint $0x10\n\t"
#define READ_PAIR READ_PIXEL "movb %%al, %%bl\n\tincw %%cx\n\t" READ_PIXEL "decw %%cx\n\t"
#define NEXT_SAMPLE "addw %[step], %%cx\n\tdecw %[left]\n\tjnz 1b\n"
#define SINGLE_LOOP(end_test) \
    asm volatile("1:" READ_PIXEL "testb %%al, %%al\n\t" end_test " 2f\n\t" NEXT_SAMPLE "2:" \
                 : "+c"(at), [left] "+r"(left) \
                 : "d"(row), [step] "rm"(step), "b"(bx) \
                 : "ax", "cc")
#define PAIR_LOOP(end_test) \
    asm volatile("1:" READ_PAIR end_test NEXT_SAMPLE "2:\txorb %%bl, %%bl" \
                 : "+c"(at), [left] "+r"(left) \
                 : "d"(row), [step] "rm"(step), "b"(bx) \
                 : "ax", "cc")

int16_t count_pixels_on_raster(int16_t row, int16_t column, int16_t step, int16_t most, bool set,
                               pair_rule_kind rule, uint8_t page) {
    uint16_t at = uint16_t(column), left = uint16_t(most), bx = uint16_t(page << 8);
    if (rule == one_pixel) {
        if (set)
            SINGLE_LOOP("jz");
        else
            SINGLE_LOOP("jnz");
    } else if (rule == both_pixels) {
        if (set)
            PAIR_LOOP("testb %%bl, %%bl\n\tjz 2f\n\ttestb %%al, %%al\n\tjz 2f\n\t");
        else
            PAIR_LOOP("testb %%bl, %%bl\n\tjz 3f\n\ttestb %%al, %%al\n\tjnz 2f\n3:\t");
    } else if (set) {
        PAIR_LOOP("orb %%bl, %%al\n\tjz 2f\n\t");
    } else {
        PAIR_LOOP("orb %%bl, %%al\n\tjnz 2f\n\t");
    }
    return int16_t(most - left);
}

#undef PAIR_LOOP
#undef SINGLE_LOOP
#undef NEXT_SAMPLE
#undef READ_PAIR
#undef READ_PIXEL
