// Draws the bundled example pictures on the model screen and writes each as a picture stream
// with the project's own encoder, so that every example can be made again from this file.
//
//   make_examples DIR     writes DIR/lines.rle, DIR/testcard.rle, DIR/fractal.rle, DIR/triangle.rle
#include <cstdio>
#include <string>

#include "bios/host/adapter_model.hpp"
#include "bios/video.hpp"
#include "capture/capture.hpp"
#include "format/picture_stream.hpp"
#include "tools/example_pictures.hpp"

namespace {

capture_state state = {{}, default_sampling, {}, {}};

// Picture coordinates onto the screen under the default sampling window.
void set_on_screen(int row, int column) {
    plot_pixel(int16_t(row + default_sampling.y_offset), int16_t(column + default_sampling.x_offset), 3);
}

bool write_example(const std::string& dir, const example_picture& picture) {
    std::string path = dir + "/" + picture.file_name;
    set_video_mode(4);
    draw_example(picture, set_on_screen);
    capture_picture(state);
    if (state.result.outcome != whole_picture) {
        std::fprintf(stderr, "make_examples: %s needs more than the capture buffer holds\n", path.c_str());
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        return false;
    }
    std::fputs(opening_sequence, file);
    std::fputs(state.buffer, file);
    std::fputs(closing_sequence, file);
    if (std::fclose(file) != 0) {
        std::perror(path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_examples DIR\n");
        return 1;
    }
    adapter_use_process_memory();
    for (int i = 0; i < example_picture_count; ++i)
        if (!write_example(argv[1], example_pictures[i])) return 1;
    return 0;
}
