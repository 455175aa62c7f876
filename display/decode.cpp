#include "display/decode.hpp"

#include "bios/video.hpp"
#include "format/decoder.hpp"
#include "format/picture_stream.hpp"

namespace {

constexpr int16_t plot_colour = 3;

struct file_source {
    FILE* file;
    int16_t next() { return int16_t(getc(file)); }
};
static_assert(EOF < 0, "the end of input reads as a stop byte");

// The runs go to the BIOS one pixel at a time.
struct bios_plot {
    void run(int16_t row, int16_t column, int16_t end) {
        do plot_pixel_on_raster(row, column, plot_colour);
        while (++column != end);
    }
};

// For a mode without a raster: the stream is read all the same, and nothing is drawn.
struct no_plot {
    void run(int16_t, int16_t, int16_t) {}
};

}  // namespace

// Everything that a pixel costs is inline here: the read of a byte from the file's buffer and
// the write of a pixel.
[[gnu::flatten]] void decode_picture(FILE* file) {
    file_source source{file};
    if (!find_body(source)) return;
    // Every pixel that a picture has lies on the raster of a graphics mode, which is 320 or 640
    // columns wide, and off the screen of a mode without one. The mode is the one set now.
    if (raster_now().columns >= picture_columns) {
        bios_plot plot;
        decode_body(source, plot);
    } else {
        no_plot plot;
        decode_body(source, plot);
    }
}
