#include "convert/image_writing.hpp"

#include <png.h>

#include <vector>

#include "convert/png_errors.hpp"

namespace {

// One row packed eight pixels a byte, the leftmost in the high bit, foreground as 1.
void pack_row(const bitmap& bits, int row, uint8_t* packed) {
    for (int column = 0; column < bits.width; column += 8) {
        uint8_t byte = 0;
        for (int k = 0; k < 8 && column + k < bits.width; ++k)
            if (bits.at(row, column + k)) byte |= uint8_t(0x80 >> k);
        packed[column / 8] = byte;
    }
}

}  // namespace

bool write_png(FILE* file, const bitmap& bits, std::string& problem) {
    png_failure failure{};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        problem = "out of memory";
        return false;
    }
    // Made before the jump point, which a libpng error reaches through longjmp.
    std::vector<uint8_t> packed(size_t(bits.width + 7) / 8);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        problem = std::string("cannot write the PNG image: ") + failure.message;
        return false;
    }
    png_init_io(png, file);
    // Grey at one bit a pixel: 1 is white, the foreground.
    png_set_IHDR(png, info, png_uint_32(bits.width), png_uint_32(bits.height), 1, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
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
