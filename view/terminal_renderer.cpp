#include "view/terminal_renderer.hpp"

#include <chafa.h>
#include <string.h>
#include <strings.h>

namespace {

// The view's palette, 0xRRGGBB by colour number: the adapter's bright colours, with colour 3
// white in both four-colour modes, and white on black in mode 6.
constexpr uint32_t mode_4_colours[4] = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};
constexpr uint32_t mode_5_colours[4] = {0x000000, 0x55FFFF, 0xFF5555, 0xFFFFFF};
constexpr uint32_t mode_6_colours[2] = {0x000000, 0xFFFFFF};

uint8_t pixels[frame_pixels_room];

bool environment_says_utf8(char** environment) {
    // The locale's character set comes from the first of these that is set and not empty.
    static const char* const names[] = {"LC_ALL=", "LC_CTYPE=", "LANG="};
    for (const char* name : names) {
        size_t length = strlen(name);
        for (char** entry = environment; entry && *entry; ++entry) {
            if (strncmp(*entry, name, length) != 0 || (*entry)[length] == '\0') continue;
            const char* value = *entry + length;
            return strcasestr(value, "utf-8") != nullptr || strcasestr(value, "utf8") != nullptr;
        }
    }
    return false;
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

terminal_renderer make_terminal_renderer(char** environment, view_choice choice) {
    ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), environment);
    terminal_graphics graphics = graphics_of(info, environment);
    if (choice == view_choice::sixels || choice == view_choice::kitty || choice == view_choice::iterm2) {
        graphics.protocol = choice == view_choice::sixels  ? picture_protocol::sixels
                            : choice == view_choice::kitty ? picture_protocol::kitty
                                                           : picture_protocol::iterm2;
        // The protocol's sequences, where the database does not give this terminal them; a
        // terminal that takes pictures takes colours in them.
        ChafaTermInfo* every_sequence = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
        chafa_term_info_supplement(info, every_sequence);
        chafa_term_info_unref(every_sequence);
        if (graphics.colours == terminal_colours::none) graphics.colours = terminal_colours::direct;
    } else if (choice == view_choice::symbols) {
        graphics.protocol = picture_protocol::symbols;
    }
    // The frame is small; one thread draws it, so the view's own thread is the only one added.
    chafa_set_n_threads(1);
    return {graphics, info};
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

bool frame_pixels(const cga_state* state, uint8_t* rgba, int* width, int* height) {
    int columns = cga_raster_width(state->mode);
    if (columns == 0) return false;
    const uint32_t* colours = state->mode == 4   ? mode_4_colours
                              : state->mode == 5 ? mode_5_colours
                                                 : mode_6_colours;
    for (int row = 0; row < cga_raster_height; ++row) {
        for (int column = 0; column < columns; ++column) {
            uint32_t colour = colours[cga_pixel(state, uint16_t(row), uint16_t(column))];
            uint8_t* pixel = rgba + 4 * (row * columns + column);
            pixel[0] = uint8_t(colour >> 16);
            pixel[1] = uint8_t(colour >> 8);
            pixel[2] = uint8_t(colour);
            pixel[3] = 255;
        }
    }
    *width = columns;
    *height = cga_raster_height;
    return true;
}

std::string render_frame(const terminal_renderer& renderer, const cga_state* state, frame_size frame,
                         int cell_width, int cell_height) {
    const terminal_graphics& graphics = renderer.graphics;
    int width, height;
    if (!frame_pixels(state, pixels, &width, &height)) {
        width = 320;
        height = 200;
        for (int i = 0; i < width * height; ++i) memcpy(pixels + 4 * i, "\0\0\0\xff", 4);
    }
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
        chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, pixels, width, height,
                                     width * 4);
        GString* printed = chafa_canvas_print(canvas, renderer.sequences);
        text.assign(printed->str, printed->len);
        g_string_free(printed, TRUE);
        chafa_canvas_unref(canvas);
    }
    chafa_symbol_map_unref(symbols);
    chafa_canvas_config_unref(config);
    return text;
}
