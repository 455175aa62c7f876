// PNG files of any colour type, bit depth and interlacing, written with libpng from the rows of
// samples as libpng takes them: inputs for rleconv's tests and the fuzzing seeds.
#pragma once

#include <png.h>
#include <stdio.h>

#include <vector>

struct png_fixture {
    int width, height, colour_type, bit_depth;
    std::vector<std::vector<unsigned char>> rows;
    std::vector<png_color> palette = {};
    std::vector<unsigned char> palette_alpha = {};
    bool interlaced = false;
    // A pHYs chunk: pixels a unit across and down, the unit unknown; 0 and 0 for none.
    png_uint_32 pixels_per_unit_across = 0, pixels_per_unit_down = 0;
};

// False when libpng refused the fixture.
inline bool write_png_fixture_to(FILE* file, const png_fixture& f) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Made before the jump point, so that an error's longjmp leaves it whole to be destroyed.
    std::vector<png_bytep> rows;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, f.width, f.height, f.bit_depth, f.colour_type,
                 f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!f.palette.empty()) png_set_PLTE(png, info, f.palette.data(), int(f.palette.size()));
    if (!f.palette_alpha.empty())
        png_set_tRNS(png, info, f.palette_alpha.data(), int(f.palette_alpha.size()), nullptr);
    if (f.pixels_per_unit_across || f.pixels_per_unit_down)
        png_set_pHYs(png, info, f.pixels_per_unit_across, f.pixels_per_unit_down, PNG_RESOLUTION_UNKNOWN);
    png_write_info(png, info);
    for (auto& row : f.rows) rows.push_back(const_cast<png_bytep>(row.data()));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
