#include "view/terminal_session.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "bios/host/adapter_model.hpp"
#include "signals/ending_signals.hpp"
#include "view/screen_frame.hpp"
#include "view/terminal_query.hpp"
#include "view/terminal_renderer.hpp"

extern char** environ;

namespace {

constexpr int terminal = 1;  // standard output

constexpr char enter_alternate_screen[] = "\033[?1049h";
// Attributes reset and the cursor shown before the main screen comes back: the terminal as it
// was before the first graphics mode.
constexpr char leave_alternate_screen[] = "\033[0m\033[?25h\033[?1049l";
// Ends a picture string (sixel, kitty, iTerm2) that was cut off half-way; elsewhere ignored.
constexpr char string_terminator[] = "\033\\";
constexpr char hide_cursor[] = "\033[?25l";
constexpr char show_cursor[] = "\033[?25h";

// Without the cell size from the terminal, a cell is taken as twice as high as it is wide.
constexpr int usual_cell_width = 10;
constexpr int usual_cell_height = 20;

// The view thread looks at the screen this often. It draws a changed screen once the changes
// have paused for a whole look, so that a picture drawn pixel by pixel is sent once, when it is
// done; or, while they go on, once it has waited longest_wait since the last drawing.
constexpr long watch_interval_ns = 40'000'000;
constexpr long longest_wait_ns = 250'000'000;
constexpr int text_line_room = 256;

// While the frame is shown, the view thread takes the signals that end or stop the program
// (signals/ending_signals.hpp) where they have their default action, and SIGWINCH, which is also
// how the program's thread wakes the view thread to end it. SIGTTIN alone cannot be blocked in
// the program's thread: a read of the terminal in the background would fail instead of
// stopping the program. There a handler hands it to the view thread (on_background_read).

// One session: from a graphics mode set to the next text mode set, the terminal is the view's.
struct terminal_session {
    // The program's thread only.
    bool active = false;
    bool exit_hook_set = false;
    view_choice choice = view_choice::detected;  // what CGA_VIEW names
    bool renderer_made = false;
    terminal_renderer renderer{};
    // What takes the pictures off the terminal (clear_pictures), kept ready for a signal's end.
    char pictures_cleared[64]{};
    size_t pictures_cleared_size = 0;
    sigset_t taken_signals{};
    sigset_t program_mask{};
    bool background_read_taken = false;  // SIGTTIN's handler is on_background_read
    struct sigaction before_background_read {};
    int stop_over[2] = {-1, -1};  // a pipe: the view thread tells on_background_read that the stop is over
    FILE* program_stdout = nullptr;
    pthread_t watcher{};
    std::atomic<bool> stopping{false};

