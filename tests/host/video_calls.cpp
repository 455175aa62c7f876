#include "tests/host/video_calls.hpp"

#include <stdint.h>

#include "bios/video.hpp"

namespace {

bool recording = false;
std::vector<plot_call> calls;

}  // namespace

void start_recording_plots() {
    calls.clear();
    recording = true;
}

std::vector<plot_call> stop_recording_plots() {
    recording = false;
    std::vector<plot_call> recorded;
    recorded.swap(calls);
    return recorded;
}

// int86(int16_t, registers*) under its linker name, as --wrap sees it.
extern "C" void __real__Z5int86sP9registers(int16_t interrupt, registers* regs);

extern "C" void __wrap__Z5int86sP9registers(int16_t interrupt, registers* regs) {
    if (recording && interrupt == video_interrupt && regs->h.ah == 0x0C)
        calls.push_back({int16_t(regs->x.dx), int16_t(regs->x.cx), regs->h.al});
    __real__Z5int86sP9registers(interrupt, regs);
}
