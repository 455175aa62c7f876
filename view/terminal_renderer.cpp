#include "view/terminal_renderer.hpp"

#include <chafa.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <initializer_list>
#include <vector>

#include "view/pixel_pictures.hpp"

namespace {

uint8_t pixels[frame_most_width * frame_most_height * 4];

// Frames larger than any terminal shows (sizes that a program can set on a pseudo-terminal) are
// not drawn: they would take more memory and time than a picture is worth.
constexpr long most_cells = 1L << 21;
constexpr long most_pixels = 1L << 25;

bool environment_says_utf8(char** environment) {
    // The locale's character set comes from the first of these that is set and not empty.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = environment_value(environment, name);
        if (!value || !*value) continue;
        return strcasestr(value, "utf-8") != nullptr || strcasestr(value, "utf8") != nullptr;
    }
    return false;
}

cell_shapes shapes_of(char** environment, bool unicode) {
    if (!unicode) return cell_shapes::blocks;
    const char* term = environment_value(environment, "TERM");
    if (!term) return cell_shapes::quadrants;
    if (strncmp(term, "linux", 5) == 0) return cell_shapes::halves;
    if (strcmp(term, "xterm-kitty") == 0) return cell_shapes::sextants;
    // VTE's own TERM: a terminal started from a VTE terminal inherits VTE_VERSION, not this.
    const char* vte = environment_value(environment, "VTE_VERSION");
    if (vte && atoi(vte) >= 7000 && strcmp(term, "xterm-256color") == 0) return cell_shapes::sextants;
    return cell_shapes::quadrants;
}

terminal_graphics graphics_of(ChafaTermInfo* info, char** environment) {
    terminal_graphics found;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
        found.protocol = picture_protocol::kitty;
    else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE))
        found.protocol = picture_protocol::iterm2;
    else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS))
        found.protocol = picture_protocol::sixels;
    else
        found.protocol = picture_protocol::symbols;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
        found.colours = terminal_colours::direct;
    else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
        found.colours = terminal_colours::indexed_240;  // the 16 below 240 are themed differently
    else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_16))
        found.colours = terminal_colours::indexed_16;
    else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_8))
        found.colours = terminal_colours::indexed_8;
    else
        found.colours = terminal_colours::none;
    found.unicode = environment_says_utf8(environment);
    found.shapes = shapes_of(environment, found.unicode);
    return found;
}

ChafaPixelMode pixel_mode(picture_protocol protocol) {
    switch (protocol) {
        case picture_protocol::sixels:
            return CHAFA_PIXEL_MODE_SIXELS;
        case picture_protocol::kitty:
            return CHAFA_PIXEL_MODE_KITTY;
        case picture_protocol::iterm2:
            return CHAFA_PIXEL_MODE_ITERM2;
        default:
            return CHAFA_PIXEL_MODE_SYMBOLS;
    }
}

ChafaCanvasMode canvas_mode(terminal_colours colours) {
    switch (colours) {
        case terminal_colours::direct:
            return CHAFA_CANVAS_MODE_TRUECOLOR;
        case terminal_colours::indexed_240:
            return CHAFA_CANVAS_MODE_INDEXED_240;
        case terminal_colours::indexed_16:
            return CHAFA_CANVAS_MODE_INDEXED_16;
        case terminal_colours::indexed_8:
            return CHAFA_CANVAS_MODE_INDEXED_8;
        default:
            return CHAFA_CANVAS_MODE_FGBG;
    }
}

// A cell's parts across and down.
struct cell_grid {
    int across, down;
};

cell_grid grid_of(cell_shapes shapes) {
    switch (shapes) {
        case cell_shapes::sextants:
            return {2, 3};
        case cell_shapes::quadrants:
            return {2, 2};
        case cell_shapes::halves:
            return {1, 2};
        default:
            return {1, 1};
    }
}

