#include "capture/host/shell_terminal.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "capture/host/print_screen_key.hpp"
#include "capture/host/request_signal.hpp"
#include "signals/ending_signals.hpp"

extern char** environ;

namespace {

constexpr int keyboard = 0;  // standard input, the user's terminal
constexpr int screen = 1;    // standard output

constexpr size_t chunk = 4096;
// Keys typed while the shell does not read wait here; when it is full, the terminal is not read.
constexpr size_t waiting_room = 4 * chunk;
// How long the start of a key sequence is held for its next byte: longer than the gaps inside
// one sequence, short enough that a lone Escape key is not felt to lag.
constexpr int hold_ms = 25;
// What the shell wrote before it ended is passed on, up to this much, as long as the next part
// comes within the wait.
constexpr int last_output_chunks = 16;
constexpr int last_output_wait_ms = 50;

// The nested shell looks like the user's own: this line, before its first prompt, says whose it
// is and how to capture and finish.
constexpr char started[] = "rlegrab has started a nested shell: Ctrl-\\ captures the screen, exit finishes.\n";

struct termios user_mode;
volatile sig_atomic_t window_changed = 0;
int note_write_end = -1;

// SIGCHLD and SIGWINCH wake the relay through this pipe.
void note(int) {
    int saved_errno = errno;
    char byte = 0;
    ssize_t ignored = write(note_write_end, &byte, 1);
    (void)ignored;
    errno = saved_errno;
}

void note_window(int signal_number) {
    window_changed = 1;
    note(signal_number);
}

// Whether the user's terminal is in raw mode, for give_terminal_back.
volatile sig_atomic_t terminal_taken = 0;

struct relay_signals {
    struct sigaction child, window, pipe;
};

void take_relay_signals(relay_signals* previous) {
    set_signal_handler(SIGCHLD, note, SA_RESTART | SA_NOCLDSTOP, &previous->child);
    set_signal_handler(SIGWINCH, note_window, SA_RESTART, &previous->window);
    // The user's terminal stays writable as long as the relay runs; a closed standard output
    // loses the shell's output, as it would have without the relay, and ends nothing.
    set_signal_handler(SIGPIPE, SIG_IGN, 0, &previous->pipe);
}

void give_back_relay_signals(const relay_signals* previous) {
    sigaction(SIGCHLD, &previous->child, nullptr);
    sigaction(SIGWINCH, &previous->window, nullptr);
    sigaction(SIGPIPE, &previous->pipe, nullptr);
}

// Writes everything to a blocking descriptor; false when it fails.
bool write_all(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        ssize_t done = write(fd, bytes, size);
        if (done > 0) {
            bytes += done;
            size -= size_t(done);
        } else if (!(done < 0 && errno == EINTR)) {
            return false;
        }
    }
    return true;
}

void copy_window_size(int to) {
    winsize size;
    if (ioctl(keyboard, TIOCGWINSZ, &size) == 0) ioctl(to, TIOCSWINSZ, &size);
}