    // Everything below is guarded by lock: the program's thread (in int86 and in the stdout
    // stream) and the view thread take turns at the terminal.
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    bool shown = false;   // the alternate screen is on
    bool broken = false;  // the terminal has stopped taking output: draw no more
    adapter_state drawn{};    // the screen as it was last drawn
    bool picture_shown = false;  // the terminal shows the picture of drawn
    int drawn_columns = 0, drawn_rows = 0, drawn_cell_width = 0, drawn_cell_height = 0;
    uint32_t changes_seen = 0;  // the screen's changes count when the view thread last looked
    long changed_at = 0;        // when it last saw the count move, in ns of CLOCK_MONOTONIC
    long drawn_at = 0;          // when the terminal was last drawn on
    int text_row = 0;                  // of the terminal, from 0: the line below the frame
    int text_column = 0;               // the cursor's column, where the text line's text starts
    char text_line[text_line_room]{};  // what the program wrote there since
    int text_length = 0;
};

// Constant-initialized, so that the view's start with the program finds it ready.
constinit terminal_session session;

bool write_text(const char* text) { return write_to_terminal(text, strlen(text)); }

bool write_string(const std::string& text) { return write_to_terminal(text.data(), text.size()); }

// Ends a picture string cut off half-way, and through tmux the one that tmux passed on as well.
void end_cut_picture() {
    write_text(string_terminator);
    if (session.renderer.through_tmux) write_string(tmux_passthrough(string_terminator));
}

// The main screen back. The pictures go first: through tmux they are on the terminal's own
// screen, which tmux redraws but where kitty keeps its pictures apart from the text.
bool leave_picture_screen() {
    return write_to_terminal(session.pictures_cleared, session.pictures_cleared_size) &&
           write_text(leave_alternate_screen);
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

long monotonic_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return long(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The same picture: the same mode, and the same memory of the CGA modes and store of the others.
bool same_screen(const adapter_state* a, const adapter_state* b) {
    return a->mode == b->mode && memcmp(a->memory, b->memory, sizeof a->memory) == 0 &&
           memcmp(a->pixels, b->pixels, sizeof a->pixels) == 0;
}

bool size_differs_from_drawn(int columns, int rows, int cell_width, int cell_height) {
    const terminal_session& s = session;
    return columns != s.drawn_columns || rows != s.drawn_rows || cell_width != s.drawn_cell_width ||
           cell_height != s.drawn_cell_height;
}

// The terminal's size and the frame's room in it, remembered as what is drawn for. True when it
// differs from the size drawn for before. Lock held.
bool measure_terminal(frame_size* frame) {
    terminal_session& s = session;
    int columns, rows, cell_width, cell_height;
    terminal_size(&columns, &rows, &cell_width, &cell_height);
    bool changed = size_differs_from_drawn(columns, rows, cell_width, cell_height);
    *frame = fit_frame(columns, rows, cell_width, cell_height);
    s.text_row = frame->rows < rows ? frame->rows : rows - 1;
    s.drawn_columns = columns;
    s.drawn_rows = rows;
    s.drawn_cell_width = cell_width;
    s.drawn_cell_height = cell_height;
    return changed;
}

// The terminal cleared, and the text line written again below the frame's room, leaving the
// cursor after its text. Lock held.
bool clear_terminal() {
    terminal_session& s = session;
    char position[32];
    snprintf(position, sizeof position, "\033[%d;%dH", s.text_row + 1,
             (s.text_column < s.drawn_columns ? s.text_column : s.drawn_columns - 1) + 1);
    return write_string(clear_pictures(s.renderer)) && write_text("\033[H\033[2J") && write_text(position) &&
           write_to_terminal(s.text_line, size_t(s.text_length));
}

// Draws the frame at the top, unless the terminal shows that picture at that size already (or
// `again`, after the terminal was given back and shows nothing of it). A drawing after the
// terminal's size has changed clears the terminal first and writes the text line again; otherwise
// the cursor and the text line stay as they are. Lock held.
void draw(bool again) {
    terminal_session& s = session;
    if (s.broken) return;
    frame_size frame;
    bool resized = measure_terminal(&frame);
    if (!again && !resized && s.picture_shown && same_screen(adapter_screen(), &s.drawn)) return;
    memcpy(&s.drawn, adapter_screen(), sizeof s.drawn);
    std::string picture;
    if (frame.columns > 0)
        picture = render_frame(s.renderer, frame_of(&s.drawn), frame, s.drawn_cell_width, s.drawn_cell_height);

    bool written = write_text(hide_cursor);
    if (resized || again) {
        if (written) written = clear_terminal();
        if (written) written = write_text("\0337\033[H");
    } else {
        if (written) written = write_string(clear_pictures(s.renderer));
        if (written) written = write_text("\0337\033[H");
    }
    if (written) written = write_to_terminal(picture.data(), picture.size());
    if (written) written = write_text("\0338");
    if (written) written = write_text(show_cursor);
    if (!written) s.broken = true;
    s.picture_shown = written;
    s.drawn_at = monotonic_ns();
}

// After a graphics mode set: the terminal cleared for the frame, whose picture is drawn once the
// program has drawn it (at its next cursor set, or when its changes pause). Lock held.
void make_room_for_frame() {
    terminal_session& s = session;
    if (s.broken) return;
    frame_size frame;
    measure_terminal(&frame);
    if (!(write_text(hide_cursor) && clear_terminal() && write_text(show_cursor))) s.broken = true;
    s.picture_shown = false;
    s.changes_seen = adapter_screen()->changes;
    s.changed_at = s.drawn_at = monotonic_ns();
}

// After a window-size signal: nothing when the size is as it was (some terminals and
// multiplexers repeat it); else the frame drawn at the new size, or, while the program has not
// drawn its picture yet, the terminal cleared for it. Lock held.
void fit_new_size() {
    int columns, rows, cell_width, cell_height;
    terminal_size(&columns, &rows, &cell_width, &cell_height);
    if (!size_differs_from_drawn(columns, rows, cell_width, cell_height)) return;
    if (session.picture_shown)
        draw(false);
    else
        make_room_for_frame();
}

bool frame_is_stale() {
    const adapter_state* now = adapter_screen();
    const adapter_state& drawn = session.drawn;
    return !session.picture_shown || (now->changes != drawn.changes && !same_screen(now, &drawn));
}

// A look of the view thread: the frame drawn when the screen has changed and its changes have
// paused, or have gone on for longest_wait. Lock held.
void look_at_screen() {
    terminal_session& s = session;
    long now = monotonic_ns();
    uint32_t changes = adapter_screen()->changes;
    if (changes != s.changes_seen) {
        s.changes_seen = changes;
        s.changed_at = now;
    }
    bool paused = now - s.changed_at >= watch_interval_ns * 3 / 4;
    if (frame_is_stale() && (paused || now - s.drawn_at >= longest_wait_ns)) draw(false);
}

void place_cursor_on_text_line() {
    terminal_session& s = session;
    if (s.broken) return;
    char position[32];
    int column = s.text_column < s.drawn_columns ? s.text_column : s.drawn_columns - 1;
    snprintf(position, sizeof position, "\033[%d;%dH", s.text_row + 1, column + 1);
    if (!write_text(position)) s.broken = true;
}

// The stream that stdout is while the frame is shown: the same terminal, in turn with the view,
// and the text line remembered for a redraw.
ssize_t text_written(void*, const char* bytes, size_t size) {
    terminal_session& s = session;
    pthread_mutex_lock(&s.lock);
    bool written = write_to_terminal(bytes, size);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] == '\n' || bytes[i] == '\r') {
            s.text_length = 0;
            s.text_column = 0;
        } else if (s.text_length < text_line_room) {
            s.text_line[s.text_length++] = bytes[i];
        }
    }
    pthread_mutex_unlock(&s.lock);
    return written ? ssize_t(size) : -1;
}

