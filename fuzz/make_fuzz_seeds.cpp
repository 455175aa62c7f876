// Writes the seed corpus of the fuzzing targets: small picture streams that reach each part of the
// decoder, and small images in every format and PNG colour type that rleconv reads. The bundled
// examples join the stream seeds too (fuzz/run copies them).
//
//   make_fuzz_seeds DIR    writes DIR/streams/* and DIR/images/*
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "format/picture_stream.hpp"
#include "tests/convert/png_fixture.hpp"
#include "tests/host/stream_bytes.hpp"

namespace {

// Set by both writers and read once, when main returns: a seed that can't be written is reported,
// the remaining ones are still attempted, and the exit status is then 1.
bool failed = false;

void write_seed(const std::string& path, const std::string& bytes) {
    FILE* file = fopen(path.c_str(), "wb");
    // The tests run left to right, so nothing is written through a null file. The close counts
    // too, since buffered bytes may reach the disk, and fail, only then.
    if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || fclose(file) != 0) {
        perror(path.c_str());
        failed = true;
    }
}

void write_png_seed(const std::string& path, const png_fixture& fixture) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file || !write_png_fixture_to(file, fixture) || fclose(file) != 0) {
        fprintf(stderr, "%s: could not be written\n", path.c_str());
        failed = true;
    }
}

void write_streams(const std::string& dir) {
    const std::string opening = opening_sequence, closing = closing_sequence;
    // 94 + 94 + 68 = 256 pixels of background. The zeros are foreground runs, and the last one
    // completes the pair, so a repeated row starts on background again.
    const std::string background_row = runs({94, 0, 94, 0, 68, 0});
    write_seed(dir + "/empty-body", opening + closing);
    write_seed(dir + "/pairs",
               opening + runs({3, 2, 0, 1, 250 - 94 - 6, 0}) + runs({94, 10, 1, 1}) + closing);
    // Bytes that no writer produces: 0x7F and 0xFF read as 95, and 0xA1, with its bit 7 masked
    // off, as 1.
    write_seed(dir + "/bit-7-and-7f", opening + "\x7F\xA1\xFF\x7F" + runs({1, 2}) + closing);
    // 0x9B is the start byte with bit 7 set, which does not start a stream. "ab" is a separate
    // string because a and b are hex digits and would otherwise extend the escape.
    write_seed(dir + "/text-before", std::string("a line\r\n\x9B") + "ab" + opening + runs({5, 5}) + closing);
    // No stop byte, and an odd number of runs: the input ends between the two halves of a pair.
    write_seed(dir + "/cut-short", opening + runs({10, 20, 30}));
    // The carriage return reads as 13 - 32 = -19, a stop byte, just where the foreground run of
    // the pair is due.
    write_seed(dir + "/stop-in-second-place", opening + runs({3}) + "\r" + closing);
    // Runs of 95 carry the position down to row 199, column 250, where a foreground run goes on
    // past the last row of the screen.
    write_seed(dir + "/past-the-screen",
               opening + repeated(runs({95, 0}), 538) + runs({84, 10, 1, 1}) + closing);
    // Twenty rows of background, then one whole row of foreground, whose zeros are background
    // runs. The body stops after 21 rows.
    write_seed(dir + "/captured-rows",
               opening + repeated(background_row, 20) + runs({0, 94, 0, 94, 0, 68}) + closing);
}

// Samples of a small test pattern, from 0 to the maximum.
int sample(int row, int column, int channel, int maximum) {
    // The remainder, 0 to 10, is scaled so that both ends are reached: row 0, column 0, channel 0
    // gives 0, and column 5 gives 65 % 11 = 10, the maximum itself. With a maximum of 1, only a
    // remainder of 10 gives 1.
    return ((row * 7 + column * 13 + channel * 5) % 11) * maximum / 10;
}