// A new pseudo-terminal in the user's terminal's mode and size: its main side (non-blocking) and
// its other side, the shell's, whose name is copied into name. False when there is none to be
// had.
bool open_pseudo_terminal(int* main_side, int* shell_side, char* name, size_t name_size) {
    *main_side = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (*main_side < 0) return false;
    if (grantpt(*main_side) != 0 || unlockpt(*main_side) != 0 ||
        ptsname_r(*main_side, name, name_size) != 0 ||
        (*shell_side = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0) {
        close(*main_side);
        return false;
    }
    tcsetattr(*shell_side, TCSANOW, &user_mode);
    copy_window_size(*shell_side);
    fcntl(*main_side, F_SETFL, fcntl(*main_side, F_GETFL) | O_NONBLOCK);
    return true;
}

struct relay {
    int shell;  // the pseudo-terminal's main side
    int notes;  // the pipe's read end
    pid_t child;
    bool shell_open;
    bool keyboard_open;
    key_scanner keys;
    char waiting[waiting_room];  // for the shell
    size_t waiting_count;
};

void pass_keys(relay* r, const char* bytes, size_t size) {
    char pass[key_sequence_room];
    for (size_t i = 0; i < size; ++i) {
        int count = 0;
        bool pressed = scan_key_byte(&r->keys, bytes[i], pass, &count);
        memcpy(r->waiting + r->waiting_count, pass, size_t(count));
        r->waiting_count += size_t(count);
        if (pressed) raise(request_signal);
    }
}

void read_keyboard(relay* r) {
    char bytes[chunk];
    ssize_t got = read(keyboard, bytes, sizeof bytes);
    if (got > 0)
        pass_keys(r, bytes, size_t(got));
    else if (got == 0 || (errno != EINTR && errno != EAGAIN))
        r->keyboard_open = false;
}

void write_waiting_keys(relay* r) {
    ssize_t done = write(r->shell, r->waiting, r->waiting_count);
    if (done > 0) {
        memmove(r->waiting, r->waiting + done, r->waiting_count - size_t(done));
        r->waiting_count -= size_t(done);
    } else if (done < 0 && errno != EINTR && errno != EAGAIN) {
        r->waiting_count = 0;  // the shell side is gone: nobody will read these
    }
}

// False when the shell side has nothing more to give now.
bool pass_output(relay* r) {
    char bytes[chunk];
    ssize_t got = read(r->shell, bytes, sizeof bytes);
    if (got > 0) {
        write_all(screen, bytes, size_t(got));
        return true;
    }
    if (got == 0 || (errno != EINTR && errno != EAGAIN)) r->shell_open = false;
    return false;
}

bool child_has_ended(relay* r) {
    char bytes[64];
    while (read(r->notes, bytes, sizeof bytes) > 0) {
    }
    int status;
    pid_t ended;
    while ((ended = waitpid(r->child, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    return ended == r->child || (ended < 0 && errno == ECHILD);
}

void run_relay(relay* r) {
    while (!child_has_ended(r)) {
        if (window_changed) {
            window_changed = 0;
            copy_window_size(r->shell);
        }
        bool room = waiting_room - r->waiting_count >= chunk + key_sequence_room;
        pollfd ready[3] = {
            {r->notes, POLLIN, 0},
            {r->shell, short(r->shell_open ? POLLIN | (r->waiting_count ? POLLOUT : 0) : 0), 0},
            {keyboard, short(r->keyboard_open && room ? POLLIN : 0), 0},
        };
        int timeout = key_scanner_holds(&r->keys) ? hold_ms : -1;
        int count = poll(ready, 3, timeout);
        if (count < 0 && errno == EINTR) continue;  // a print-screen request, or a note
        if (count < 0) {
            // Nothing can be relayed; the shell is still waited for, as without the relay.
            while (waitpid(r->child, nullptr, 0) < 0 && errno == EINTR) {
            }
            return;
        }
        if (count == 0) {
            int passed = 0;
            char pass[key_sequence_room];
            release_held_bytes(&r->keys, pass, &passed);
            memcpy(r->waiting + r->waiting_count, pass, size_t(passed));
            r->waiting_count += size_t(passed);
            continue;
        }
        if (ready[1].revents & (POLLIN | POLLHUP | POLLERR)) pass_output(r);
        if (ready[1].revents & POLLOUT) write_waiting_keys(r);
        if (ready[2].revents & (POLLIN | POLLHUP | POLLERR)) read_keyboard(r);
    }
    // The shell's last output may still be on its way through the pseudo-terminal.
    for (int i = 0; i < last_output_chunks && r->shell_open; ++i) {
        pollfd ready = {r->shell, POLLIN, 0};
        if (poll(&ready, 1, last_output_wait_ms) != 1 || !pass_output(r)) break;
    }
}

}  // namespace

bool run_on_pseudo_terminal(const char* path, char* const arguments[], posix_spawnattr_t* attributes,
                            int* error) {
    if (tcgetattr(keyboard, &user_mode) != 0) return false;
    char name[128];
    // The shell's side stays open here as well until the relay ends, so that the main side
    // never reports a hang-up before the shell has opened its side, or while the last of its
    // output is read.
    int shell, shell_side;
    if (!open_pseudo_terminal(&shell, &shell_side, name, sizeof name)) return false;
    int notes[2];
    if (pipe2(notes, O_CLOEXEC | O_NONBLOCK) != 0) {
        close(shell);
        close(shell_side);
        return false;
    }
    note_write_end = notes[1];

    // The child's session begins before its files are set up, so the pseudo-terminal that it
    // opens becomes its controlling terminal.
    short flags;
    posix_spawnattr_getflags(attributes, &flags);
    posix_spawnattr_setflags(attributes, short(flags | POSIX_SPAWN_SETSID));
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, name, O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&files, 0, 1);
    posix_spawn_file_actions_adddup2(&files, 0, 2);

    relay_signals previous;
    take_relay_signals(&previous);
    // The shell gets SIGPIPE as rlegrab had it, not as the relay ignores it.
    if (previous.pipe.sa_handler != SIG_IGN) {
        sigset_t defaults;
        posix_spawnattr_getsigdefault(attributes, &defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(attributes, &defaults);
        posix_spawnattr_getflags(attributes, &flags);
        posix_spawnattr_setflags(attributes, short(flags | POSIX_SPAWN_SETSIGDEF));
    }
    relay r;
    r.shell = shell;
    r.notes = notes[0];
    r.shell_open = true;
    r.keyboard_open = true;
    r.waiting_count = 0;
    reset_key_scanner(&r.keys);
    *error = posix_spawn(&r.child, path, &files, attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&files);
    if (*error == 0) {
        // The shell's first prompt is relayed only after this, so the line comes first.
        write_all(screen, started, sizeof started - 1);
        struct termios raw = user_mode;
        cfmakeraw(&raw);
        terminal_taken = 1;
        tcsetattr(keyboard, TCSANOW, &raw);
        run_relay(&r);
        tcsetattr(keyboard, TCSANOW, &user_mode);
        terminal_taken = 0;
    }
    give_back_relay_signals(&previous);
    close(shell);
    close(shell_side);
    close(notes[0]);
    close(notes[1]);
    note_write_end = -1;
    return true;
}

void give_terminal_back() {
    if (terminal_taken) tcsetattr(keyboard, TCSANOW, &user_mode);
}
