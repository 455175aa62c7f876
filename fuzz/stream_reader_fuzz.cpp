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
#include <vector>

#include "tests/host/decoding.hpp"
#include "tests/host/video_calls.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<plot_call> plots;
    decode_recording_plots(std::string(reinterpret_cast<const char*>(data), size), plots);
    std::string problem = first_plot_out_of_place(plots);
    if (!problem.empty()) {
        fprintf(stderr, "decoder wrote outside its promise: %s\n", problem.c_str());
        abort();
    }
    return 0;
}
