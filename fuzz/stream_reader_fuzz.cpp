// Any bytes, as a file, through the stream decoder onto a fresh model screen. The model drops
// writes outside its raster without a sign, so the writes are watched on their way to it: each
// must be in colour 3, inside the picture's 256 columns and the screen's 200 rows, and at a pixel
// after the one before. A hang shows as the fuzzer's timeout, a bad memory access or undefined
// behaviour through the sanitizers.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "bios/video.hpp"
#include "display/decode.hpp"
#include "tests/host/video_calls.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static uint8_t nothing[1];
    FILE* file = fmemopen(const_cast<uint8_t*>(size ? data : nothing), size, "rb");
    if (!file) abort();
    set_video_mode(5);
    start_recording_plots();
    decode_picture(file);
    std::string problem = first_plot_out_of_place(stop_recording_plots());
    fclose(file);
    if (!problem.empty()) {
        fprintf(stderr, "decoder wrote outside its promise: %s\n", problem.c_str());
        abort();
    }
    return 0;
}
