#include "convert/picture_on_screen.hpp"

#include "bios/host/cga_model.hpp"
#include "bios/video.hpp"
#include "capture/capture.hpp"
#include "display/decode.hpp"
#include "format/picture_stream.hpp"

bool draw_stream(FILE* file) {
    cga_use_process_memory();
    set_video_mode(5);
    decode_picture(file);
    // The decoder reads nothing after its stop byte, so it met the end of input only if the
    // stream was cut short.
    return feof(file) != 0;
}

bitmap read_screen(int width, int height) {
    bitmap bits{width, height, std::vector<uint8_t>(size_t(width) * size_t(height))};
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            bits.set[size_t(row) * size_t(width) + size_t(column)] =
                read_pixel(int16_t(row), int16_t(column)) != 0;
    return bits;
}

void draw_bitmap(const bitmap& bits, int16_t mode) {
    cga_use_process_memory();
    set_video_mode(mode);
    const int16_t colour = cga_raster_width(uint8_t(mode)) == 640 ? 1 : 3;
    for (int row = 0; row < bits.height; ++row)
        for (int column = 0; column < bits.width; ++column)
            if (bits.at(row, column)) plot_pixel(int16_t(row), int16_t(column), colour);
}

// The sampler and the encoder of the capture routine, into a text that holds the longest body
// there is: the picture is never cut.
bool capture_whole_picture(const sampling_settings& settings, std::string& body, std::string& problem) {
    static char text[longest_body_length + 1];
    encoded_text encoded = encode_screen(settings, text, text + sizeof text);
    if (encoded.cut) {
        problem = "the picture needs more run characters than a body has";
        return false;
    }
    body.assign(text, encoded.end);
    return true;
}