// A line of `pixels` pixels cut into `parts` equal parts: part i holds the pixels from first[i]
// to before end[i], those whose centres lie in it; a part in which no pixel is centred (a part
// smaller than a pixel) holds the pixel under its own centre.
void cut(int pixels, int parts, std::vector<int>& first, std::vector<int>& end) {
    first.resize(size_t(parts));
    end.resize(size_t(parts));
    // Pixel x is centred in part i when i <= (2x + 1) * parts / (2 * pixels) < i + 1.
    auto first_centred = [&](long part) { return int((2 * part * pixels + parts - 1) / (2L * parts)); };
    for (int part = 0; part < parts; ++part) {
        first[size_t(part)] = first_centred(part);
        end[size_t(part)] = first_centred(part + 1);
        if (first[size_t(part)] == end[size_t(part)]) {
            first[size_t(part)] = int((2L * part + 1) * pixels / (2L * parts));
            end[size_t(part)] = first[size_t(part)] + 1;
        }
    }
}

// The sequence that sets the terminal's foreground and background to two pens, as libchafa
// chose them for the terminal's colours.
std::string pens_sequence(const terminal_renderer& renderer, uint32_t foreground, uint32_t background) {
    char sequence[CHAFA_TERM_SEQ_LENGTH_MAX + 1];
    char* end = sequence;
    ChafaTermInfo* info = renderer.sequences;
    switch (renderer.graphics.colours) {
        case terminal_colours::direct:
            end = chafa_term_info_emit_set_color_fgbg_direct(
                info, sequence, uint8_t(foreground >> 16), uint8_t(foreground >> 8), uint8_t(foreground),
                uint8_t(background >> 16), uint8_t(background >> 8), uint8_t(background));
            break;
        case terminal_colours::indexed_240:
            end = chafa_term_info_emit_set_color_fgbg_256(info, sequence, uint8_t(foreground),
                                                          uint8_t(background));
            break;
        case terminal_colours::indexed_16:
            end = chafa_term_info_emit_set_color_fgbg_16(info, sequence, uint8_t(foreground),
                                                         uint8_t(background));
            break;
        case terminal_colours::indexed_8:
            end = chafa_term_info_emit_set_color_fgbg_8(info, sequence, uint8_t(foreground),
                                                        uint8_t(background));
            break;
        default:
            break;
    }
    return std::string(sequence, end);
}

// The frame of two colours, as two_colour_cells has it, laid out as libchafa prints a canvas
// (with colours, attributes reset at the start and at the end of every row): the ink as foreground, the paper
// as background, and a cell all of ink as a space on ink where the terminal has colours. Written
// here, cell by cell: libchafa would first match its symbols to a drawing, thousands of times
// the work.
std::string print_two_colours(const terminal_renderer& renderer, const screen_frame& screen, frame_size frame,
                              const uint8_t* patterns, two_colour_frame colours) {
    uint32_t ink = screen.palette[colours.ink], paper = screen.palette[colours.paper];
    bool colourless = renderer.graphics.colours == terminal_colours::none;
    // The pens of the two colours: libchafa's choice, as its canvas of one cell makes it.
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, 1, 1);
    chafa_canvas_config_set_canvas_mode(config, canvas_mode(renderer.graphics.colours));
    ChafaCanvas* canvas = chafa_canvas_new(config);
    int ink_pen = 0, paper_pen = 0;
    if (canvas) {
        const uint8_t paper_pixel[4] = {uint8_t(paper >> 16), uint8_t(paper >> 8), uint8_t(paper), 255};
        chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, paper_pixel, 1, 1, 4);
        chafa_canvas_set_colors_at(canvas, 0, 0, int(ink), int(paper));
        chafa_canvas_get_raw_colors_at(canvas, 0, 0, &ink_pen, &paper_pen);
        chafa_canvas_unref(canvas);
    }
    chafa_canvas_config_unref(config);
    const std::string symbol_pens =
        colourless ? "" : pens_sequence(renderer, uint32_t(ink_pen), uint32_t(paper_pen));
    const std::string all_ink_pens =
        colourless ? "" : pens_sequence(renderer, uint32_t(paper_pen), uint32_t(ink_pen));

    cell_grid grid = grid_of(renderer.graphics.shapes);
    unsigned all_ink = (1u << (grid.across * grid.down)) - 1;
    const char* reset = colourless ? "" : "\033[0m";
    std::string text = reset;
    for (int row = 0; row < frame.rows; ++row) {
        const std::string* pens = nullptr;
        for (int column = 0; column < frame.columns; ++column) {
            unsigned pattern = patterns[row * frame.columns + column];
            bool space_on_ink = pattern == all_ink && !colourless;
            const std::string* wanted = space_on_ink ? &all_ink_pens : &symbol_pens;
            if (wanted != pens) text += *wanted;
            pens = wanted;
            char utf8[8];
            int length =
                g_unichar_to_utf8(space_on_ink ? ' ' : cell_symbol(renderer.graphics.shapes, pattern), utf8);
            text.append(utf8, size_t(length));
        }
        text += reset;
        if (row + 1 < frame.rows) text += '\n';
    }
    return text;
}

