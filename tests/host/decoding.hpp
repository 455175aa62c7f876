// Decoding a byte string as rleshow would, with the decoder's pixel writes recorded.
#pragma once

#include <stdio.h>

#include <string>
#include <vector>

#include "bios/host/cga_model.hpp"
#include "bios/video.hpp"
#include "display/decode.hpp"
#include "tests/host/video_calls.hpp"

// Decodes the bytes, as a file, on the in-process screen just set to mode 5; the writes go to
// plots. Returns how many of the bytes the decoder read.
inline long decode_recording_plots(const std::string& bytes, std::vector<plot_call>& plots) {
    FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    cga_use_process_memory();
    set_video_mode(5);
    start_recording_plots();
    decode_picture(file);
    plots = stop_recording_plots();
    long read = ftell(file);
    fclose(file);
    return read;
}
