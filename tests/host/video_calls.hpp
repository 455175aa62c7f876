// The pixel writes that reach the platform, recorded for tests. While recording, the recorder is
// the model's presenter (cga_set_presenter), so every call of interrupt 10h that the video
// operations issue comes here once the model has answered it; the model hides writes outside
// its raster, the recording does not. The operations themselves stay as they are.
#pragma once

#include <string>
#include <vector>

struct plot_call {
    int row, column, colour;  // DX and CX as signed 16-bit values, AL
};

// Starts recording function 0Ch of interrupt 10h, forgetting what was recorded before. The
// model has no other presenter meanwhile.
void start_recording_plots();

// The calls recorded since the start, in order; recording stops, and the model has no presenter.
std::vector<plot_call> stop_recording_plots();

// What the decoder promises of its writes: each in colour 3, inside the picture's 256 columns and
// the screen's 200 rows, and each at a pixel after the one before. Empty when the calls keep
// that; otherwise the first call that breaks it, described.
std::string first_plot_out_of_place(const std::vector<plot_call>& calls);
