// capture_reference MODE SCREEN [OPTION...] FILE: the picture stream that RLEGRAB.COM should
// write when the nested shell draws test screen SCREEN in video mode MODE (hexadecimal) and asks
// for a capture, made on the host: the same drawing on the model of the adapter, the same
// command line into the sampling settings, the same capture routine. Prints the rows that the capture
// kept (192 when it was not cut) and the read-pixel calls that reached the adapter.
//
// capture_reference rasters: the raster of each mode that has one, a line each: the mode in
// hexadecimal, its columns and its rows, as the capture holds the BIOS to them.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bios/host/adapter_model.hpp"
#include "capture/capture.hpp"
#include "capture/command_line.hpp"
#include "format/picture_stream.hpp"
#include "tests/dos/fixtures/test_screens.hpp"

namespace {

long reads = 0;
capture_state state;

void count_reads(const registers* asked) {
    if (asked->h.ah == 0x0D) ++reads;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "rasters") == 0) {
        for (unsigned mode = 0; mode <= last_mode_with_raster; ++mode)
            if (raster_of(mode).rows != 0)
                printf("%x %u %u\n", mode, unsigned(raster_of(mode).columns), unsigned(raster_of(mode).rows));
        return 0;
    }
    if (argc < 4) {
        fprintf(stderr, "usage: capture_reference MODE SCREEN [OPTION...] FILE\n");
        return 2;
    }
    adapter_use_process_memory();
    if (!draw_test_screen(int16_t(strtol(argv[1], nullptr, 16)), int16_t(atoi(argv[2])))) {
        fprintf(stderr, "capture_reference: no screen %s in mode %s\n", argv[2], argv[1]);
        return 2;
    }
    // The options and the name follow SCREEN as they follow the program's name on its command line.
    bool numbered = false;
    const char* name = read_command_line(argc - 2, argv + 2, state.settings, numbered);
    adapter_set_presenter(count_reads);
    capture_picture(state);
    adapter_set_presenter(nullptr);
    FILE* file = fopen(name, "wb");
    if (!file || fputs(opening_sequence, file) == EOF || fputs(state.buffer, file) == EOF ||
        fputs(closing_sequence, file) == EOF || fclose(file) != 0) {
        fprintf(stderr, "capture_reference: cannot write %s\n", name);
        return 1;
    }
    printf("%d %ld\n", int(state.result.rows_kept), reads);
    return 0;
}