// A PNG of width x height of one colour type: samples packed as libpng takes them.
png_fixture pattern_png(int width, int height, int colour_type, int depth, bool interlaced = false) {
    // A palette pixel is a single sample, its index, so it counts as one channel like grey.
    int channels = colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_PALETTE ? 1
                   : colour_type == PNG_COLOR_TYPE_GRAY_ALPHA                                  ? 2
                   : colour_type == PNG_COLOR_TYPE_RGB                                         ? 3
                                                                                               : 4;
    png_fixture f{width, height, colour_type, depth, {}};
    f.interlaced = interlaced;
    for (int row = 0; row < height; ++row) {
        std::vector<unsigned char> bytes;
        int bits = 0, pending = 0;
        for (int column = 0; column < width; ++column)
            for (int channel = 0; channel < channels; ++channel) {
                int value = sample(row, column, channel, (1 << depth) - 1);
                if (depth == 16) {
                    // PNG stores 16-bit samples high byte first.
                    bytes.push_back((unsigned char)(value >> 8));
                    bytes.push_back((unsigned char)value);
                } else if (depth == 8) {
                    bytes.push_back((unsigned char)value);
                } else {
                    // Depths 1, 2 and 4 divide 8, so a byte fills exactly and no sample straddles
                    // two. The leftmost pixel ends up in the highest bits.
                    pending = (pending << depth) | value;
                    bits += depth;
                    if (bits == 8) bytes.push_back((unsigned char)pending), bits = 0, pending = 0;
                }
            }
        // Each row starts on a new byte. Nine pixels of depth 1 leave one bit over, which moves up
        // by 7 to the top of a last byte.
        if (bits) bytes.push_back((unsigned char)(pending << (8 - bits)));
        f.rows.push_back(bytes);
    }
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        // One entry for every index that the samples can take, 2 to the power of the depth. The
        // casts wrap modulo 256 in the larger palettes.
        for (int i = 0; i < (1 << depth); ++i)
            f.palette.push_back({(png_byte)(i * 37), (png_byte)(255 - i * 11), (png_byte)(i * 97)});
        f.palette_alpha = {0, 128, 255};
        // PNG allows no more alpha entries than palette entries: at depth 1 the palette has two,
        // so the third alpha is dropped. Entries without an alpha are opaque.
        f.palette_alpha.resize(std::min(f.palette_alpha.size(), f.palette.size()));
    }
    return f;
}

// A Netpbm image of the test pattern: P1 to P6, at the given maximum value.
std::string pattern_netpbm(int format, int width, int height, int maxval, const char* comment = "") {
    // The comment text goes between the format and the width, and must end in a newline, or the
    // size would become part of the comment.
    std::string bytes = "P" + std::to_string(format) + "\n" + comment + std::to_string(width) + " " +
                        std::to_string(height) + "\n";
    // Bitmaps, P1 and P4, have no maximum value in their header.
    if (format != 1 && format != 4) bytes += std::to_string(maxval) + "\n";
    const int channels = format == 3 || format == 6 ? 3 : 1;
    for (int row = 0; row < height; ++row) {
        int pending = 0, bits = 0;
        for (int column = 0; column < width; ++column)
            for (int channel = 0; channel < channels; ++channel) {
                int value = sample(row, column, channel, format == 1 || format == 4 ? 1 : maxval);
                if (format <= 3) {
                    // In P3 all three samples of the last pixel get a newline, which is harmless:
                    // any white space separates plain samples.
                    bytes += std::to_string(value) + (column + 1 == width ? "\n" : " ");
                } else if (format == 4) {
                    pending = (pending << 1) | value;
                    if (++bits == 8) bytes.push_back(char(pending)), bits = 0, pending = 0;
                } else {
                    // Raw samples take two bytes, high byte first, once the maximum exceeds 255:
                    // 1000 is written as 03 E8.
                    if (maxval > 255) bytes.push_back(char(value >> 8));
                    bytes.push_back(char(value));
                }
            }
        // Only P4 leaves bits here. Its rows are padded to whole bytes, so 9 pixels take two.
        if (bits) bytes.push_back(char(pending << (8 - bits)));
    }
    return bytes;
}

