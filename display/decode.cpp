#include "display/decode.hpp"

#include <string.h>

#include "bios/video.hpp"
#include "format/decoder.hpp"
#include "format/picture_stream.hpp"

namespace {

constexpr int16_t plot_colour = 3;

// The file is read a chunk at a time, and the chunk's bytes always end where the chunk does, so
// that the loop that takes them holds no more than its place in a register and compares it with
// the chunk's end, a constant.
constexpr size_t chunk_size = 512;
unsigned char chunk[chunk_size];
unsigned char* const chunk_end = chunk + chunk_size;

// The next chunk's first byte, or chunk_end at the end of input and after a read error.
[[gnu::noinline]] const unsigned char* read_chunk(FILE* file) {
    size_t got = fread(chunk, 1, chunk_size, file);
    // A short read, the file's last, is moved to the chunk's end.
    if (got != chunk_size) memmove(chunk_end - got, chunk, got);
    return chunk_end - got;
}

struct file_source {
    FILE* file;
    const unsigned char* at;

    int16_t next() {
        if (__builtin_expect(at == chunk_end, 0)) {
            at = read_chunk(file);
            if (at == chunk_end) return EOF;
        }
        return *at++;
    }
    bool pair_at_hand() const { return at < chunk_end - 1; }
    int16_t take() { return *at++; }
};
static_assert(EOF < 0, "the end of input reads as a stop byte");

// The runs go to the BIOS one pixel at a time.
struct bios_plot {
    void run(int16_t row, int16_t column, int16_t end) { plot_pixels_on_raster(row, column, end, plot_colour); }
};

// For a mode without a raster: the stream is read all the same, and nothing is drawn.
struct no_plot {
    void run(int16_t, int16_t, int16_t) {}
};

}  // namespace

// Everything that a pixel costs is inline here: the read of a byte from the file's buffer and
// the write of a pixel.
[[gnu::flatten]] void decode_picture(FILE* file) {
    file_source source{file, chunk_end};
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
