#include "convert/picture_on_screen.hpp"

#include "bios/host/cga_model.hpp"
#include "bios/video.hpp"
#include "capture/capture.hpp"
#include "display/decode.hpp"
#include "format/picture_stream.hpp"

namespace {

// Where the text of the first `rows` rows ends in a body that the capture routine wrote: just
// after the run character that completes the last of them. Every row end ends a run there.
bool end_of_rows(const char* text, int rows, size_t* end) {
    const long wanted = long(rows) * picture_columns;
    long covered = 0;
    size_t i = 0;
    while (covered < wanted) {
        int16_t length = run_length(uint8_t(text[i]));
        if (is_stop(length)) return false;
        covered += length;
        ++i;
    }
    *end = i;
    return covered == wanted;
}

}  // namespace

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
            bits.set[size_t(row) * size_t(width) + size_t(column)] = read_pixel(int16_t(row), int16_t(column)) != 0;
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

void sample_top_left() {
    column_scale = 1;
    x_offset = 0;
    y_offset = 0;
    pair_rule = 0;
}

// The picture goes through the capture routine in bands of rows, each as many whole rows as the
// capture buffer holds (the routine cuts a capture after the last whole row that fits), and the
// bands' texts are joined at row boundaries.
//
// A row's text depends on its own pixels and on one thing more: the colour in which the row
// above ended, since the run after a row end has the other colour. A capture starts with a
// background run, as if the row above had ended in foreground. So every band after the first is
// captured from one row early, the last row of the band before, and the text of that row is
// dropped: the band's first row then begins with the colour it has in the whole picture.
// Moving the window down is moving y_offset; the capture routine itself is unchanged.
bool capture_whole_picture(std::string& body, std::string& problem) {
    const int16_t window_top = y_offset;
    body.clear();
    int16_t done = 0;
    bool sound = true;
    while (done < picture_rows) {
        const int16_t lead = done > 0 ? 1 : 0;
        const int16_t first = int16_t(done - lead);
        y_offset = int16_t(window_top + first);  // wraps in 16 bits, as sample_pixel's sum does
        capture_picture();
        int16_t rows = capture_rows_kept;
        if (rows > picture_rows - first) rows = int16_t(picture_rows - first);
        size_t from = 0, to = 0;
        if (rows <= lead || !end_of_rows(capture_buffer, lead, &from) ||
            !end_of_rows(capture_buffer, rows, &to)) {
            sound = false;
            break;
        }
        body.append(capture_buffer + from, to - from);
        done = int16_t(first + rows);
    }
    y_offset = window_top;
    if (!sound) {
        problem = "the capture routine wrote a body that does not end at a row boundary";
        return false;
    }
    // A last row that ends in background leaves an odd count: a foreground run of 0 closes the
    // last pair, as at the end of every capture.
    if (body.size() % 2 != 0) body += run_character(0);
    return true;
}
