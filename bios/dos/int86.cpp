// int86 on DOS: a real software interrupt for each interrupt number that the programs issue.
#include "bios/video.hpp"

// software_interrupt.S
extern "C" void issue_video_interrupt(registers* regs);

namespace {

// Functions 0Ch (write pixel) and 0Dh (read pixel) take AH, AL, BH, CX and DX and change AL
// alone, as every video BIOS keeps the other registers.
bool takes_general_registers_alone(uint8_t function) { return function == 0x0C || function == 0x0D; }

}  // namespace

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

namespace {

// The segment of the BIOS's data area, in memory, so that it goes into FS in one instruction.
const uint16_t bios_data_segment = 0x40;

}  // namespace

// The BIOS records the mode it was last set to at 0040:0049 and goes by that byte itself.
unsigned current_video_mode() {
    unsigned mode;
    asm volatile("movw %1, %%fs\n\tmovzbl %%fs:0x49, %0" : "=r"(mode) : "m"(bios_data_segment));
    return mode;
}
