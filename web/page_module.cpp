// The page's WebAssembly module: the programs' own stream decoder and encoder (format/) and
// the capture's sampler, built freestanding for the browser. The page hands over bytes and takes
// back pixels and stream text through the module's memory; each export below is one job.
//
// Showing: message_room, then next_stream for each stream of the message, each leaving its
// picture in picture_pixels and its stream text (as rlegrab writes it) in stream_text.
// Making: image_room, then take_image, which fits the image into the picture as rleconv does,
// then make_picture for each choice of two colours, which leaves the same.
#include <stddef.h>
#include <stdint.h>

#include "sampling/sampling.hpp"
#include "format/decoder.hpp"
#include "format/encoder.hpp"
#include "format/message_streams.hpp"
#include "format/picture_stream.hpp"
#include "format/stream_words.hpp"
#include "image_to_picture/image_to_picture.hpp"
#include "web/page_memory.hpp"

#define page_export(name) extern "C" __attribute__((export_name(name)))

namespace {

page_memory memory;

// The picture, one byte a pixel (1 foreground), with the rows below it that a reader still
// draws: decoding fills them, and nothing else looks at them.
uint8_t picture[decoded_rows][picture_columns];

// The picture as the page draws it: red, green, blue and alpha a pixel, the foreground white
// on black, as rleshow shows it and as rleconv writes it to PNG.
uint8_t picture_in_colour[picture_rows][picture_columns][4];

// The stream of the picture: the opening sequence, the body, the closing sequence.
constexpr size_t opening_length = sizeof opening_sequence - 1, closing_length = sizeof closing_sequence - 1;
char stream[longest_stream_length + 1];
size_t stream_length = 0;

message_stream found;

void copy(char* to, const char* from, size_t length) {
    for (size_t i = 0; i < length; ++i) to[i] = from[i];
}

// The stream of what the picture holds now, and the picture in colour.
void picture_done() {
    char* const body = stream + opening_length;
    // The text has room for the longest body, so it is never cut.
    const byte_raster raster{&picture[0][0], picture_columns, picture_rows};
    const encoded_text encoded = encode_window(raster, top_left_sampling, body, body + longest_body_length + 1);
    copy(stream, opening_sequence, opening_length);
    copy(encoded.end, closing_sequence, closing_length);
    stream_length = size_t(encoded.end + closing_length - stream);

    for (int row = 0; row < picture_rows; ++row)
        for (int column = 0; column < picture_columns; ++column) {
            const uint8_t level = picture[row][column] ? 255 : 0;
            uint8_t* colour = picture_in_colour[row][column];
            colour[0] = colour[1] = colour[2] = level;
            colour[3] = 255;
        }
}

void clear_picture() {
    for (auto& row : picture)
        for (uint8_t& pixel : row) pixel = 0;
}

}  // namespace

// Room for a message of `size` bytes, which the page writes there before next_stream; null when
// the browser grants no more memory.
page_export("message_room") uint8_t* message_room(uint32_t size) {
    memory.begin_job();
    return memory.room(size);
}

// Decodes the stream of the message (size bytes in its room) that begins at or after `from`
// (0 for the first; after that stream_after of the one before): 1 when there is one, 0 when
// there is no more.
page_export("next_stream") int next_stream(const uint8_t* message, uint32_t size, uint32_t from) {
    clear_picture();
    byte_plot plot{&picture[0][0], picture_columns};
    if (!decode_next_stream(message, long(size), long(from), plot, found)) return 0;
    picture_done();
    return 1;
}

page_export("stream_start") uint32_t stream_start_offset() { return uint32_t(found.start); }
page_export("stream_opened") int stream_opened() { return found.opened; }
page_export("stream_cut_short") int stream_cut_short() {
    // The decoder reads nothing after its stop byte, so it met the end of input only if the
    // stream was cut short.
    return found.end == body_end::end_of_input;
}
page_export("stream_after") uint32_t stream_after() { return uint32_t(found.after); }