void on_background_read(int signal_number);

// The read goes on once the program does, in the foreground or to stop it again.
void take_background_read() { set_signal_handler(SIGTTIN, on_background_read, SA_RESTART); }

// The terminal back for the shell while the program is stopped by the signal, the shell telling
// the user why (Ctrl-Z, or a read or write of the terminal in the background); the frame again
// when it goes on. From the view thread.
void stop_for_job_control(int signal_number) {
    terminal_session& s = session;
    pthread_mutex_lock(&s.lock);
    if (s.shown) leave_picture_screen();
    give_input_back_at_once();
    take_default_action(signal_number);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signal_number);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    if (signal_number == SIGTTIN) take_background_read();
    take_input_again();
    if (s.shown && write_text(enter_alternate_screen)) draw(true);
    pthread_mutex_unlock(&s.lock);
}

// SIGTTIN in the program's thread, which read the terminal while in the background: the view
// thread gives the terminal back and stops the program; the read waits until that is over.
void on_background_read(int signal_number) {
    int saved_errno = errno;
    pthread_kill(session.watcher, signal_number);
    char over;
    while (read(session.stop_over[0], &over, 1) < 0 && errno == EINTR) {
    }
    errno = saved_errno;
}

// The terminal back, then the end that the signal brings. A drawing of the program's thread is
// waited for, but not for ever: the terminal may have stopped taking output.
[[noreturn]] void end_by(int signal_number) {
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 1;
    bool locked = pthread_mutex_timedlock(&session.lock, &deadline) == 0;
    if (!locked) end_cut_picture();
    if (session.shown || !locked) leave_picture_screen();
    give_input_back();
    take_default_action(signal_number);
    _exit(128 + signal_number);
}

