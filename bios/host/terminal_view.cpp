#include "bios/host/terminal_view.hpp"

#include <chafa.h>
#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

extern char** environ;

namespace {

constexpr int terminal = 1;  // standard output

// The view's palette, 0xRRGGBB by colour number: the adapter's bright colours, with colour 3
// white in both four-colour modes, and white on black in mode 6.
constexpr uint32_t mode_4_colours[4] = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};
constexpr uint32_t mode_5_colours[4] = {0x000000, 0x55FFFF, 0xFF5555, 0xFFFFFF};
constexpr uint32_t mode_6_colours[2] = {0x000000, 0xFFFFFF};

constexpr char enter_alternate_screen[] = "\033[?1049h";
// Attributes reset and the cursor shown before the main screen comes back: the terminal as it
// was before the first graphics mode.
constexpr char leave_alternate_screen[] = "\033[0m\033[?25h\033[?1049l";
// Ends a picture string (sixel, kitty, iTerm2) that was cut off half-way; elsewhere ignored.
constexpr char string_terminator[] = "\033\\";
constexpr char kitty_delete_pictures[] = "\033_Ga=d\033\\";
constexpr char hide_cursor[] = "\033[?25l";
constexpr char show_cursor[] = "\033[?25h";

// Without the cell size from the terminal, a cell is taken as twice as high as it is wide.
constexpr int usual_cell_width = 10;
constexpr int usual_cell_height = 20;

constexpr long watch_interval_ns = 40'000'000;
constexpr int text_line_room = 256;

// The signals that the view thread takes while the frame is shown, where they have their default
// action. SIGWINCH is also how the program's thread wakes the view thread to end it.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Everything below, from `shown` on, is guarded by `lock`: the program's thread (in int86 and in
// the stdout stream) and the view thread take turns at the terminal.
pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

bool in_session = false;  // from a graphics mode set to the next text mode set; program's thread only
bool exit_hook_set = false;
ChafaTermInfo* term_info = nullptr;
terminal_graphics graphics;
sigset_t taken_signals;
sigset_t program_mask;
FILE* program_stdout = nullptr;
pthread_t watcher;
std::atomic<bool> stopping{false};

bool shown = false;   // the alternate screen is on
bool broken = false;  // the terminal has stopped taking output: draw no more
cga_state drawn;      // the screen as it was last drawn
int drawn_columns = 0, drawn_rows = 0;
int text_row = 0;                // of the terminal, from 0: the line below the frame
int text_column = 0;             // the cursor's column, where the text line's text starts
char text_line[text_line_room];  // what the program wrote there since
int text_length = 0;
uint8_t pixels[frame_pixels_room];

bool write_all(const char* bytes, size_t size) {
    while (size > 0) {
        ssize_t done = write(terminal, bytes, size);
        if (done > 0) {
            bytes += done;
            size -= size_t(done);
        } else if (done < 0 && errno == EAGAIN) {
            pollfd ready = {terminal, POLLOUT, 0};
            poll(&ready, 1, -1);
        } else if (!(done < 0 && errno == EINTR)) {
            return false;
        }
    }
    return true;
}

bool write_text(const char* text) { return write_all(text, strlen(text)); }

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