// The picture in libchafa's canvas for the terminal: in symbols in the palette's colours, or in
// the terminal's graphics protocol.
std::string chafa_picture(const terminal_renderer& renderer, frame_size frame, int cell_width,
                          int cell_height, const uint8_t* rgba, int width, int height) {
    const terminal_graphics& graphics = renderer.graphics;
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, frame.columns, frame.rows);
    chafa_canvas_config_set_cell_geometry(config, cell_width, cell_height);
    chafa_canvas_config_set_pixel_mode(config, pixel_mode(graphics.protocol));
    chafa_canvas_config_set_canvas_mode(config, canvas_mode(graphics.colours));
    // The colours are the palette's, exactly: no dithering, no contrast or saturation boost.
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(
        symbols, graphics.unicode ? ChafaSymbolTags(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
                                                    CHAFA_SYMBOL_TAG_BLOCK)
                                  : CHAFA_SYMBOL_TAG_ASCII);
    chafa_canvas_config_set_symbol_map(config, symbols);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    std::string text;
    if (canvas) {
        chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba, width, height, width * 4);
        GString* printed = chafa_canvas_print(canvas, renderer.sequences);
        text.assign(printed->str, printed->len);
        g_string_free(printed, TRUE);
        chafa_canvas_unref(canvas);
    }
    chafa_symbol_map_unref(symbols);
    chafa_canvas_config_unref(config);
    return text;
}

}  // namespace

terminal_graphics detect_terminal_graphics(char** environment) {
    ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), environment);
    terminal_graphics found = graphics_of(info, environment);
    chafa_term_info_unref(info);
    return found;
}

bool view_named(const char* name, view_choice* choice) {
    static const struct {
        const char* name;
        view_choice choice;
    } names[] = {
        {"sixel", view_choice::sixels},    {"kitty", view_choice::kitty}, {"iterm", view_choice::iterm2},
        {"symbols", view_choice::symbols}, {"none", view_choice::none},
    };
    for (const auto& known : names) {
        if (strcmp(name, known.name) == 0) {
            *choice = known.choice;
            return true;
        }
    }
    return false;
}

namespace {

// The protocol that a terminal's answers show it draws with: symbols when they show none.
picture_protocol answered_protocol(const terminal_answers& answers) {
    if (answers.kitty_images) return picture_protocol::kitty;
    if (strncmp(answers.version, "iTerm2 ", 7) == 0) return picture_protocol::iterm2;
    if (answers.sixels) return picture_protocol::sixels;
    return picture_protocol::symbols;
}

}  // namespace

