// One capture through the whole chain: sample_pixel, read_pixel, int86 and the adapter model.
#include <benchmark/benchmark.h>

#include "bios/host/adapter_model.hpp"
#include "bios/video.hpp"
#include "capture/capture.hpp"

namespace {

capture_state capture;

void capture_screen(benchmark::State& state, bool alternating) {
    adapter_use_process_memory();
    set_video_mode(4);
    if (alternating)
        for (int row = 0; row < 192; ++row)
            for (int column = 0; column < 256; ++column)
                if ((row + column) % 2 == 0) plot_pixel(int16_t(row + 5), int16_t(column + 32), 3);
    capture.settings = default_sampling;
    for (auto _ : state) {
        capture_picture(capture);
        benchmark::DoNotOptimize(capture.buffer[0]);
    }
    // Pixels of the rows the capture covered (the alternating screen is cut when the buffer is full).
    state.counters["rows"] = capture.result.rows_kept;
    state.counters["ns/pixel"] =
        benchmark::Counter(double(state.iterations()) * capture.result.rows_kept * 256,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CaptureBlank(benchmark::State& state) { capture_screen(state, false); }
void BM_CaptureAlternating(benchmark::State& state) { capture_screen(state, true); }

}  // namespace

BENCHMARK(BM_CaptureBlank)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CaptureAlternating)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
