// Any bytes through the stream decoder, its writes watched: each must be inside the picture's
// 256 columns and the screen's 200 rows, and at a pixel after the one before; and it reads
// nothing after the stop byte. A hang shows as the fuzzer's timeout, a bad memory access or undefined
// behaviour through the sanitizers.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/host/decoding.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const decoding decoded = decode_recording(std::string(reinterpret_cast<const char*>(data), size));
    std::string problem = first_plot_out_of_place(decoded.plots);
    if (decoded.end == body_end::end_of_input && decoded.read != long(size))
        problem = "the input ended at byte " + std::to_string(decoded.read) + " of " + std::to_string(size);
    if (decoded.end == body_end::stop_byte && !is_stop(run_length(data[decoded.read - 1])))
        problem = "the body ended at byte " + std::to_string(decoded.read - 1) + ", no stop byte";
    if (!problem.empty()) {
        fprintf(stderr, "decoder wrote outside its promise: %s\n", problem.c_str());
        abort();
    }
    return 0;
}
