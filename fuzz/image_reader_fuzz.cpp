// Any bytes, as a file, through rleconv's image readers (PNG and the Netpbm formats P1 to P6) and
// on through the fitting into the picture, threshold and dithering that every image read goes
// through, as rleconv and the browser page make a picture. A read either fails with a reason or
// gives an image of its stated size within the readers' bounds, and the pHYs that libpng found
// is the one that the picture's own reader finds in the bytes; bad memory accesses and
// undefined behaviour show through the sanitizers.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "convert/image_reading.hpp"
#include "format/picture_stream.hpp"
#include "image_to_picture/image_to_picture.hpp"

namespace {

[[noreturn]] void broken(const char* what) {
    fprintf(stderr, "image reader broke its promise: %s\n", what);
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file) abort();
    const file_kind kind = identify_file(file);
    foreground_levels image;
    std::string problem;
    // The last byte picks the polarity, the rule for levels and whether the pixels are taken as
    // the screen's, so that every way is read.
    const bool invert = data[size - 1] & 1;
    const level_rule rule = data[size - 1] & 2 ? level_rule::not_black : level_rule::lightness;
    const bool read = kind != file_kind::other && read_image(file, kind, rule, invert, image, problem);
    fclose(file);
    if (kind == file_kind::other) return 0;
    if (!read) {
        if (problem.empty()) broken("a failed read gave no reason");
        return 0;
    }
    if (image.width < 1 || image.height < 1 || image.width > largest_image_side ||
        image.height > largest_image_side || int64_t(image.width) * image.height > most_image_pixels)
        broken("the image's size is outside the bounds");
    if (image.level.size() != size_t(image.width) * size_t(image.height))
        broken("the levels do not fill the image");

    // libpng skips a pHYs chunk whose CRC is wrong with only a warning, and ignores one after
    // the image data, as the page's reader does.
    pixel_aspect declared{};
    const bool said = kind == file_kind::png && png_pixel_aspect(data, size, &declared);
    if (said != image.shape_declared ||
        (said && (declared.width != image.shape.width || declared.height != image.shape.height)))
        broken("libpng and png_pixel_aspect found different pixel shapes");

    const pixel_aspect shape = image_pixel_aspect(image.level.data(), image.width, image.height, data[size - 1] & 4,
                                                  said ? &declared : nullptr);
    const placement p = fit_in_picture(image.width, image.height, shape);
    if (p.width < 1 || p.height < 1 || p.left < 0 || p.top < 0 || p.left + p.width > picture_columns ||
        p.top + p.height > picture_rows)
        broken("the fitted image is not within the picture");
    static picture_work work;
    static uint8_t picture[picture_pixels];
    for (dithering kind : {dithering::none, dithering::floyd_steinberg, dithering::atkinson, dithering::ordered}) {
        picture_from_image(image.level.data(), image.width, image.height, shape, kind, 50, work, picture);
        for (int row = 0; row < picture_rows; ++row)
            for (int column = 0; column < picture_columns; ++column)
                if (picture[row * picture_columns + column] > 1 ||
                    (picture[row * picture_columns + column] &&
                     (row < p.top || row >= p.top + p.height || column < p.left || column >= p.left + p.width)))
                    broken("a pixel of the picture is set outside the fitted image");
    }
    return 0;
}
