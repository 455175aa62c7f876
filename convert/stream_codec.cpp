/*
 * Finds a picture stream in a file, decodes it to a bitmap, and encodes a bitmap as body text.
 * find_stream_in leaves the file just past the bytes it kept, so decode_to_bitmap needs those
 * bytes and the same file, with no read in between. encode_bitmap works apart from both.
 */
#include "convert/stream_codec.hpp"

#include <string.h>

#include "format/encoder.hpp"
#include "format/picture_stream.hpp"

stream_start_found find_stream_in(FILE* file, std::vector<uint8_t>& from_start) {
    from_start.clear();
    long skipped = 0;
    uint8_t block[65536];
    size_t got = 0;
    const uint8_t* first = nullptr;
    while (!first && (got = fread(block, 1, sizeof block, file)) > 0) {
        first = static_cast<const uint8_t*>(memchr(block, stream_start, got));
        if (!first) skipped += long(got);
    }
    if (!first) return {stream_start_kind::none, -1};
    skipped += first - block;
    // Kept to the block's end, even past longest_stream_length: the file has already moved beyond
    // these bytes.
    from_start.assign(first, static_cast<const uint8_t*>(block + got));
    while (from_start.size() < size_t(longest_stream_length)) {
        size_t room = size_t(longest_stream_length) - from_start.size();
        got = fread(block, 1, room < sizeof block ? room : sizeof block, file);
        if (got == 0) break;
        from_start.insert(from_start.end(), block, block + got);
    }
    stream_start_found found = find_stream_start(from_start.data(), long(from_start.size()));
    // The offset counted from from_start; with 65536 bytes skipped and a match at 10 in the second
    // block, 0 becomes 65546.
    if (found.offset >= 0) found.offset += skipped;
    return found;
}

namespace {

// The bytes kept, then the file.
struct kept_then_file_source {
    const uint8_t* at;
    const uint8_t* end;
    FILE* rest;

    int16_t next() {
        if (at != end) return int16_t(*at++);
        int c = getc(rest);
        return c == EOF ? int16_t(-1) : int16_t(c);
    }
};

}  // namespace

body_end decode_to_bitmap(const std::vector<uint8_t>& from_start, FILE* rest, bitmap& screen) {
    // Zeroed here because the plot writes only ones, and sized before the plot takes its pointer.
    screen = {shown_screen_columns, shown_screen_rows,
              std::vector<uint8_t>(size_t(shown_screen_columns) * shown_screen_rows)};
    kept_then_file_source source{from_start.data(), from_start.data() + from_start.size(), rest};
    byte_plot plot{screen.set.data(), screen.width};
    return decode_stream(source, plot);
}

bool encode_bitmap(const bitmap& screen, const sampling_settings& settings, std::string& body,
                   std::string& problem) {
    // Static, so calls share it; body gets its own copy.
    static char text[longest_body_length + 1];
    const byte_raster raster{screen.set.data(), uint16_t(screen.width), uint16_t(screen.height)};
    encoded_text encoded = encode_window(raster, settings, text, text + sizeof text);
    if (encoded.cut) {
        problem = "the picture needs more run characters than a body has";
        return false;
    }
    body.assign(text, encoded.end);
    return true;
}
