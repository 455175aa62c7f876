/*
 * Adapts bitmaps in memory to the shared decoder and encoder: bitmap_plot takes the decoder's
 * runs, and bitmap_raster answers the sampler's reads.
 */
#include "convert/stream_codec.hpp"

#include "format/encoder.hpp"
#include "format/picture_stream.hpp"

namespace {

struct bitmap_plot {
    bitmap& bits;

    void run(int16_t row, int16_t column, int16_t end) {
        // There is no bounds test here: the decoder hands over only rows below decoded_rows and
        // columns within the picture, which the bitmap must hold.
        uint8_t* pixels = bits.set.data() + size_t(row) * size_t(bits.width);
        for (; column != end; ++column) pixels[column] = 1;
    }
};

// A bitmap as the raster that the capture's sampler reads.
struct bitmap_raster {
    const bitmap& bits;

    pixel_row row_at(int16_t row) const {
        // As unsigned, row -1 becomes 65535, so rows above and below the bitmap alike get zero
        // columns and read as background.
        return {row, uint16_t(row) < uint16_t(bits.height) ? uint16_t(bits.width) : uint16_t(0)};
    }
    int16_t read_on_raster(int16_t row, int16_t column) const { return bits.at(row, column) ? 1 : 0; }
    int16_t read(pixel_row on, int16_t column) const {
        return uint16_t(column) < on.columns ? read_on_raster(on.row, column) : 0;
    }
};

}  // namespace

body_end decode_to_bitmap(const std::vector<uint8_t>& bytes, bitmap& screen) {
    screen = {shown_screen_columns, shown_screen_rows,
              std::vector<uint8_t>(size_t(shown_screen_columns) * shown_screen_rows)};
    byte_span_source source{bytes.data(), bytes.data() + bytes.size()};
    bitmap_plot plot{screen};
    return decode_stream(source, plot);
}

bool encode_bitmap(const bitmap& screen, const sampling_settings& settings, std::string& body,
                   std::string& problem) {
    // Static, so each call overwrites it; the text is copied into body before returning.
    static char text[longest_body_length + 1];
    encoded_text encoded = encode_window(bitmap_raster{screen}, settings, text, text + sizeof text);
    if (encoded.cut) {
        problem = "the picture needs more run characters than a body has";
        return false;
    }
    body.assign(text, encoded.end);
    return true;
}
