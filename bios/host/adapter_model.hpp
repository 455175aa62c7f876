// A software model of the video adapter (CGA, and the EGA, VGA and MCGA graphics modes) and
// the part of its BIOS that answers interrupt 10h.
//
// The model records state; views (a terminal, an image file) read it and present it.
//
// State and rules:
// - the video mode, the cursor of each of the eight pages, and the adapter's memory:
//   - for the CGA modes its 16 KB in the real layout: even scan lines from offset 0000h, odd
//     ones from 2000h, 80 bytes a line; modes 4 and 5 hold 320 x 200 pixels of two bits, mode 6
//     640 x 200 pixels of one bit, the leftmost pixel of a byte in its high bits;
//   - for the EGA, VGA and MCGA modes a store of the mode's raster (bios/video.hpp), a byte a
//     pixel, row by row: four bits of colour in modes 0Dh to 12h, eight in mode 13h;
// - function 00h sets the mode (AL AND 7Fh) and the cursors to 0,0, and clears the memory
//   unless AL bit 7 is set; 02h sets the cursor of page BH to row DH, column DL;
//   0Ch writes colour AL at row DX, column CX: the bits of the mode's depth, combined with the
//   pixel by exclusive-or when AL bit 7 is set, except in mode 13h, where the whole byte is the
//   colour; 0Dh returns the colour in AL; any other function does nothing. That is what the
//   video BIOS of a VGA card does in DOSBox, which reads all four bits in modes 0Fh and 11h too;
// - the pixel functions act only inside the raster of a graphics mode: reads elsewhere give 0,
//   writes elsewhere change nothing. Rows and columns are unsigned, as the BIOS takes them.
//
// Where the state lives: in this process unless the environment variable CGA_SCREEN names a
// file when the program opens the screen (open_screen in bios/video.hpp); then in that file, mapped shared,
// so that every process that names the same file sees one screen. A missing or empty file is made a new
// screen, in text mode 3, once its room on disk is taken. The file is exactly the adapter_state record below,
// in the machine's byte order; a file of another layout version is refused, never read as this one. Should
// another program cut the file short while it is attached, the program ends with status 2 and the line
// "CGA_SCREEN: PATH: the screen file was cut short while in use" on standard error, once it has given back
// what it registered (adapter_give_back_on_loss).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "bios/video.hpp"

constexpr int adapter_memory_size = 16384;
// The largest raster of a mode whose store is a byte a pixel: 640 x 480.
constexpr int adapter_pixel_store_size = 640 * 480;
constexpr int adapter_pages = 8;

struct adapter_state {
    char magic[8];            // "CGASCRN" and a NUL
    uint32_t layout_version;  // adapter_layout_version
    uint32_t changes;         // grows with every change, so a view can tell when to redraw
    uint8_t mode;             // last mode set, without the keep-the-screen bit
    uint8_t reserved[3];
    uint8_t cursor_row[adapter_pages];
    uint8_t cursor_column[adapter_pages];
    uint8_t reserved_tail[28];                 // the header is 64 bytes; room to grow without moving memory
    uint8_t memory[adapter_memory_size];       // the CGA modes
    uint8_t pixels[adapter_pixel_store_size];  // the EGA, VGA and MCGA modes
};

// 1 was the CGA memory alone; 2 added the store of the other modes.
constexpr uint32_t adapter_layout_version = 2;
constexpr size_t adapter_file_size = sizeof(adapter_state);

// The state that interrupt 10h acts on now.
adapter_state* adapter_screen();

// Maps the state from a file (made when missing or empty). On failure the screen stays where it
// was, the file as it was (a missing one is not left made), and a one-line reason, naming the
// file, is copied into message.
bool adapter_attach_file(const char* path, char* message, size_t message_size);

// Back to the state of this process, which is left as it was before the file was attached.
void adapter_use_process_memory();

// The columns of a mode's raster (bios/video.hpp), 0 for a mode without one.
int adapter_raster_width(uint8_t mode);

// The colour of a pixel as function 0Dh reads it.
uint8_t adapter_pixel(const adapter_state* state, uint16_t row, uint16_t column);

// Interrupt 10h, as the BIOS of the adapter answers it.
void adapter_video_interrupt(registers* regs);

// The seam between the model and its views. int86 lets the model answer a call of interrupt 10h
// first and then hands the call, with the registers as they were asked, to the presenter that a
// view has set, so that the model's functions never reach a view and a view sees each call only
// once the state shows it. The presenter runs wherever int86 is called (in rlegrab that is inside
// the print-screen request); a program that has no view sets none. nullptr takes it away.
typedef void (*adapter_presenter)(const registers* asked);
void adapter_set_presenter(adapter_presenter presenter);

// What the program gives back (a terminal, a file of its own) before a screen file cut short
// ends it. It runs in a signal handler, so it does only what is async-signal-safe. nullptr for
// nothing.
void adapter_give_back_on_loss(void (*give_back)());