// The terminal back without waiting for the lock, for an end in a signal handler (a screen file
// cut short under the program, which the view thread may meet while it draws).
void leave_at_once() {
    give_input_back_at_once();
    if (!session.shown) return;
    end_cut_picture();
    leave_picture_screen();
}

void* watch(void*) {
    terminal_session& s = session;
    sigset_t waited = s.taken_signals;
    sigaddset(&waited, SIGWINCH);
    for (;;) {
        timespec interval = {0, watch_interval_ns};
        siginfo_t info;
        int signal_number = sigtimedwait(&waited, &info, &interval);
        if (s.stopping) return nullptr;
        if (signal_number == SIGWINCH) {
            pthread_mutex_lock(&s.lock);
            if (s.shown) fit_new_size();
            pthread_mutex_unlock(&s.lock);
        } else if (signal_number == SIGTSTP || signal_number == SIGTTOU) {
            stop_for_job_control(signal_number);
        } else if (signal_number == SIGTTIN) {
            stop_for_job_control(signal_number);
            ssize_t told = write(s.stop_over[1], "", 1);
            (void)told;
        } else if (signal_number > 0) {
            end_by(signal_number);
        } else if (errno == EAGAIN) {
            pthread_mutex_lock(&s.lock);
            if (s.shown) look_at_screen();
            pthread_mutex_unlock(&s.lock);
        }
    }
}

void end_session();

void end_at_exit() { end_session(); }