terminal_renderer make_terminal_renderer(char** environment, view_choice choice,
                                         const terminal_report& report) {
    ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), environment);
    terminal_graphics graphics = graphics_of(info, environment);
    bool through_tmux = false;
    if (choice == view_choice::sixels || choice == view_choice::kitty || choice == view_choice::iterm2) {
        graphics.protocol = choice == view_choice::sixels  ? picture_protocol::sixels
                            : choice == view_choice::kitty ? picture_protocol::kitty
                                                           : picture_protocol::iterm2;
    } else if (choice == view_choice::symbols) {
        graphics.protocol = picture_protocol::symbols;
    } else if (report.asked && report.terminal.attributes) {
        const terminal_answers& terminal = report.terminal;
        if (is_tmux(terminal) && !terminal.sixels) {
            bool outside_answered =
                report.through_tmux && report.outside.attributes && !is_tmux(report.outside);
            graphics.protocol =
                outside_answered ? answered_protocol(report.outside) : picture_protocol::symbols;
            through_tmux = graphics.protocol != picture_protocol::symbols;
        } else if (answered_protocol(terminal) != picture_protocol::symbols) {
            graphics.protocol = answered_protocol(terminal);
        }
    }
    // The pictures' sequences are the view's own, whatever the database says of the terminal; a
    // terminal that takes pictures takes colours in them.
    if (graphics.protocol != picture_protocol::symbols && graphics.colours == terminal_colours::none)
        graphics.colours = terminal_colours::direct;
    // The frame is small; one thread draws it, so the view's own thread is the only one added.
    chafa_set_n_threads(1);
    return {graphics, info, through_tmux};
}

std::string clear_pictures(const terminal_renderer& renderer) {
    if (renderer.graphics.protocol != picture_protocol::kitty) return {};
    const std::string delete_all = "\033_Ga=d\033\\";
    return renderer.through_tmux ? tmux_passthrough(delete_all) : delete_all;
}

frame_size fit_frame(int terminal_columns, int terminal_rows, int cell_width, int cell_height) {
    int rows_free = terminal_rows - 2;
    if (terminal_columns < 1 || rows_free < 1 || cell_width < 1 || cell_height < 1) return {0, 0};
    // columns * cell_width : rows * cell_height = 4 : 3, as wide as the height allows.
    long widest = long(rows_free) * cell_height * 4 / (3L * cell_width);
    int columns = widest < terminal_columns ? int(widest) : terminal_columns;
    if (columns < 1) return {0, 0};
    int rows = int((long(columns) * cell_width * 3 + 2L * cell_height) / (4L * cell_height));
    if (rows < 1) rows = 1;
    if (rows > rows_free) rows = rows_free;
    return {columns, rows};
}

bool two_colour_cells(const screen_frame& screen, frame_size frame, cell_shapes shapes, uint8_t* patterns,
                      two_colour_frame* colours) {
    int width = screen.width, height = screen.height;
    if (frame.columns < 1 || frame.rows < 1) return false;
    const uint8_t* colour_numbers = screen.colours;
    long count[frame_most_colours] = {};
    for (long i = 0; i < long(width) * height; ++i) ++count[colour_numbers[i]];
    int present[3] = {}, found = 0;
    for (int colour = 0; colour < screen.palette_size && found < 3; ++colour)
        if (count[colour] > 0) present[found++] = colour;
    if (found > 2) return false;
    bool has_ink = found == 2;
    uint8_t ink = uint8_t(present[0]), paper = uint8_t(present[0]);
    if (has_ink) {
        bool first_is_ink = count[present[0]] < count[present[1]];
        ink = uint8_t(first_is_ink ? present[0] : present[1]);
        paper = uint8_t(first_is_ink ? present[1] : present[0]);
    }
    *colours = {ink, paper};

    cell_grid grid = grid_of(shapes);
    memset(patterns, 0, size_t(frame.columns) * size_t(frame.rows));
    if (!has_ink) return true;
    int parts_across = frame.columns * grid.across, parts_down = frame.rows * grid.down;
    std::vector<int> first_column, end_column, first_row, end_row;
    cut(width, parts_across, first_column, end_column);
    cut(height, parts_down, first_row, end_row);
    for (int down = 0; down < parts_down; ++down) {
        for (int across = 0; across < parts_across; ++across) {
            bool inked = false;
            for (int row = first_row[size_t(down)]; row < end_row[size_t(down)] && !inked; ++row)
                for (int column = first_column[size_t(across)]; column < end_column[size_t(across)] && !inked;
                     ++column)
                    inked = colour_numbers[row * width + column] == ink;
            if (inked)
                patterns[(down / grid.down) * frame.columns + across / grid.across] |=
                    uint8_t(1u << ((down % grid.down) * grid.across + across % grid.across));
        }
    }
    return true;
}

