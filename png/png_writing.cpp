/*
 * Drives libpng's writer through callbacks: the caller's filler packs each row into one reused
 * buffer, libpng compresses it, and the file's bytes leave through on_bytes for the caller's sink.
 * One struct on write_png's stack serves as both error pointer and I/O pointer, which is how the
 * callbacks reach the sink and the problem text. Any libpng error after the jump point is set
 * lands in on_error, which jumps back into write_png to free libpng's structures and return false.
 */
#include "png/png_writing.hpp"

#include <png.h>
#include <stdio.h>
#include <zlib.h>

#include <vector>

namespace {

struct writing {
    png_byte_sink sink;
    void* output;
    char* problem;
    size_t problem_size;
};

// Must not return, as libpng cannot go on after an error. A message too long for the buffer is cut
// by snprintf.
[[noreturn]] void on_error(png_structp png, png_const_charp message) {
    auto* w = static_cast<writing*>(png_get_error_ptr(png));
    snprintf(w->problem, w->problem_size, "cannot write the PNG image: %s", message);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_bytes(png_structp png, png_bytep bytes, png_size_t size) {
    auto* w = static_cast<writing*>(png_get_io_ptr(png));
    // png_error does not return, so a refusing sink is not called again.
    if (!w->sink(w->output, bytes, size)) png_error(png, "the output takes no more");
}

// Empty but needed: given no flush function, libpng would use its own, which treats the I/O
// pointer as a FILE.
void on_flush(png_structp) {}

}  // namespace

bool write_png(const png_layout& layout, png_row_filler fill_row, void* rows, png_byte_sink sink,
               void* output, char* problem, size_t problem_size) {
    writing w{sink, output, problem, problem_size};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        snprintf(problem, problem_size, "out of memory");
        return false;
    }
    // Made before the jump point, which a libpng error reaches through longjmp.
    std::vector<uint8_t> packed((size_t(layout.width) * size_t(layout.bits_per_pixel) + 7) / 8);
    png_color colours[256];
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &w, on_bytes, on_flush);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 6);
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
    png_set_IHDR(png, info, png_uint_32(layout.width), png_uint_32(layout.height), layout.bits_per_pixel,
                 layout.palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (layout.palette) {
        for (int i = 0; i < layout.palette_size; ++i)
            colours[i] = {png_byte(layout.palette[i] >> 16), png_byte(layout.palette[i] >> 8),
                          png_byte(layout.palette[i])};
        png_set_PLTE(png, info, colours, layout.palette_size);
    }
    if (layout.pixels_per_unit_across != 0)
        png_set_pHYs(png, info, layout.pixels_per_unit_across, layout.pixels_per_unit_down,
                     PNG_RESOLUTION_UNKNOWN);
    png_write_info(png, info);
    for (int row = 0; row < layout.height; ++row) {
        // The buffer still holds the row before, so the filler must set every byte.
        fill_row(rows, row, packed.data());
        png_write_row(png, packed.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
