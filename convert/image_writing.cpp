#include "convert/image_writing.hpp"

#include <vector>

#include "png/png_writing.hpp"

namespace {

// The first `width` pixels of a row packed eight pixels a byte, the leftmost in the high bit,
// foreground as 1.
void pack_row(const bitmap& bits, int row, int width, uint8_t* packed) {
    const uint8_t* set = &bits.set[size_t(row) * size_t(bits.width)];
    const int whole = width / 8;
    for (int byte = 0; byte < whole; ++byte, set += 8)
        packed[byte] = uint8_t(set[0] << 7 | set[1] << 6 | set[2] << 5 | set[3] << 4 | set[4] << 3 |
                               set[5] << 2 | set[6] << 1 | set[7]);
    if (const int rest = width % 8) {
        uint8_t byte = 0;
        for (int k = 0; k < rest; ++k) byte |= uint8_t(set[k] << (7 - k));
        packed[whole] = byte;
    }
}

// The screen's 4:3 shape over mode 5's 320 x 200: a pixel 5 wide to 6 high is 6 pixels a unit
// across to 5 down, so that a viewer that honours it shows the circles round.
constexpr uint32_t pixels_per_unit_across = screen_pixel.height, pixels_per_unit_down = screen_pixel.width;

}  // namespace

bool write_png(FILE* file, const bitmap& bits, int width, int height, pixel_shape shape,
               std::string& problem) {
    struct rows {
        const bitmap& bits;
        int width;
    } source{bits, width};
    png_layout layout{width, height, 1, nullptr, 0};
    if (shape == pixel_shape::screen) {
        layout.pixels_per_unit_across = pixels_per_unit_across;
        layout.pixels_per_unit_down = pixels_per_unit_down;
    }
    auto fill_row = [](void* context, int row, uint8_t* packed) {
        auto* r = static_cast<rows*>(context);
        pack_row(r->bits, row, r->width, packed);
    };
    // A failed write shows in the stream's error flag, which finishing the output checks, with
    // the reason.
    auto to_file = [](void* output, const uint8_t* bytes, size_t size) {
        fwrite(bytes, 1, size, static_cast<FILE*>(output));
        return true;
    };
    char reason[200];
    if (write_png(layout, fill_row, &source, to_file, file, reason, sizeof reason)) return true;
    problem = reason;
    return false;
}

void write_netpbm(FILE* file, const bitmap& bits, int width, int height, netpbm_format format) {
    if (format == netpbm_format::pbm) {
        std::vector<uint8_t> packed(size_t(width + 7) / 8);
        fprintf(file, "P4\n%d %d\n", width, height);
        for (int row = 0; row < height; ++row) {
            pack_row(bits, row, width, packed.data());
            fwrite(packed.data(), 1, packed.size(), file);
        }
        return;
    }
    const size_t samples = format == netpbm_format::ppm ? 3 : 1;
    std::vector<uint8_t> line(size_t(width) * samples);
    fprintf(file, "P%c\n%d %d\n255\n", format == netpbm_format::ppm ? '6' : '5', width, height);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column)
            for (size_t k = 0; k < samples; ++k)
                line[size_t(column) * samples + k] = bits.at(row, column) ? 255 : 0;
        fwrite(line.data(), 1, line.size(), file);
    }
}