void write_images(const std::string& dir) {
    struct {
        const char* name;
        int colour_type, depth;
    } types[] = {
        {"grey1", PNG_COLOR_TYPE_GRAY, 1},
        {"grey2", PNG_COLOR_TYPE_GRAY, 2},
        {"grey4", PNG_COLOR_TYPE_GRAY, 4},
        {"grey8", PNG_COLOR_TYPE_GRAY, 8},
        {"grey16", PNG_COLOR_TYPE_GRAY, 16},
        {"grey-alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        {"grey-alpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
        {"rgb8", PNG_COLOR_TYPE_RGB, 8},
        {"rgb16", PNG_COLOR_TYPE_RGB, 16},
        {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8},
        {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
        {"palette1", PNG_COLOR_TYPE_PALETTE, 1},
        {"palette2", PNG_COLOR_TYPE_PALETTE, 2},
        {"palette4", PNG_COLOR_TYPE_PALETTE, 4},
        {"palette8", PNG_COLOR_TYPE_PALETTE, 8},
    };
    // A width of 9 leaves a partly filled last byte at depths 1, 2 and 4: 9, 18 and 36 bits.
    for (auto& t : types)
        write_png_seed(dir + "/" + t.name + ".png", pattern_png(9, 5, t.colour_type, t.depth));
    // Both sides exceed 8, so the 8 x 8 interlacing pattern starts again within the image.
    write_png_seed(dir + "/interlaced-rgb8.png", pattern_png(11, 9, PNG_COLOR_TYPE_RGB, 8, true));
    write_png_seed(dir + "/interlaced-palette2.png", pattern_png(11, 9, PNG_COLOR_TYPE_PALETTE, 2, true));
    // Wider than the picture, so that it is scaled down.
    write_png_seed(dir + "/wide-grey1.png", pattern_png(300, 12, PNG_COLOR_TYPE_GRAY, 1));
    // Pixels twice as high as wide, by a pHYs chunk.
    png_fixture tall_pixels = pattern_png(9, 5, PNG_COLOR_TYPE_GRAY, 8);
    // Twice as many pixels to the unit across as down makes each pixel half as wide as it is high.
    tall_pixels.pixels_per_unit_across = 2;
    tall_pixels.pixels_per_unit_down = 1;
    write_png_seed(dir + "/tall-pixels-grey8.png", tall_pixels);

    write_seed(dir + "/plain.pbm", pattern_netpbm(1, 9, 5, 1, "# a comment\n"));
    write_seed(dir + "/plain.pgm", pattern_netpbm(2, 9, 5, 255));
    write_seed(dir + "/plain16.pgm", pattern_netpbm(2, 4, 3, 65535));
    write_seed(dir + "/plain.ppm", pattern_netpbm(3, 5, 4, 15));
    write_seed(dir + "/raw.pbm", pattern_netpbm(4, 9, 5, 1));
    write_seed(dir + "/raw.pgm", pattern_netpbm(5, 9, 5, 255));
    write_seed(dir + "/raw16.pgm", pattern_netpbm(5, 9, 5, 65535));
    write_seed(dir + "/raw.ppm", pattern_netpbm(6, 9, 5, 255, "#\n"));
    write_seed(dir + "/raw16.ppm", pattern_netpbm(6, 5, 4, 1000));
    // Higher than the picture's 192 rows, so it is scaled down, and 10 pixels a row leave 6 bits
    // of padding.
    write_seed(dir + "/tall-raw.pbm", pattern_netpbm(4, 10, 250, 1));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
        return 1;
    }
    const std::string dir = argv[1];
    // The parent comes first, as mkdir makes one level only. Its result is not checked: a
    // directory that exists already is fine, and one that could not be made shows when the seeds
    // in it fail to open.
    for (const char* sub : {"", "/streams", "/images"}) mkdir((dir + sub).c_str(), 0777);
    write_streams(dir + "/streams");
    write_images(dir + "/images");
    return failed ? 1 : 0;
}
