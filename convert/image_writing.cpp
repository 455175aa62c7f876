#include "convert/image_writing.hpp"

#include <png.h>

#include <vector>

#include "convert/png_errors.hpp"

namespace {

// One row packed eight pixels a byte, the leftmost in the high bit, foreground as 1.
void pack_row(const bitmap& bits, int row, uint8_t* packed) {
    const uint8_t* set = &bits.set[size_t(row) * size_t(bits.width)];
    const int whole = bits.width / 8;
    for (int byte = 0; byte < whole; ++byte, set += 8)
        packed[byte] = uint8_t(set[0] << 7 | set[1] << 6 | set[2] << 5 | set[3] << 4 | set[4] << 3 |
                               set[5] << 2 | set[6] << 1 | set[7]);
    if (const int rest = bits.width % 8) {
        uint8_t byte = 0;
        for (int k = 0; k < rest; ++k) byte |= uint8_t(set[k] << (7 - k));
        packed[whole] = byte;
    }
}

// The screen's 4:3 shape over mode 5's 320 x 200: 6 pixels a unit across to 5 down, so that a
// viewer that honours it shows a pixel 5 wide to 6 high and the circles round.
constexpr png_uint_32 pixels_per_unit_across = 6, pixels_per_unit_down = 5;

// For rows of one bit a pixel the filters gain nothing: a filtered byte mixes eight pixels with
// the eight above. A middle level of zlib compresses runs and repeated rows nearly as well as
// the highest, in half the time.
constexpr int compression_level = 5;

}  // namespace

bool write_png(FILE* file, const bitmap& bits, pixel_shape shape, std::string& problem) {
    png_failure failure{};
    png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning,
                                                &failure, on_png_malloc, on_png_free);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        problem = out_of_memory;
        return false;
    }
    // Made before the jump point, which a libpng error reaches through longjmp.
    std::vector<uint8_t> packed(size_t(bits.width + 7) / 8);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        problem = failure.out_of_memory ? out_of_memory
                                        : std::string("cannot write the PNG image: ") + failure.message;
        return false;
    }
    png_init_io(png, file);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, compression_level);
    // Grey at one bit a pixel: 1 is white, the foreground.
    png_set_IHDR(png, info, png_uint_32(bits.width), png_uint_32(bits.height), 1, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (shape == pixel_shape::screen)
        png_set_pHYs(png, info, pixels_per_unit_across, pixels_per_unit_down, PNG_RESOLUTION_UNKNOWN);
    png_write_info(png, info);
    for (int row = 0; row < bits.height; ++row) {
        pack_row(bits, row, packed.data());
        png_write_row(png, packed.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

void write_netpbm(FILE* file, const bitmap& bits, netpbm_format format) {
    if (format == netpbm_format::pbm) {
        std::vector<uint8_t> packed(size_t(bits.width + 7) / 8);
        fprintf(file, "P4\n%d %d\n", bits.width, bits.height);
        for (int row = 0; row < bits.height; ++row) {
            pack_row(bits, row, packed.data());
            fwrite(packed.data(), 1, packed.size(), file);
        }
        return;
    }
    const size_t samples = format == netpbm_format::ppm ? 3 : 1;
    std::vector<uint8_t> line(size_t(bits.width) * samples);
    fprintf(file, "P%c\n%d %d\n255\n", format == netpbm_format::ppm ? '6' : '5', bits.width, bits.height);
    for (int row = 0; row < bits.height; ++row) {
        for (int column = 0; column < bits.width; ++column)
            for (size_t k = 0; k < samples; ++k)
                line[size_t(column) * samples + k] = bits.at(row, column) ? 255 : 0;
        fwrite(line.data(), 1, line.size(), file);
    }
}
