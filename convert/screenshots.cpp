/*
 * Brings a screenshot back to the size of the screen it shows, so that each screen pixel is one
 * level again. take_as_screen lists the raster sizes of the graphics modes, finds those that go
 * into the image by whole factors, and tries them from the largest block down until one has
 * uniform blocks; shrink_uniform_blocks then reduces the image in place. The image changes only on
 * that success, and every other way out leaves it as it came.
 */
#include "convert/screenshots.hpp"

#include <algorithm>
#include <vector>

#include "sampling/rasters.hpp"

namespace {

// When every across x down block of the image holds one level, keeps one pixel of each block.
bool shrink_uniform_blocks(foreground_levels& image, int across, int down) {
    if (!blocks_are_uniform(image.level.data(), image.width, image.height, across, down)) return false;
    const size_t width = size_t(image.width);
    const int columns = image.width / across, rows = image.height / down;
    // Works within the one buffer: a pixel's new index is never above its old one, so nothing is
    // overwritten before it is read. With 2 x 2 blocks in 640 x 400, the first pixel of row 1
    // moves from index 1280 to 320.
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            image.level[size_t(row) * size_t(columns) + size_t(column)] =
                image.level[size_t(row) * size_t(down) * width + size_t(column) * size_t(across)];
    image.width = columns;
    image.height = rows;
    image.level.resize(size_t(columns) * size_t(rows));
    return true;
}

// The screens that a capture is taken of: the rasters of the graphics modes, each size once.
std::vector<raster> screen_sizes() {
    std::vector<raster> sizes;
    for (unsigned mode = 0; mode <= last_mode_with_raster; ++mode) {
        const raster r = raster_of(mode);
        // Sizes of 0 columns are left out, as take_as_screen divides by them.
        if (r.columns != 0 && std::none_of(sizes.begin(), sizes.end(), [&](const raster& s) {
                return s.columns == r.columns && s.rows == r.rows;
            }))
            sizes.push_back(r);
    }
    return sizes;
}

std::string size_of(int columns, int rows) { return std::to_string(columns) + " x " + std::to_string(rows); }

}  // namespace

bool take_as_screen(foreground_levels& image, std::string& problem) {
    struct enlargement {
        raster screen;
        int across, down;
    };
    std::vector<enlargement> enlargements;
    int widest = 0, tallest = 0;
    for (const raster& screen : screen_sizes()) {
        if (image.width == screen.columns && image.height == screen.rows) return true;
        widest = std::max(widest, int(screen.columns));
        tallest = std::max(tallest, int(screen.rows));
        if (image.width % screen.columns == 0 && image.height % screen.rows == 0)
            enlargements.push_back({screen, image.width / screen.columns, image.height / screen.rows});
    }
    // The largest blocks first: a 320 x 200 screen enlarged to 640 x 400 has uniform 1 x 2 blocks
    // as well as the 2 x 2 that make it.
    std::sort(enlargements.begin(), enlargements.end(), [](const enlargement& a, const enlargement& b) {
        return a.across * a.down > b.across * b.down;
    });
    for (const enlargement& e : enlargements)
        if (shrink_uniform_blocks(image, e.across, e.down)) return true;

    const std::string size = size_of(image.width, image.height);
    // This comes before the size limit below: 640 x 400 is within 640 x 480, yet without uniform
    // blocks it is refused, not taken as a smaller screen.
    if (!enlargements.empty()) {
        problem =
            "with the sampling options the image is a screen, or a screen enlarged in uniform blocks, and "
            "the blocks of this " +
            size + " are not uniform: ";
        for (size_t k = 0; k < enlargements.size(); ++k) {
            const enlargement& e = enlargements[k];
            problem += (k == 0                         ? ""
                        : k + 1 == enlargements.size() ? " or "
                                                       : ", ") +
                       size_of(e.across, e.down) + " (as " + size_of(e.screen.columns, e.screen.rows) +
                       " enlarged)";
        }
        return false;
    }
    // Reached only when no screen divides the image; a small one such as 300 x 180 goes through
    // unchanged.
    if (image.width <= widest && image.height <= tallest) return true;
    problem = "with the sampling options the image is a screen, at most " + size_of(widest, tallest) +
              ", or a screen enlarged by whole factors, and this one is " + size;
    return false;
}
