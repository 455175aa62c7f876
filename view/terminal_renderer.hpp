// The frame of the model screen as a terminal's control sequences: what the terminal can draw
// with (as libchafa's terminal database knows it), the frame's size in character cells, its
// colours and the sequences themselves. Nothing here touches a terminal; terminal_session.hpp
// shows what this draws.
#pragma once

#include <stdint.h>

#include <string>

#include "view/screen_frame.hpp"
#include "view/terminal_query.hpp"

typedef struct ChafaTermInfo ChafaTermInfo;

// What the terminal draws with, as libchafa's terminal database detects it from the environment
// (TERM, and the variables by which some terminals name themselves), and whether the locale's
// character set is UTF-8, without which the symbols are whole cells or ASCII.
//
// The shapes are the parts of a cell that a two-colour frame's symbols can fill, as the
// terminal's font or its own drawing has them: sextants (2 x 3) in terminals that draw the
// legacy computing sextants themselves (kitty, VTE 0.70 and later), halves (1 x 2) on the Linux
// console, whose fonts have only the old block elements, quadrants (2 x 2) elsewhere, and whole
// cells (1 x 1, spaces on the colour) when the character set is not UTF-8.
enum class picture_protocol { symbols, sixels, kitty, iterm2 };
enum class terminal_colours { direct, indexed_240, indexed_16, indexed_8, none };
enum class cell_shapes { blocks, halves, quadrants, sextants };
struct terminal_graphics {
    picture_protocol protocol;
    terminal_colours colours;
    bool unicode;
    cell_shapes shapes;
};
terminal_graphics detect_terminal_graphics(char** environment);

// The view that the user names in CGA_VIEW, where detection gets the terminal wrong: a graphics
// protocol, symbols (character cells), or none (no view at all). The names are "sixel", "kitty",
// "iterm", "symbols" and "none"; false for any other value.
enum class view_choice { detected, sixels, kitty, iterm2, symbols, none };
bool view_named(const char* name, view_choice* choice);

// The graphics of one terminal, with libchafa's description of its control sequences, and
// whether the pictures go to the terminal outside tmux, through it.
struct terminal_renderer {
    terminal_graphics graphics;
    ChafaTermInfo* sequences;
    bool through_tmux;
};
// The protocol is the one that the choice names, when it names one. Otherwise, when the terminal
// answered the view's questions (terminal_query.hpp), what its answers show, the first of kitty
// (its graphics query taken), iTerm2 (XTVERSION "iTerm2 ...") and sixels (in its device
// attributes), or what the environment shows where they show none. tmux draws no pictures itself
// unless its attributes say sixels: inside it, the pictures go through to the terminal outside,
// as that terminal's answers show, where tmux passes them on, and are symbols where it does not.
// The colours and the symbols' shapes are the environment's.
terminal_renderer make_terminal_renderer(char** environment, view_choice choice,
                                         const terminal_report& report);

// The frame's size in character cells on a terminal of the given size, whose cells are
// cell_width x cell_height pixels: as large as fits above two lines kept free (the text line, and
// the line that the Return after a prompt moves to), 4:3 in the terminal's pixels. 0 x 0 when
// nothing fits.
struct frame_size {
    int columns, rows;
};
frame_size fit_frame(int terminal_columns, int terminal_rows, int cell_width, int cell_height);

// A frame that holds at most two colours, in symbols: the ink is the less common colour (on a
// tie the higher colour number), the paper the other, and each part of a cell shows ink when a
// pixel of ink is centred in it, or, for a part smaller than a pixel, lies under its centre. So
// no line, dot or pattern of ink is lost, and only the two colours are ever shown. patterns
// gets a byte a cell, row by row, whose bits are the cell's parts that show ink, row by row from
// the top left (sextants: bits 0 and 1 the top row, 4 and 5 the bottom one). False when the frame
// holds three colours or more.
struct two_colour_frame {
    uint8_t ink, paper;  // colour numbers
};
bool two_colour_cells(const screen_frame& screen, frame_size frame, cell_shapes shapes, uint8_t* patterns,
                      two_colour_frame* colours);

// The character whose foreground covers a cell's parts as the pattern has them; for whole cells
// (blocks), '#' stands for a cell of ink.
uint32_t cell_symbol(cell_shapes shapes, unsigned pattern);

// The screen as the sequences that draw it in a frame of the given size from the cursor's place,
// for cells of cell_width x cell_height pixels; empty when nothing can be made of it. In symbols,
// a frame of at most two colours is drawn as two_colour_cells has it, one of more colours by
// libchafa in the palette's colours. In pixels the picture is sent at the size that the terminal
// shows it, as pixel_pictures.hpp makes it: sixels, or for kitty and iTerm2 a PNG image. Nothing
// is drawn of a frame of more than most_cells cells or, in pixels, most_pixels pixels
// (terminal_renderer.cpp): no terminal shows that much. Through tmux, the picture is in its
// passthrough string. Not for two threads at once: the pixels are worked on in static areas.
std::string render_frame(const terminal_renderer& renderer, const screen_frame& screen, frame_size frame,
                         int cell_width, int cell_height);

// What takes the pictures off the terminal before the frame is drawn anew: kitty keeps its
// pictures apart from the text, which a clear leaves in place. Empty for the other protocols.
std::string clear_pictures(const terminal_renderer& renderer);