void terminal_size(int* columns, int* rows, int* cell_width, int* cell_height) {
    winsize size;
    memset(&size, 0, sizeof size);
    if (ioctl(terminal, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        size.ws_col = 80;
        size.ws_row = 24;
        size.ws_xpixel = size.ws_ypixel = 0;
    }
    *columns = size.ws_col;
    *rows = size.ws_row;
    if (size.ws_xpixel >= size.ws_col && size.ws_ypixel >= size.ws_row) {
        *cell_width = size.ws_xpixel / size.ws_col;
        *cell_height = size.ws_ypixel / size.ws_row;
    } else {
        *cell_width = usual_cell_width;
        *cell_height = usual_cell_height;
    }
}

// The frame as the terminal's sequences; nullptr when libchafa makes nothing of it.
GString* render(const cga_state* state, frame_size frame, int cell_width, int cell_height) {
    int width, height;
    if (!frame_pixels(state, pixels, &width, &height)) {
        // A text mode on a shared screen, set by another program: the frame shows black.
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
    GString* text = nullptr;
    if (canvas) {
        chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, pixels, width, height,
                                     width * 4);
        text = chafa_canvas_print(canvas, term_info);
        chafa_canvas_unref(canvas);
    }
    chafa_symbol_map_unref(symbols);
    chafa_canvas_config_unref(config);
    return text;
}

// Draws the frame at the top. A whole drawing (and any drawing after the terminal's size has
// changed) clears the terminal first and writes the text line again below the frame, leaving the
// cursor after its text; otherwise the cursor and the text line stay as they are. Lock held.
void draw(bool whole) {
    if (broken) return;
    int columns, rows, cell_width, cell_height;
    terminal_size(&columns, &rows, &cell_width, &cell_height);
    if (columns != drawn_columns || rows != drawn_rows) whole = true;
    frame_size frame = fit_frame(columns, rows, cell_width, cell_height);
    memcpy(&drawn, cga_screen(), sizeof drawn);
    GString* picture = frame.columns > 0 ? render(&drawn, frame, cell_width, cell_height) : nullptr;
    text_row = frame.rows < rows ? frame.rows : rows - 1;
    drawn_columns = columns;
    drawn_rows = rows;

    bool written = write_text(hide_cursor);
    if (written && graphics.protocol == picture_protocol::kitty) written = write_text(kitty_delete_pictures);
    if (written) written = write_text(whole ? "\033[H\033[2J" : "\0337\033[H");
    if (written && picture) written = write_all(picture->str, picture->len);
    if (whole) {
        char position[32];
        snprintf(position, sizeof position, "\033[%d;%dH", text_row + 1,
                 (text_column < columns ? text_column : columns - 1) + 1);
        if (written) written = write_text(position) && write_all(text_line, size_t(text_length));
    } else if (written) {
        written = write_text("\0338");
    }
    if (written) written = write_text(show_cursor);
    if (picture) g_string_free(picture, TRUE);
    if (!written) broken = true;
}

bool frame_is_stale() {
    const cga_state* now = cga_screen();
    return now->changes != drawn.changes &&
           (now->mode != drawn.mode || memcmp(now->memory, drawn.memory, sizeof drawn.memory) != 0);
}

void place_cursor_on_text_line() {
    if (broken) return;
    char position[32];
    int column = text_column < drawn_columns ? text_column : drawn_columns - 1;
    snprintf(position, sizeof position, "\033[%d;%dH", text_row + 1, column + 1);
    if (!write_text(position)) broken = true;
}

// The stream that stdout is while the frame is shown: the same terminal, in turn with the view,
// and the text line remembered for a redraw.
ssize_t text_written(void*, const char* bytes, size_t size) {
    pthread_mutex_lock(&lock);
    bool written = write_all(bytes, size);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] == '\n' || bytes[i] == '\r') {
            text_length = 0;
            text_column = 0;
        } else if (text_length < text_line_room) {
            text_line[text_length++] = bytes[i];
        }
    }
    pthread_mutex_unlock(&lock);
    return written ? ssize_t(size) : -1;
}

// The terminal back for the shell while the program is stopped; the frame again when it goes on.
void stop_for_job_control() {
    pthread_mutex_lock(&lock);
    if (shown) write_text(leave_alternate_screen);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    if (shown && write_text(enter_alternate_screen)) draw(true);
    pthread_mutex_unlock(&lock);
}

// The terminal back, then the end that the signal brings. A drawing of the program's thread is
// waited for, but not for ever: the terminal may have stopped taking output.
[[noreturn]] void end_by(int signal_number) {
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 1;
    bool locked = pthread_mutex_timedlock(&lock, &deadline) == 0;
    if (!locked) write_text(string_terminator);
    if (shown || !locked) write_text(leave_alternate_screen);
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
    raise(signal_number);
    _exit(128 + signal_number);
}

void* watch(void*) {
    sigset_t waited = taken_signals;
    sigaddset(&waited, SIGWINCH);
    for (;;) {
        timespec interval = {0, watch_interval_ns};
        siginfo_t info;
        int signal_number = sigtimedwait(&waited, &info, &interval);
        if (stopping) return nullptr;
        if (signal_number == SIGWINCH) {
            pthread_mutex_lock(&lock);
            if (shown) draw(true);
            pthread_mutex_unlock(&lock);
        } else if (signal_number == SIGTSTP) {
            stop_for_job_control();
        } else if (signal_number > 0) {
            end_by(signal_number);
        } else if (errno == EAGAIN) {
            pthread_mutex_lock(&lock);
            if (shown && frame_is_stale()) draw(false);
            pthread_mutex_unlock(&lock);
        }
    }
}

