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
// not knowing), or no picture at all where the BIOS would read another: mode 13h unchained
// (mode X), or a start address that is no page's (a screen scrolled by the start address).
//
// The EGA's registers are written only, so nothing of the kind can be read there: the capture
// reads the page that the BIOS shows, and the controller is left as the BIOS's calls leave it.
#include "bios/video.hpp"
#include "runtime/dos/dos_memory.hpp"

// interrupt_time_registers.S
extern "C" int16_t keep_vga_registers(uint16_t mode);
extern "C" void give_vga_registers_back();

namespace {

// In the BIOS's data area: the display page that it shows.
constexpr uint16_t active_page_at = 0x62;
constexpr int16_t not_a_vga = -2;

}  // namespace

shown_screen begin_reading_screen() {
    unsigned mode = current_video_mode();
    raster on = raster_of(mode);
    if (on.rows == 0) return {on, 0};
    int16_t page = keep_vga_registers(uint16_t(mode));
    if (page == not_a_vga) return {on, far_byte(bios_data_segment, active_page_at)};
    if (page < 0) return {{0, 0}, 0};
    return {on, uint8_t(page)};
}

void end_reading_screen() { give_vga_registers_back(); }
