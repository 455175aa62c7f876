// A test program for the nested shell of rlegrab: draws on the shared model screen named by
// CGA_SCREEN and asks for captures, one command after another.
//
//   cga_draw mode M                 set video mode M, any of 0 to 127 (clears the screen)
//   cga_draw pixel ROW COLUMN COLOUR
//   cga_draw checkerboard           every other pixel of the raster in colour 3
//   cga_draw checkerboard-rows N    the same in the raster's first N rows alone
//   cga_draw request PID            send the print-screen request to PID and wait until the
//                                   capture has ended
//
// Commands may follow one another in one call: cga_draw mode 4 pixel 5 32 3 request 1234.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "bios/host/adapter_model.hpp"
#include "bios/video.hpp"

namespace {

[[noreturn]] void fail(const char* message, const char* detail) {
    fprintf(stderr, "cga_draw: %s%s\n", message, detail);
    exit(1);
}

long number(int argc, char** argv, int index) {
    if (index >= argc) fail("missing number after ", argv[index - 1]);
    char* end;
    long value = strtol(argv[index], &end, 10);
    if (*argv[index] == '\0' || *end != '\0') fail("not a number: ", argv[index]);
    return value;
}

unsigned long long mask_field(const char* status, const char* name) {
    const char* field = strstr(status, name);
    return field ? strtoull(field + strlen(name), nullptr, 16) : 0;
}

// True when the process sleeps with the request neither pending nor blocked: it has taken the
// request and its handler has returned.
bool request_done(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", int(pid));
    FILE* file = fopen(path, "r");
    if (!file) fail("cannot read ", path);
    static char status[8192];
    size_t length = fread(status, 1, sizeof status - 1, file);
    fclose(file);
    status[length] = '\0';
    unsigned long long bit = 1ULL << (SIGUSR1 - 1);
    bool held = ((mask_field(status, "\nSigPnd:") | mask_field(status, "\nShdPnd:") |
                  mask_field(status, "\nSigBlk:")) &
                 bit) != 0;
    const char* state = strstr(status, "\nState:");
    if (state) state += strlen("\nState:") + strspn(state + strlen("\nState:"), " \t");
    bool sleeping = state && *state == 'S';
    return !held && sleeping;
}

void pause_briefly() {
    struct timespec pause = {0, 1000000};
    nanosleep(&pause, nullptr);
}

// The request is a signal and arrives on its own time; waiting for its end keeps a following
// drawing out of the capture. Between taking the signal and blocking it the process runs
// briefly in the kernel, so the end is trusted only when seen twice.
void request(pid_t pid) {
    if (kill(pid, SIGUSR1) != 0) fail("cannot send the request", "");
    int seen = 0;
    for (int tries = 0; tries < 10000; ++tries) {
        seen = request_done(pid) ? seen + 1 : 0;
        if (seen == 2) return;
        pause_briefly();
    }
    fail("the capture did not end", "");
}

}  // namespace

int main(int argc, char** argv) {
    open_screen();
    for (int i = 1; i < argc; ++i) {
        bool draws = strcmp(argv[i], "request") != 0;
        if (draws && !getenv("CGA_SCREEN")) fail("CGA_SCREEN names no screen file", "");
        if (strcmp(argv[i], "mode") == 0) {
            // Function 00h straight: set_video_mode keeps three bits of the mode.
            registers regs = {};
            regs.x.ax = uint16_t(number(argc, argv, ++i) & 0x7F);
            int86(video_interrupt, &regs);
        } else if (strcmp(argv[i], "pixel") == 0) {
            long row = number(argc, argv, ++i);
            long column = number(argc, argv, ++i);
            long colour = number(argc, argv, ++i);
            plot_pixel(int16_t(row), int16_t(column), int16_t(colour));
        } else if (strcmp(argv[i], "checkerboard") == 0 || strcmp(argv[i], "checkerboard-rows") == 0) {
            raster on = raster_of(adapter_screen()->mode);
            long rows = argv[i][12] == 0 ? on.rows : number(argc, argv, ++i);
            for (int row = 0; row < rows && row < on.rows; ++row)
                for (int column = (row & 1); column < on.columns; column += 2)
                    plot_pixel(int16_t(row), int16_t(column), 3);
        } else if (strcmp(argv[i], "request") == 0) {
            request(pid_t(number(argc, argv, ++i)));
        } else {
            fail("unknown command ", argv[i]);
        }
    }
    return 0;
}
