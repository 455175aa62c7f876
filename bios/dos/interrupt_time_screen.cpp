// Interrupt time: the adapter around a capture's read-pixel calls, inside the print-screen
// request, while the program that set the adapter as it pleases waits. Nothing here calls DOS:
// the video BIOS, the BIOS's data and the adapter's ports only.
//
// A program that draws straight into video memory programs the VGA's registers itself and
// relies on them between two of its own writes: one that selected the graphics controller's bit
// mask once writes only its data port after. The BIOS's read-pixel function changes the
// controller's index and read map (DOSBox's does, in modes 0Dh to 12h), and reads wrongly in
// read mode 1, which a flood fill may leave set. On a VGA every one of these registers reads
// back: they are kept, the capture reads in read mode 0, and all are put back before the program
// goes on (interrupt_time_registers.S). What the screen shows is read there too: the page whose
// start the CRT controller shows (a program may show one by the start address alone, the BIOS
// not knowing). The capture reads the first page, as the BIOS's read-pixel calls with BH 0 do,
// and takes no picture where the screen shows another: a later page, mode 13h unchained (mode
// X), a start address that is no page's (a screen scrolled by the start address).
//
// The EGA's registers are written only, so nothing of the kind can be read there: the page must
// be the first as the BIOS knows it, and the controller is left as the BIOS's calls leave it.
#include "bios/video.hpp"
#include "runtime/dos/dos_memory.hpp"
#include "runtime/lifetime.hpp"

// interrupt_time_registers.S
extern "C" int16_t keep_vga_registers(uint16_t mode);
extern "C" void give_vga_registers_back();

namespace {

constexpr int16_t not_a_vga = -2;

}  // namespace

INTERRUPT_TIME_CODE raster begin_reading_screen() {
    unsigned mode = current_video_mode();
    raster on = raster_of(mode);
    if (on.rows == 0) return on;
    int16_t page = keep_vga_registers(uint16_t(mode));
    if (page == not_a_vga) page = far_byte(bios_data_segment, BIOS_ACTIVE_PAGE);
    // The BIOS is asked for page 0: the capture holds the BIOS's registers from one read to the
    // next, and another page would cost every read a register.
    return page == 0 ? on : raster{0, 0};
}

INTERRUPT_TIME_CODE void end_reading_screen() { give_vga_registers_back(); }
