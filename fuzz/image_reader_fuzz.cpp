// Any bytes, as a file, through rleconv's image readers (PNG and the Netpbm formats P1 to P6) and
// on through the scaling, threshold and dithering that every image read goes through. A read
// either fails with a reason or gives an image of its stated size within the readers' bounds;
// bad memory accesses and undefined behaviour show through the sanitizers.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "convert/fit_and_dither.hpp"
#include "convert/image_reading.hpp"
#include "format/picture_stream.hpp"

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
    // The last byte picks the polarity and the rule for levels, so every way is read.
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

    const int height = image.height;
    if (shrink_uniform_blocks(image, 1, 2) &&
        (image.height * 2 != height || image.level.size() != size_t(image.width) * size_t(image.height)))
        broken("halving the doubled rows gave another size");

    level_grid grid = fit_within(image, picture_columns, picture_rows);
    if (grid.width < 1 || grid.height < 1 || grid.width > picture_columns || grid.height > picture_rows ||
        grid.level.size() != size_t(grid.width) * size_t(grid.height))
        broken("the fitted image is not within the picture");
    bitmap thresholded = apply_threshold(grid, 50);
    if (thresholded.set.size() != grid.level.size()) broken("a bitmap does not cover the fitted image");
    for (dithering kind : {dithering::floyd_steinberg, dithering::atkinson, dithering::ordered})
        if (apply_dithering(grid, kind).set.size() != grid.level.size())
            broken("a bitmap does not cover the fitted image");
    return 0;
}
