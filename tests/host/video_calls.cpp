/*
 * Collects the pixel writes that the model reports to its presenter in one list shared by these
 * functions, hands the list over and empties it when recording stops, and checks such a list for
 * order, place and colour.
 */
#include "tests/host/video_calls.hpp"

#include <stdint.h>

#include "bios/host/cga_model.hpp"
#include "bios/video.hpp"
#include "format/picture_stream.hpp"

namespace {

std::vector<plot_call> calls;

void record_plot(const registers* asked) {
    if (asked->h.ah == 0x0C) calls.push_back({int16_t(asked->x.dx), int16_t(asked->x.cx), asked->h.al});
}

}  // namespace

void start_recording_plots() {
    calls.clear();
    cga_set_presenter(record_plot);
}

std::vector<plot_call> stop_recording_plots() {
    cga_set_presenter(nullptr);
    std::vector<plot_call> recorded;
    recorded.swap(calls);
    return recorded;
}

std::string first_plot_out_of_place(const std::vector<plot_call>& calls) {
    // Pixels are numbered row * picture_columns + column. Starting at -1 admits pixel 0 as the
    // first, and a pixel written twice counts as out of order.
    int previous = -1;
    for (const plot_call& p : calls) {
        if (p.row < 0 || p.row >= 200 || p.column < 0 || p.column >= picture_columns ||
            p.colour != 3 || p.row * picture_columns + p.column <= previous)
            return "plot at row " + std::to_string(p.row) + ", column " + std::to_string(p.column) +
                   " in colour " + std::to_string(p.colour) + " after pixel " + std::to_string(previous);
        previous = p.row * picture_columns + p.column;
    }
    return "";
}