bool has_default_action(int signal_number) {
    struct sigaction action;
    return sigaction(signal_number, nullptr, &action) == 0 && !(action.sa_flags & SA_SIGINFO) &&
           action.sa_handler == SIG_DFL;
}

void end_session();

void end_at_exit() { end_session(); }

// From the program's thread, with stdout flushed: the signals, the view thread, the stream and
// the alternate screen, in that order. False, with everything as it was, when there can be no
// view thread.
bool begin_session() {
    if (!term_info) {
        term_info = chafa_term_db_detect(chafa_term_db_get_default(), environ);
        graphics = graphics_of(term_info, environ);
        // The frame is small; one thread draws it, so the view thread is the only one added.
        chafa_set_n_threads(1);
    }
    sigemptyset(&taken_signals);
    for (int signal_number : ending_signals)
        if (has_default_action(signal_number)) sigaddset(&taken_signals, signal_number);
    if (has_default_action(SIGTSTP)) sigaddset(&taken_signals, SIGTSTP);
    if (has_default_action(SIGWINCH)) sigaddset(&taken_signals, SIGWINCH);
    pthread_sigmask(SIG_BLOCK, &taken_signals, &program_mask);

    // The view thread takes no signal but those it waits for.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    stopping = false;
    int error = pthread_create(&watcher, nullptr, watch, nullptr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (error != 0) {
        pthread_sigmask(SIG_SETMASK, &program_mask, nullptr);
        return false;
    }

    cookie_io_functions_t io = {nullptr, text_written, nullptr, nullptr};
    FILE* through_view = fopencookie(nullptr, "w", io);
    if (through_view) {
        setvbuf(through_view, nullptr, _IOLBF, BUFSIZ);
        program_stdout = stdout;
        stdout = through_view;
    }

    pthread_mutex_lock(&lock);
    broken = !write_text(enter_alternate_screen);
    shown = true;
    drawn_columns = drawn_rows = 0;
    pthread_mutex_unlock(&lock);
    if (!exit_hook_set) exit_hook_set = atexit(end_at_exit) == 0;
    in_session = true;
    return true;
}

void end_session() {
    if (!in_session) return;
    // Text written in graphics mode belongs to the alternate screen.
    fflush(stdout);
    stopping = true;
    pthread_kill(watcher, SIGWINCH);
    pthread_join(watcher, nullptr);
    pthread_mutex_lock(&lock);
    if (shown && !broken) write_text(leave_alternate_screen);
    shown = false;
    pthread_mutex_unlock(&lock);
    if (program_stdout) {
        FILE* through_view = stdout;
        stdout = program_stdout;
        program_stdout = nullptr;
        fclose(through_view);
    }
    // A signal that came since the view thread ended waits here, and now has its effect.
    pthread_sigmask(SIG_SETMASK, &program_mask, nullptr);
    in_session = false;
}

void enter_graphics_mode() {
    fflush(stdout);
    if (!in_session && !begin_session()) {
        cga_set_presenter(nullptr);
        return;
    }
    pthread_mutex_lock(&lock);
    text_column = 0;
    text_length = 0;
    draw(true);
    pthread_mutex_unlock(&lock);
}

void set_text_cursor(uint8_t column) {
    fflush(stdout);
    pthread_mutex_lock(&lock);
    text_column = column;
    text_length = 0;
    if (frame_is_stale()) draw(false);
    place_cursor_on_text_line();
    pthread_mutex_unlock(&lock);
}

void present(const registers* asked) {
    if (asked->h.ah == 0x00) {
        if (cga_raster_width(asked->h.al & 0x7F) > 0)
            enter_graphics_mode();
        else
            end_session();
    } else if (asked->h.ah == 0x02 && in_session) {
        set_text_cursor(asked->h.dl);
    }
}

}  // namespace

void show_model_on_terminal() {
    if (!isatty(terminal)) return;
    const char* name = getenv("TERM");
    if (!name || !*name || strcmp(name, "dumb") == 0) return;
    cga_set_presenter(present);
}

terminal_graphics detect_terminal_graphics(char** environment) {
    ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), environment);
    terminal_graphics found = graphics_of(info, environment);
    chafa_term_info_unref(info);
    return found;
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