page_export("picture_pixels") const uint8_t* coloured_picture() { return &picture_in_colour[0][0][0]; }
page_export("stream_text") const char* stream_text() { return stream; }
page_export("stream_text_length") uint32_t stream_text_length() { return uint32_t(stream_length); }

// ---- Making

namespace {

picture_work work;
placement fitted;  // where take_image put the image in the picture

}  // namespace

// Room for an image of `pixels` pixels in 8-bit red, green, blue and alpha (not premultiplied),
// then for the bytes of its file; null when the browser grants no more memory.
page_export("image_room") uint8_t* image_room(uint32_t pixels, uint32_t file_size) {
    memory.begin_job();
    if (pixels > (SIZE_MAX - file_size) / 4) return nullptr;
    return memory.room(size_t(pixels) * 4 + file_size);
}

// The image in its room, width x height pixels and the file's bytes after them, fitted into the
// picture as rleconv fits it: its levels by lightness (dark ones foreground when `invert`), its
// pixels' shape as the file declares it or as it is seen (the screen's when
// `as_screen_pixels`), scaled and centred. Its room is free again afterwards.
page_export("take_image") void take_image(uint8_t* room, uint32_t width, uint32_t height, uint32_t file_size,
                                          int invert, int as_screen_pixels) {
    const size_t pixels = size_t(width) * height;
    const uint8_t* file = room + pixels * 4;
    uint8_t* const levels = room;
    levels_of_rgba(room, pixels, level_rule::lightness, invert != 0, levels);
    pixel_aspect declared;
    const bool said = png_pixel_aspect(file, file_size, &declared);
    const pixel_aspect shape =
        image_pixel_aspect(levels, int(width), int(height), as_screen_pixels != 0, said ? &declared : nullptr);
    fitted = fit_levels(levels, int(width), int(height), shape, work);
}

// The largest image taken, as rleconv takes it.
page_export("largest_image_side") int image_side_limit() { return largest_image_side; }
page_export("most_image_pixels") int64_t image_pixel_limit() { return most_image_pixels; }

// The image that take_image fitted, in two colours: `kind` is image_to_picture's dithering
// (0 the threshold at `percent`, 1 Floyd-Steinberg, 2 Atkinson, 3 ordered).
page_export("make_picture") void make_picture(int kind, int percent) {
    clear_picture();
    fitted_picture(fitted, dithering(kind), percent, work, &picture[0][0]);
    picture_done();
}

// ---- What the page says of a damaged stream, in rleconv's words.

page_export("words_cut_short") const char* words_cut_short() { return cut_short_words; }
page_export("words_start_before") const char* words_start_before() { return other_start_words; }
page_export("words_start_after") const char* words_start_after() { return other_start_words_after; }
// The reader's name follows them.
page_export("words_no_stream") const char* words_no_stream() { return no_stream_words; }

// ---- The pixel's shape in a PNG file

namespace {

// The pHYs chunk that says the screen's 4:3 shape over mode 5's 320 x 200, as rleconv's PNG
// says it: a pixel 5 wide to 6 high is 6 pixels a unit across to 5 down, the unit unknown.
uint8_t shape_chunk_bytes[4 + 4 + 9 + 4] = {0, 0, 0, 9, 'p', 'H', 'Y', 's'};

void put_big_endian(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (24 - 8 * i));
}

}  // namespace

// The chunk, to follow the header of the PNG that the page makes of a canvas.
page_export("shape_chunk") const uint8_t* shape_chunk() {
    put_big_endian(shape_chunk_bytes + 8, screen_pixel.height);
    put_big_endian(shape_chunk_bytes + 12, screen_pixel.width);
    shape_chunk_bytes[16] = 0;
    put_big_endian(shape_chunk_bytes + 17, png_chunk_crc(shape_chunk_bytes + 4, 4 + 9));
    return shape_chunk_bytes;
}
page_export("shape_chunk_length") uint32_t shape_chunk_length() { return sizeof shape_chunk_bytes; }
