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
// goes on (interrupt_time_registers.S). What the screen shows is read there too: the start address
// of the CRT controller, which a program may set to show a page, the BIOS not knowing. The BIOS's
// read-pixel function reads the page that it is given, so the capture reads the page shown, and
// takes no picture where the screen shows what is no page: a start address that is no page's
// start (a screen scrolled by it), mode 13h unchained (mode X).
//
// The EGA's registers are written only, so nothing of the kind can be read there: the page is the
// one that the BIOS shows, and the controller is left as the BIOS's calls leave it.
#include "bios/video.hpp"
#include "runtime/dos/dos_memory.hpp"
#include "runtime/lifetime.hpp"

// interrupt_time_registers.S
extern "C" int32_t keep_vga_registers(uint16_t mode);
extern "C" void give_vga_registers_back();

namespace {

constexpr int32_t unchained = -1;
constexpr int32_t not_a_vga = -2;

// The BIOS's pages, where its read-pixel function takes one: 0 to 7, in the EGA and VGA modes
// 0Dh to 12h, each the BIOS's page size and all within the adapter's 64 KB window. The CGA modes
// and mode 13h have the first page alone.
constexpr uint32_t most_pages = 8;
constexpr uint32_t window_bytes = 0x10000;
constexpr bool has_pages(unsigned mode) { return mode >= 0x0D && mode <= 0x12; }

}  // namespace

INTERRUPT_TIME_CODE shown_screen begin_reading_screen() {
    constexpr shown_screen none = {{0, 0}, 0};
    unsigned mode = current_video_mode();
    raster on = raster_of(mode);
    if (on.rows == 0) return none;
    int32_t start = keep_vga_registers(uint16_t(mode));
    if (start == unchained) return none;
    uint32_t page_size = far_word(bios_data_segment, BIOS_PAGE_SIZE);
    uint32_t page = 0;
    if (start == not_a_vga)
        page = far_byte(bios_data_segment, BIOS_ACTIVE_PAGE);
    else if (start != 0) {
        if (page_size == 0 || uint32_t(start) % page_size != 0) return none;
        page = uint32_t(start) / page_size;
    }
    if (page != 0 && !(has_pages(mode) && page < most_pages && (page + 1) * page_size <= window_bytes))
        return none;
    return {on, uint8_t(page)};
}

INTERRUPT_TIME_CODE void end_reading_screen() { give_vga_registers_back(); }