uint32_t cell_symbol(cell_shapes shapes, unsigned pattern) {
    // Bits: the parts row by row from the top left.
    static const uint32_t quadrants[16] = {' ',    0x2598, 0x259D, 0x2580, 0x2596, 0x258C, 0x259E, 0x259B,
                                           0x2597, 0x259A, 0x2590, 0x259C, 0x2584, 0x2599, 0x259F, 0x2588};
    static const uint32_t halves[4] = {' ', 0x2580, 0x2584, 0x2588};
    switch (shapes) {
        case cell_shapes::sextants:
            // U+1FB00 on are the sextants in the order of their patterns, without the four that
            // older characters have: none, the left half, the right half, all.
            if (pattern == 0) return ' ';
            if (pattern == 0x15) return 0x258C;
            if (pattern == 0x2A) return 0x2590;
            if (pattern == 0x3F) return 0x2588;
            return 0x1FB00 + pattern - 1 - (pattern > 0x15) - (pattern > 0x2A);
        case cell_shapes::quadrants:
            return quadrants[pattern & 15];
        case cell_shapes::halves:
            return halves[pattern & 3];
        default:
            return pattern & 1 ? '#' : ' ';
    }
}

std::string render_frame(const terminal_renderer& renderer, const screen_frame& screen, frame_size frame,
                         int cell_width, int cell_height) {
    picture_protocol protocol = renderer.graphics.protocol;
    if (long(frame.columns) * frame.rows > most_cells) return {};
    if (protocol == picture_protocol::symbols) {
        std::vector<uint8_t> patterns(size_t(frame.columns) * size_t(frame.rows));
        two_colour_frame colours;
        if (two_colour_cells(screen, frame, renderer.graphics.shapes, patterns.data(), &colours))
            return print_two_colours(renderer, screen, frame, patterns.data(), colours);
        for (long i = 0; i < long(screen.width) * screen.height; ++i) {
            uint32_t colour = screen.palette[screen.colours[i]];
            uint8_t* pixel = pixels + 4 * i;
            pixel[0] = uint8_t(colour >> 16);
            pixel[1] = uint8_t(colour >> 8);
            pixel[2] = uint8_t(colour);
            pixel[3] = 255;
        }
        return chafa_picture(renderer, frame, cell_width, cell_height, pixels, screen.width, screen.height);
    }
    // In pixels: the picture at the size that the terminal shows it, each pixel the frame's pixel
    // under it. A terminal's own scaling would blend neighbouring pixels into colours between them.
    int sent_width = frame.columns * cell_width, sent_height = frame.rows * cell_height;
    if (protocol == picture_protocol::sixels) sent_height -= sent_height % 6;  // whole bands of sixels
    if (sent_width < 1 || sent_height < 1 || long(sent_width) * sent_height > most_pixels) return {};
    std::string picture;
    if (protocol == picture_protocol::sixels) {
        picture = sixel_picture(screen, sent_width, sent_height);
    } else {
        std::string png;
        if (!png_picture(screen, sent_width, sent_height, &png)) return {};
        picture = protocol == picture_protocol::kitty ? kitty_picture(png, frame.columns, frame.rows)
                                                      : iterm2_picture(png, frame.columns, frame.rows);
    }
    // tmux sends a passed-on string to the terminal as soon as it reads it, but moves the
    // terminal's cursor to the pane's own only once it has read a batch of output: a picture
    // read in one batch with the move to its place would land wherever the cursor was. The
    // erase of one character at the pane's cursor (ECH), which tmux draws at once and at that
    // place, takes the terminal's cursor there first; the picture covers the cell.
    return renderer.through_tmux ? "\033[X" + tmux_passthrough(picture) : picture;
}
