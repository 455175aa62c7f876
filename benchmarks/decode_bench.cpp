// One decode through the whole chain: fgetc, plot_pixel, int86 and the adapter model.
//   typical: a bundled example as the encoder wrote it;
//   longest: the longest stream a writer writes, longest_body_length run characters
//            (alternating pixels, each row after the first beginning with the colour that
//            ended the row above).
#include <benchmark/benchmark.h>
#include <stdio.h>

#include <string>

#include "bios/host/adapter_model.hpp"
#include "bios/video.hpp"
#include "display/decode.hpp"
#include "format/picture_stream.hpp"

namespace {

std::string read_example(const char* name) {
    std::string bytes;
    FILE* file = fopen((std::string(EXAMPLES_DIRECTORY) + "/" + name).c_str(), "rb");
    if (!file) return bytes;
    for (int c; (c = fgetc(file)) != EOF;) bytes.push_back(char(c));
    fclose(file);
    return bytes;
}

std::string longest_stream() {
    std::string row = std::string(1, run_character(0)) + std::string(picture_columns, run_character(1));
    std::string bytes = opening_sequence;
    for (int i = 0; i < picture_rows; ++i) bytes += row;
    return bytes + closing_sequence;
}

void decode_stream(benchmark::State& state, std::string bytes) {
    if (bytes.empty()) {
        state.SkipWithError("no stream");
        return;
    }
    FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    adapter_use_process_memory();
    set_video_mode(5);
    for (auto _ : state) {
        rewind(file);
        decode_picture(file);
        benchmark::DoNotOptimize(adapter_screen()->memory[0]);
    }
    fclose(file);
    state.counters["run characters"] = double(bytes.size() - 7);
    state.counters["ns/pixel"] =
        benchmark::Counter(double(state.iterations()) * picture_rows * picture_columns,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DecodeTypical(benchmark::State& state) { decode_stream(state, read_example("testcard.rle")); }
void BM_DecodeLongest(benchmark::State& state) { decode_stream(state, longest_stream()); }

}  // namespace

BENCHMARK(BM_DecodeTypical)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeLongest)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
