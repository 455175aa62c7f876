// int86 on DOS: a real software interrupt for each interrupt number that the programs issue.
#include "bios/video.hpp"

// software_interrupt.S
extern "C" void issue_video_interrupt(registers* regs);

// Any other interrupt number is not issued and leaves the block as it was.
void int86(int16_t interrupt, registers* regs) {
    if (interrupt == video_interrupt) issue_video_interrupt(regs);
}
