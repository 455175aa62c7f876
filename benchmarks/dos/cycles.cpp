// CYCLES: emulated time for the benchmarks, from the time-stamp counter, which under DOSBox's
// cputype=pentium_slow with fixed cycles counts emulated instructions.
//
//   CYCLES           prints "cycles N", the counter now, so that a batch file can time the
//                    programs that it runs between two CYCLES
//   CYCLES READ N [MODE]
//                    N bare calls of the BIOS's read-pixel function on a blank screen in mode 4,
//                    or in MODE (a decimal number: 13 is mode 0Dh)
//   CYCLES PLOT N    N bare calls of its write-pixel function in mode 5
//   CYCLES BEEP N    N of the capture's signals for a capture taken, RLEGRAB.COM's beep, which
//                    its handler gives after each capture: "N beeps in C cycles"
//   CYCLES RUN PROGRAM [ARGUMENTS]
//                    runs PROGRAM (its whole name, as PROGRAM.COM) as a command interpreter does,
//                    with this program's standard input and output, and prints "ran in C cycles"
//                    once it has ended: the counter across the load, the run and the end, and
//                    nothing else. Between two CYCLES lines of a batch file, DOSBox's shell adds
//                    a wait of its own that depends on where the emulated clock stands, up to
//                    2 ms; this times the program without it.
//
// The bare calls (bare_calls.hpp) print "N calls in C cycles".
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "benchmarks/dos/bare_calls.hpp"
#include "bios/video.hpp"
#include "capture/outcome_beep.hpp"
#include "capture/dos/command_tail.hpp"
#include "capture/dos/exec_program.hpp"
#include "runtime/dos/dos_memory.hpp"

namespace {

uint8_t tail[command_tail_size];

int run(int count, char** arguments) {
    if (count < 1 || !build_command_tail(count - 1, arguments + 1, tail)) {
        printf("usage: CYCLES RUN PROGRAM [ARGUMENTS]\n");
        return 1;
    }
    exec_parameters parameters = exec_block(dos_offset(tail));
    fflush(stdout);
    uint64_t start = time_stamp();
    uint16_t error = exec_program(program_segment(), dos_offset(arguments[0]), &parameters);
    uint64_t end = time_stamp();
    if (error != 0) {
        printf("CYCLES: cannot start %s (error %u)\n", arguments[0], unsigned(error));
        return 1;
    }
    printf("ran in %lu cycles\n", (unsigned long)uint32_t(end - start));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 1) {
        uint64_t now = time_stamp();
        // The counter in two halves: the run time prints 32-bit numbers.
        printf("cycles %lu %lu\n", (unsigned long)(now >> 32), (unsigned long)uint32_t(now));
        return 0;
    }
    if (strcmp(argv[1], "RUN") == 0) return run(argc - 2, argv + 2);
    bool read = strcmp(argv[1], "READ") == 0;
    bool beep = strcmp(argv[1], "BEEP") == 0;
    int calls = argc == 3 || (read && argc == 4) ? atoi(argv[2]) : 0;
    if (calls <= 0 || (!read && !beep && strcmp(argv[1], "PLOT") != 0)) {
        printf("usage: CYCLES [READ CALLS [MODE] | PLOT CALLS | BEEP BEEPS | RUN PROGRAM [ARGUMENTS]]\n");
        return 1;
    }
    if (beep) {
        uint64_t start = time_stamp();
        for (int i = 0; i < calls; ++i) beep_outcome(whole_picture);
        printf("%d beeps in %lu cycles\n", calls, (unsigned long)uint32_t(time_stamp() - start));
        return 0;
    }
    // Function 00h with the whole mode: set_video_mode keeps three bits of it.
    registers mode = {};
    mode.x.ax = uint16_t(read ? (argc == 4 ? atoi(argv[3]) : 4) : 5) & 0xFF;
    int86(video_interrupt, &mode);
    uint32_t cycles = bare_calls(read ? read_pixel_function : plot_pixel_function, uint32_t(calls));
    set_video_mode(2);
    printf("%d calls in %lu cycles\n", calls, (unsigned long)cycles);
    return 0;
}
