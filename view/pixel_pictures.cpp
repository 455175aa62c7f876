#include "view/pixel_pictures.hpp"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "png/png_writing.hpp"

namespace {

// Where each of the frame's columns starts among width columns scaled nearest-pixel: column x of
// the scaled picture shows the frame's column x * frame_width / width, so frame column c covers
// the scaled columns from starts[c] to before starts[c + 1] (none when scaled down past it).
std::vector<int> scaled_starts(int frame_width, int width) {
    std::vector<int> starts(size_t(frame_width) + 1);
    for (int c = 0; c <= frame_width; ++c) starts[size_t(c)] = int((long(c) * width + frame_width - 1) / frame_width);
    return starts;
}

// A run of n sixels of one value: repeated as they are up to three, else as a repeat count.
void append_run(std::string& text, int n, uint8_t sixel) {
    char c = char('?' + sixel);
    if (n > 3) {
        char count[16];
        int length = snprintf(count, sizeof count, "!%d", n);
        text.append(count, size_t(length));
        text += c;
    } else {
        text.append(size_t(n), c);
    }
}

// One colour's sixels across the band whose six rows are the frame's rows `rows`: runs of one
// value over the frame's columns, each as long as its columns are when scaled; the run of empty
// sixels that ends the line is left out.
void append_colour_line(std::string& text, const screen_frame& frame, const int* rows, uint8_t colour,
                        const std::vector<int>& starts) {
    const uint8_t* lines[6];
    for (int k = 0; k < 6; ++k) lines[k] = frame.colours + size_t(rows[k]) * size_t(frame.width);
    int run = 0;
    uint8_t value = 0;
    for (int c = 0; c < frame.width; ++c) {
        uint8_t sixel = uint8_t((lines[0][c] == colour) | (lines[1][c] == colour) << 1 |
                                (lines[2][c] == colour) << 2 | (lines[3][c] == colour) << 3 |
                                (lines[4][c] == colour) << 4 | (lines[5][c] == colour) << 5);
        int length = starts[size_t(c) + 1] - starts[size_t(c)];
        if (sixel != value && run > 0) {
            append_run(text, run, value);
            run = 0;
        }
        value = sixel;
        run += length;
    }
    if (run > 0 && value != 0) append_run(text, run, value);
}

bool append_to_string(void* output, const uint8_t* bytes, size_t size) {
    static_cast<std::string*>(output)->append(reinterpret_cast<const char*>(bytes), size);
    return true;
}

// The rows of the scaled picture for PNG: each packed once for each row of the frame that they
// show, and copied while the frame's row repeats.
struct scaled_rows {
    const screen_frame* frame;
    int width, height, bits;
    std::vector<int> column_of;  // the frame's column under each scaled column
    std::vector<uint8_t> last;   // the last row packed
    int last_frame_row;
};

void fill_scaled_row(void* context, int row, uint8_t* packed) {
    auto* s = static_cast<scaled_rows*>(context);
    int frame_row = int(long(row) * s->frame->height / s->height);
    size_t size = s->last.size();
    if (frame_row != s->last_frame_row) {
        const uint8_t* line = s->frame->colours + size_t(frame_row) * size_t(s->frame->width);
        memset(s->last.data(), 0, size);
        int per_byte = 8 / s->bits;
        for (int x = 0; x < s->width; ++x) {
            int shift = 8 - s->bits * (x % per_byte + 1);
            s->last[size_t(x / per_byte)] |= uint8_t(line[s->column_of[size_t(x)]] << shift);
        }
        s->last_frame_row = frame_row;
    }
    memcpy(packed, s->last.data(), size);
}

std::string base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t size = bytes.size();
    for (size_t i = 0; i < size; i += 3) {
        uint32_t bits = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < size) bits |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < size) bits |= uint8_t(bytes[i + 2]);
        text += digits[bits >> 18 & 63];
        text += digits[bits >> 12 & 63];
        text += i + 1 < size ? digits[bits >> 6 & 63] : '=';
        text += i + 2 < size ? digits[bits & 63] : '=';
    }
    return text;
}

}  // namespace

