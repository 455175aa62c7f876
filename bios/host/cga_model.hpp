// A software model of the CGA adapter and the part of its BIOS that answers interrupt 10h.
//
// The model records state; views (a terminal, an image file) read it and present it.
//
// State and rules:
// - the video mode, the cursor of each of the eight pages, and the adapter's 16 KB of memory in
//   the real layout: even scan lines from offset 0000h, odd ones from 2000h, 80 bytes a line;
//   modes 4 and 5 hold 320 x 200 pixels of two bits, mode 6 640 x 200 pixels of one bit, the
//   leftmost pixel of a byte in its high bits;
// - function 00h sets the mode (AL AND 7Fh) and the cursors to 0,0, and clears the memory
//   unless AL bit 7 is set; 02h sets the cursor of page BH to row DH, column DL;
//   0Ch writes colour AL at row DX, column CX, combining by exclusive-or when AL bit 7 is set;
//   0Dh returns the colour in AL; any other function does nothing;
// - the pixel functions act only in modes 4, 5 and 6 and inside the raster: reads elsewhere give
//   0, writes elsewhere change nothing. Rows and columns are unsigned, as the BIOS takes them.
//
// Where the state lives: in this process unless the environment variable CGA_SCREEN names a
// file when the program starts; then in that file, mapped shared, so that every process that
// names the same file sees one screen. A missing or empty file is made a new screen, in text
// mode 3, once its room on disk is taken. The file is exactly the cga_state record below, in the
// machine's byte order. Should another program cut the file short while it is attached, the
// program ends with status 2 and the line "CGA_SCREEN: PATH: the screen file was cut short while
// in use" on standard error, once it has given back what it registered (cga_give_back_on_loss).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "bios/video.hpp"

constexpr int cga_memory_size = 16384;
constexpr int cga_pages = 8;

struct cga_state {
    char magic[8];            // "CGASCRN" and a NUL
    uint32_t layout_version;  // cga_layout_version
    uint32_t changes;         // grows with every change, so a view can tell when to redraw
    uint8_t mode;             // last mode set, without the keep-the-screen bit
    uint8_t reserved[3];
    uint8_t cursor_row[cga_pages];
    uint8_t cursor_column[cga_pages];
    uint8_t reserved_tail[28];  // the header is 64 bytes; room to grow without moving memory
    uint8_t memory[cga_memory_size];
};

constexpr uint32_t cga_layout_version = 1;
constexpr size_t cga_file_size = sizeof(cga_state);

// The state that interrupt 10h acts on now.
cga_state* cga_screen();

// Maps the state from a file (made when missing or empty). On failure the screen stays where it
// was, the file as it was (a missing one is not left made), and a one-line reason, naming the
// file, is copied into message.
bool cga_attach_file(const char* path, char* message, size_t message_size);

// Back to the state of this process, which is left as it was before the file was attached.
void cga_use_process_memory();

// The raster of a mode: 320 x 200 in modes 4 and 5, 640 x 200 in mode 6, none otherwise.
int cga_raster_width(uint8_t mode);
constexpr int cga_raster_height = raster_rows;

// The colour of a pixel as function 0Dh reads it.
uint8_t cga_pixel(const cga_state* state, uint16_t row, uint16_t column);

// Interrupt 10h, as the BIOS of the adapter answers it.
void cga_video_interrupt(registers* regs);

// The seam between the model and its views. int86 lets the model answer a call of interrupt 10h
// first and then hands the call, with the registers as they were asked, to the presenter that a
// view has set, so that the model's functions never reach a view and a view sees each call only
// once the state shows it. The presenter runs wherever int86 is called (in rlegrab that is inside
// the print-screen request); a program that has no view sets none. nullptr takes it away.
typedef void (*cga_presenter)(const registers* asked);
void cga_set_presenter(cga_presenter presenter);

// What the program gives back (a terminal, a file of its own) before a screen file cut short
// ends it. It runs in a signal handler, so it does only what is async-signal-safe. nullptr for
// nothing.
void cga_give_back_on_loss(void (*give_back)());