// From the program's thread, with stdout flushed: the signals, the view thread, the stream and
// the alternate screen, in that order. False, with everything as it was, when there can be no
// view thread.
bool begin_session() {
    terminal_session& s = session;
    sigemptyset(&s.taken_signals);
    for (int signal_number : ending_signals)
        if (has_default_action(signal_number)) sigaddset(&s.taken_signals, signal_number);
    for (int signal_number : {SIGTSTP, SIGTTOU, SIGWINCH})
        if (has_default_action(signal_number)) sigaddset(&s.taken_signals, signal_number);
    s.background_read_taken = has_default_action(SIGTTIN) &&
                              (s.stop_over[0] >= 0 || pipe2(s.stop_over, O_CLOEXEC) == 0);
    // The view thread waits for it; the program's thread leaves it to on_background_read.
    if (s.background_read_taken) sigaddset(&s.taken_signals, SIGTTIN);
    pthread_sigmask(SIG_BLOCK, &s.taken_signals, &s.program_mask);
    // The terminal is asked while those signals wait: its modes are not the user's meanwhile.
    if (!s.renderer_made) {
        terminal_report report{};
        if (s.choice == view_choice::detected) report = ask_terminal(environ);
        s.renderer = make_terminal_renderer(environ, s.choice, report);
        s.renderer_made = true;
        std::string cleared = clear_pictures(s.renderer);
        s.pictures_cleared_size = cleared.size() < sizeof s.pictures_cleared ? cleared.size() : 0;
        memcpy(s.pictures_cleared, cleared.data(), s.pictures_cleared_size);
    }

    // The view thread takes no signal but those it waits for, and SIGBUS, which a screen file
    // cut short raises where the pages are touched: blocked, it would end the program unhandled.
    sigset_t all, before;
    sigfillset(&all);
    sigdelset(&all, SIGBUS);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    s.stopping = false;
    int error = pthread_create(&s.watcher, nullptr, watch, nullptr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (error != 0) {
        give_input_back();
        pthread_sigmask(SIG_SETMASK, &s.program_mask, nullptr);
        return false;
    }
    // The program's thread reads the terminal: SIGTTIN stops it there through on_background_read.
    if (s.background_read_taken) {
        sigaction(SIGTTIN, nullptr, &s.before_background_read);
        take_background_read();
        sigset_t background_read;
        sigemptyset(&background_read);
        sigaddset(&background_read, SIGTTIN);
        pthread_sigmask(SIG_UNBLOCK, &background_read, nullptr);
    }

    cookie_io_functions_t io = {nullptr, text_written, nullptr, nullptr};
    FILE* through_view = fopencookie(nullptr, "w", io);
    if (through_view) {
        setvbuf(through_view, nullptr, _IOLBF, BUFSIZ);
        s.program_stdout = stdout;
        stdout = through_view;
    }

    pthread_mutex_lock(&s.lock);
    s.broken = !write_text(enter_alternate_screen);
    s.shown = true;
    s.drawn_columns = s.drawn_rows = s.drawn_cell_width = s.drawn_cell_height = 0;
    pthread_mutex_unlock(&s.lock);
    if (!s.exit_hook_set) s.exit_hook_set = atexit(end_at_exit) == 0;
    s.active = true;
    return true;
}

void end_session() {
    terminal_session& s = session;
    if (!s.active) return;
    // Text written in graphics mode belongs to the alternate screen.
    fflush(stdout);
    if (s.background_read_taken) sigaction(SIGTTIN, &s.before_background_read, nullptr);
    s.stopping = true;
    pthread_kill(s.watcher, SIGWINCH);
    pthread_join(s.watcher, nullptr);
    pthread_mutex_lock(&s.lock);
    if (s.shown && !s.broken) leave_picture_screen();
    s.shown = false;
    pthread_mutex_unlock(&s.lock);
    give_input_back();
    if (s.program_stdout) {
        FILE* through_view = stdout;
        stdout = s.program_stdout;
        s.program_stdout = nullptr;
        fclose(through_view);
    }
    // A signal that came since the view thread ended waits here, and now has its effect.
    pthread_sigmask(SIG_SETMASK, &s.program_mask, nullptr);
    s.active = false;
}

void enter_graphics_mode() {
    fflush(stdout);
    if (!session.active && !begin_session()) {
        adapter_set_presenter(nullptr);
        return;
    }
    pthread_mutex_lock(&session.lock);
    session.text_column = 0;
    session.text_length = 0;
    make_room_for_frame();
    pthread_mutex_unlock(&session.lock);
}

void set_text_cursor(uint8_t column) {
    fflush(stdout);
    pthread_mutex_lock(&session.lock);
    session.text_column = column;
    session.text_length = 0;
    if (frame_is_stale()) draw(false);
    place_cursor_on_text_line();
    pthread_mutex_unlock(&session.lock);
}

void present(const registers* asked) {
    if (asked->h.ah == 0x00) {
        if (adapter_raster_width(asked->h.al & 0x7F) > 0)
            enter_graphics_mode();
        else
            end_session();
    } else if (asked->h.ah == 0x02 && session.active) {
        set_text_cursor(asked->h.dl);
    }
}

}  // namespace

void show_model_on_terminal() {
    if (!isatty(terminal)) return;
    const char* named = getenv("CGA_VIEW");
    if (named && *named && !view_named(named, &session.choice)) {
        // One line, whatever the value holds: its characters that a terminal shows, at most 40.
        char shown[41];
        int length = 0;
        for (const char* c = named; *c && length < 40; ++c)
            shown[length++] = *c >= ' ' && *c <= '~' ? *c : '?';
        shown[length] = '\0';
        fprintf(stderr,
                "CGA_VIEW=%s is not one of sixel, kitty, iterm, symbols, none; the terminal is detected "
                "instead\n",
                shown);
    }
    if (session.choice == view_choice::none) return;
    if (session.choice == view_choice::detected) {
        const char* name = getenv("TERM");
        if (!name || !*name || strcmp(name, "dumb") == 0) return;
    }
    adapter_set_presenter(present);
    adapter_give_back_on_loss(leave_at_once);
}
