// The frame of the model screen as a terminal's control sequences, drawn with libchafa: what the
// terminal can draw with, the frame's size in character cells, its colours and the sequences
// themselves. Nothing here touches a terminal; terminal_session.hpp shows what this draws.
#pragma once

#include <stdint.h>

#include <string>

#include "bios/host/cga_model.hpp"

typedef struct ChafaTermInfo ChafaTermInfo;

// What the terminal draws with, as libchafa's terminal database detects it from the environment
// (TERM, and the variables by which some terminals name themselves), and whether the locale's
// character set is UTF-8, without which the symbols are ASCII.
enum class picture_protocol { symbols, sixels, kitty, iterm2 };
enum class terminal_colours { direct, indexed_240, indexed_16, indexed_8, none };
struct terminal_graphics {
    picture_protocol protocol;
    terminal_colours colours;
    bool unicode;
};
terminal_graphics detect_terminal_graphics(char** environment);

// The view that the user names in CGA_VIEW, where detection gets the terminal wrong: a graphics
// protocol, symbols (character cells), or none (no view at all). The names are "sixel", "kitty",
// "iterm", "symbols" and "none"; false for any other value.
enum class view_choice { detected, sixels, kitty, iterm2, symbols, none };
bool view_named(const char* name, view_choice* choice);

// The graphics of one terminal, with libchafa's description of its control sequences: as
// detected, with the protocol that the choice names instead when it names one.
struct terminal_renderer {
    terminal_graphics graphics;
    ChafaTermInfo* sequences;
};
terminal_renderer make_terminal_renderer(char** environment, view_choice choice);

// The frame's size in character cells on a terminal of the given size, whose cells are
// cell_width x cell_height pixels: as large as fits above two lines kept free (the text line, and
// the line that the Return after a prompt moves to), 4:3 in the terminal's pixels. 0 x 0 when
// nothing fits.
struct frame_size {
    int columns, rows;
};
frame_size fit_frame(int terminal_columns, int terminal_rows, int cell_width, int cell_height);

// The pixels of the screen in the view's palette, four bytes (red, green, blue, 255) a pixel, row
// by row, in an area of at least frame_pixels_room bytes; the size is stored in width and height.
// False, with nothing stored, in a text mode.
constexpr int frame_pixels_room = 640 * 200 * 4;
bool frame_pixels(const cga_state* state, uint8_t* rgba, int* width, int* height);

// The screen as the sequences that draw it in a frame of the given size from the cursor's place,
// for cells of cell_width x cell_height pixels; empty when libchafa makes nothing of it. A text
// mode (another program's, on a shared screen) draws a black frame. Not for two threads at once:
// the pixels are worked on in one static area.
std::string render_frame(const terminal_renderer& renderer, const cga_state* state, frame_size frame,
                         int cell_width, int cell_height);
