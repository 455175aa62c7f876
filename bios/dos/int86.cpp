// int86 on DOS: a real software interrupt for each interrupt number that the programs issue.
#include "bios/video.hpp"

// software_interrupt.S
extern "C" void issue_video_interrupt(registers* regs);

// Any other interrupt number is not issued and leaves the block as it was.
void int86(int16_t interrupt, registers* regs) {
    if (interrupt == video_interrupt) issue_video_interrupt(regs);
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