std::string sixel_picture(const screen_frame& frame, int width, int height) {
    std::vector<int> starts = scaled_starts(frame.width, width);
    bool used[frame_most_colours] = {};
    for (long i = 0; i < long(frame.width) * frame.height; ++i) used[frame.colours[i]] = true;
    // The raster attributes: square pixels, and the picture's size.
    char text_start[64];
    snprintf(text_start, sizeof text_start, "\033P0;1;0q\"1;1;%d;%d", width, height);
    std::string text = text_start;
    for (int colour = 0; colour < frame.palette_size; ++colour) {
        if (!used[colour]) continue;
        uint32_t rgb = frame.palette[colour];
        char definition[32];
        int length = snprintf(definition, sizeof definition, "#%d;2;%d;%d;%d", colour,
                              int(((rgb >> 16) & 255) * 100 + 127) / 255, int(((rgb >> 8) & 255) * 100 + 127) / 255,
                              int((rgb & 255) * 100 + 127) / 255);
        text.append(definition, size_t(length));
    }
    char fill[32];
    int previous_rows[6] = {-1, -1, -1, -1, -1, -1};
    size_t previous_start = 0, previous_end = 0;
    for (int band = 0; band < height / 6; ++band) {
        int rows[6];
        for (int k = 0; k < 6; ++k) rows[k] = int(long(band * 6 + k) * frame.height / height);
        if (band > 0) text += '-';
        // A band of the same rows as the one before is the same band again.
        if (memcmp(rows, previous_rows, sizeof rows) == 0) {
            text.append(text, previous_start, previous_end - previous_start);
            continue;
        }
        memcpy(previous_rows, rows, sizeof rows);
        previous_start = text.size();
        long count[frame_most_colours] = {};
        for (int k = 0; k < 6; ++k) {
            const uint8_t* line = frame.colours + size_t(rows[k]) * size_t(frame.width);
            for (int c = 0; c < frame.width; ++c) ++count[line[c]];
        }
        int most = 0;
        for (int colour = 1; colour < frame.palette_size; ++colour)
            if (count[colour] > count[most]) most = colour;
        int length = snprintf(fill, sizeof fill, "#%d", most);
        text.append(fill, size_t(length));
        append_run(text, width, 63);
        for (int colour = 0; colour < frame.palette_size; ++colour) {
            if (colour == most || count[colour] == 0) continue;
            length = snprintf(fill, sizeof fill, "$#%d", colour);
            text.append(fill, size_t(length));
            append_colour_line(text, frame, rows, uint8_t(colour), starts);
        }
        previous_end = text.size();
    }
    text += "\033\\";
    return text;
}

bool png_picture(const screen_frame& frame, int width, int height, std::string* png) {
    int bits = frame.palette_size <= 2 ? 1 : frame.palette_size <= 4 ? 2 : frame.palette_size <= 16 ? 4 : 8;
    scaled_rows rows{&frame, width, height, bits, std::vector<int>(size_t(width)),
                     std::vector<uint8_t>((size_t(width) * size_t(bits) + 7) / 8), -1};
    for (int x = 0; x < width; ++x) rows.column_of[size_t(x)] = int(long(x) * frame.width / width);
    png_layout layout{width, height, bits, frame.palette, frame.palette_size};
    char problem[200];
    png->clear();
    return write_png(layout, fill_scaled_row, &rows, append_to_string, png, problem, sizeof problem);
}

std::string kitty_picture(const std::string& png, int columns, int rows) {
    std::string data = base64(png);
    constexpr size_t piece = 4096;
    std::string text;
    text.reserve(data.size() + data.size() / piece * 16 + 64);
    char control[96];
    for (size_t start = 0; start < data.size() || start == 0; start += piece) {
        bool last = start + piece >= data.size();
        if (start == 0)
            snprintf(control, sizeof control, "\033_Ga=T,f=100,q=2,c=%d,r=%d,m=%d;", columns, rows, last ? 0 : 1);
        else
            snprintf(control, sizeof control, "\033_Gm=%d;", last ? 0 : 1);
        text += control;
        text.append(data, start, piece);
        text += "\033\\";
    }
    return text;
}

std::string iterm2_picture(const std::string& png, int columns, int rows) {
    char control[128];
    snprintf(control, sizeof control, "\033]1337;File=inline=1;size=%zu;width=%d;height=%d;preserveAspectRatio=0:",
             png.size(), columns, rows);
    return control + base64(png) + "\a";
}
