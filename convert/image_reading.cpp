/*
 * Turns a PNG or Netpbm file into one foreground level a pixel, and recognises formats by their
 * first bytes. A caller passes the answer of identify_file to read_image, which hands over to
 * read_png or a netpbm_reader; both start at the file's first byte, where the identifying
 * functions leave it. Both check the size with too_large before image.level gets its memory.
 * Failure is a false return with the reason in problem, a read error of the stream taking
 * precedence over what the short data looked like. The image may be partly filled by then, so it
 * is usable only after true.
 */
#include "convert/image_reading.hpp"

#include <errno.h>
#include <png.h>
#include <string.h>

#include <utility>
#include <vector>

#include "convert/png_errors.hpp"

namespace {

constexpr uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// True, with the reason in problem, when a side or the pixel count is over its limit; a value
// equal to the limit passes. The sides come in as 64-bit numbers so that the product is exact:
// 65536 x 65536 is 4294967296, which 32 bits cannot hold.
bool too_large(int64_t width, int64_t height, std::string& problem) {
    for (auto [side, length] : {std::pair{"width", width}, std::pair{"height", height}})
        if (length > largest_image_side) {
            problem = std::string("the ") + side + " " + std::to_string(length) + " is more than the " +
                      std::to_string(largest_image_side) + " that rleconv reads";
            return true;
        }
    if (width * height <= most_image_pixels) return false;
    problem = std::to_string(width) + " x " + std::to_string(height) + " pixels is more than the " +
              std::to_string(most_image_pixels) + " that rleconv reads";
    return true;
}

// Tells a failed read from a plain end of file, since getc and fread report both alike. It takes
// the reason from errno, so it has to run before another call can change that. When it returns
// false, problem is untouched and the caller supplies its own words.
bool read_failed(FILE* file, std::string& problem) {
    if (!ferror(file)) return false;
    problem = std::string("read error: ") + strerror(errno);
    return true;
}

// ---- PNG

// The longest chunk that rleconv accepts. Apart from the image data and its palette, every
// chunk is skipped unread, so this bounds only what a file may claim: a 43-byte file whose text
// chunk claims 2 GB is refused at that chunk's header rather than given the memory.
constexpr png_alloc_size_t longest_png_chunk = 8u << 20;

bool read_png(FILE* file, level_rule rule, bool invert, foreground_levels& image, std::string& problem) {
    png_failure failure{};
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning,
                                               &failure, on_png_malloc, on_png_free);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        // Either creation may have failed, so png may be null here; libpng's destroy call accepts
        // that.
        png_destroy_read_struct(&png, nullptr, nullptr);
        problem = out_of_memory;
        return false;
    }
    // Everything that lives across a libpng call is made before the jump point: a libpng error
    // comes back here through longjmp, past only libpng's own frames.
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    // setjmp returns 0 the first time and the reading goes on below. A libpng error in any later
    // call lands here again with a nonzero value, so this block is the one clean-up for them all.
    // The reasons are tried from the most basic: a read error, then refused memory, then libpng's
    // own message with its warning, if there was one.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (!read_failed(file, problem)) {
            if (failure.out_of_memory) {
                problem = out_of_memory;
                return false;
            }
            problem = std::string("not a readable PNG image: ") + failure.message;
            if (failure.warning[0]) problem += std::string(" (") + failure.warning + ")";
        }
        return false;
    }
    png_set_chunk_malloc_max(png, longest_png_chunk);
    // Text, colour profiles and the rest change nothing that rleconv reads; the pixel's shape
    // does.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static const png_byte pixel_shape_chunk[] = "pHYs";
    // This exception must follow the general call above, which would otherwise put pHYs back among
    // the skipped chunks.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, pixel_shape_chunk, 1);
    png_init_io(png, file);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    png_uint_32 across = 0, down = 0;
    int unit = 0;
    // The density is looked at only when the chunk is there, so across and down are never used
    // unset. The unit is not passed on: the shape of a pixel depends on the ratio of the two
    // densities alone.
    image.shape_declared = png_get_pHYs(png, info, &across, &down, &unit) != 0 &&
                           pixel_aspect_of_density(across, down, &image.shape);
    // This comes after the header is read and before the buffers are sized, so a small file that
    // claims huge sides costs no pixel memory. The return is an ordinary one, not a libpng error,
    // and so has to free the structures itself.
    if (too_large(width, height, problem)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Every colour type arrives as 8-bit red, green, blue and alpha.
    png_set_expand(png);
    // Sixteen-bit samples are scaled to eight bits, not cut to their high byte.
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    // Pixels without alpha of their own get 0xFF, opaque; those that have it, or gained it from a
    // transparency chunk through the expansion above, keep it.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Interlace handling has to be asked for before png_read_update_info, which settles the row
    // layout. The call returns the number of passes: 7 for an interlaced image, 1 otherwise.
    const bool interlaced = png_set_interlace_handling(png) > 1;
    png_read_update_info(png, info);
    // The buffers below are sized from row_bytes while levels_of_rgba is given only the width, so
    // the two must agree at four bytes a pixel. A mismatch goes to the jump point as a libpng
    // error.
    const size_t row_bytes = png_get_rowbytes(png, info);
    if (row_bytes != size_t(width) * 4)
        png_error(png, "the transformations left other than four bytes a pixel");
    image.width = int(width);
    image.height = int(height);
    image.level.resize(size_t(width) * height);
    if (interlaced) {
        // The passes fill in each row in turn, so the whole image is kept until the last.
        pixels.resize(row_bytes * height);
        rows.resize(height);
        // These pointers lead into pixels, which must not be resized while they are in use.
        for (png_uint_32 row = 0; row < height; ++row) rows[row] = &pixels[row * row_bytes];
        png_read_image(png, rows.data());
        for (png_uint_32 row = 0; row < height; ++row)
            levels_of_rgba(rows[row], width, rule, invert, &image.level[size_t(row) * width]);
    } else {
        // Without interlacing a row is complete once read, so one row's buffer serves the whole
        // image.
        pixels.resize(row_bytes);
        for (png_uint_32 row = 0; row < height; ++row) {
            png_read_row(png, pixels.data(), nullptr);
            levels_of_rgba(pixels.data(), width, rule, invert, &image.level[size_t(row) * width]);
        }
    }
    // Reads on to the end of the PNG, so a file that is cut short or damaged after its last row is
    // still refused, through the jump point.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// ---- Netpbm

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Consumes the line end too. For the callers that skip white space a comment thus vanishes
// entirely, and an end of file inside it shows at their next getc.
void skip_comment(FILE* file) {
    int c;
    do c = getc(file);
    while (c != EOF && c != '\n' && c != '\r');
}

// Reads one Netpbm image in a single forward pass, with at most one character put back at a time.
// The header sets width, height and maxval, on which the sample readers then rely; maxval stays 1
// for P1 and P4, whose headers have none.
struct netpbm_reader {
    FILE* file;
    int format;  // 1 to 6, from the magic number P1 to P6
    level_rule rule;
    int width = 0, height = 0, maxval = 1;
    std::string& problem;

    // Returns false in both cases, so that a caller can return its result directly.
    bool truncated() {
        if (read_failed(file, problem)) return false;
        problem = "the image ends before the last of the " + std::to_string(height) +
                  " rows that its header declares";
        return false;
    }

    // A number of the header, after white space and comments; the character after its digits
    // must be white space or a comment.
    bool header_number(const char* what, int largest, int* value) {
        int c;
        for (;;) {
            c = getc(file);
            if (c == '#')
                skip_comment(file);
            else if (!is_space(c))
                break;
        }
        if (c == EOF) {
            if (read_failed(file, problem)) return false;
            problem = std::string("the header ends before its ") + what;
            return false;
        }
        if (!is_digit(c)) {
            problem = std::string("the header's ") + what + " is not a whole number";
            return false;
        }
        // The limit is checked after each digit, so number stays below about ten times largest and
        // cannot overflow however many digits follow. With a limit of 65535, 99999999 is refused
        // at its fifth digit.
        long number = 0;
        for (; is_digit(c); c = getc(file)) {
            number = number * 10 + (c - '0');
            if (number > largest) {
                problem = std::string("the header's ") + what + " is more than " + std::to_string(largest);
                return false;
            }
        }
        if (c != EOF && !is_space(c) && c != '#') {
            problem = std::string("the header's ") + what + " is not a whole number";
            return false;
        }
        // The character after the number goes back because it still matters: a # must start a
        // comment for the next reader, and after the last number of a raw header it is the one
        // separator before the raster.
        if (c != EOF) ungetc(c, file);
        if (number == 0) {
            problem = std::string("the header's ") + what + " is 0";
            return false;
        }
        *value = int(number);
        return true;
    }

    // The sides are already held to largest_image_side here, so too_large can object only to the
    // pixel count.
    bool header() {
        if (!header_number("width", largest_image_side, &width)) return false;
        if (!header_number("height", largest_image_side, &height)) return false;
        if (format != 1 && format != 4 && !header_number("maximum value", 65535, &maxval)) return false;
        if (too_large(width, height, problem)) return false;
        if (format >= 4) {
            // A raw raster begins after exactly one white space character.
            int c = getc(file);
            // A comment straight after the last number ends with its line, and that line end
            // counts as the one separator.
            if (c == '#') {
                skip_comment(file);
                c = '\n';
            }
            // header_number leaves white space, a # or the end of the file, so only the end of the
            // file fails here.
            if (!is_space(c)) return truncated();
        }
        return true;
    }

    // The next character of a plain raster that is neither white space nor in a comment: in the
    // plain formats a comment may stand wherever white space may, as in the header.
    int next_plain_character() {
        int c;
        for (;;) {
            c = getc(file);
            if (c == '#')
                skip_comment(file);
            else if (!is_space(c))
                return c;
        }
    }

    // A sample of a plain raster: a decimal number, from white space (or a comment) to white space.
    bool plain_sample(int* value) {
        // A character that is no digit leaves the loop unentered and is refused by the check after
        // it. Unlike a header number, a sample may be 0.
        int c = next_plain_character();
        if (c == EOF) return truncated();
        long number = 0;
        for (; is_digit(c); c = getc(file)) {
            number = number * 10 + (c - '0');
            if (number > maxval) {
                problem = "a sample is more than the header's maximum value " + std::to_string(maxval);
                return false;
            }
        }
        if (c != EOF && !is_space(c) && c != '#') {
            problem = "the raster holds something that is not a whole number";
            return false;
        }
        if (c == '#') ungetc(c, file);
        *value = int(number);
        return true;
    }

    // Above a maximum of 255 a sample takes two bytes, the high one first: 1 then 44 is 300.
    bool raw_sample(int* value) {
        int high = getc(file);
        if (high == EOF) return truncated();
        int number = high;
        if (maxval > 255) {
            int low = getc(file);
            if (low == EOF) return truncated();
            number = high * 256 + low;
        }
        if (number > maxval) {
            problem = "a sample is more than the header's maximum value " + std::to_string(maxval);
            return false;
        }
        *value = number;
        return true;
    }

    bool sample(int* value) { return format <= 3 ? plain_sample(value) : raw_sample(value); }

    // Scales to 0 to 255, rounding to nearest by adding half of maxval: 7 of 15 gives (1785 + 7) /
    // 15 = 119. The largest case, 65535 x 255 + 32767, fits an int.
    uint8_t to_8_bits(int value) const { return uint8_t((value * 255 + maxval / 2) / maxval); }

    bool bits(bool invert, foreground_levels& image) {
        // Raw rows are padded to a whole byte: 10 pixels take 17 / 8 = 2 bytes, and column 9 is
        // bit 6 of the second.
        std::vector<uint8_t> packed(size_t(width + 7) / 8);
        for (int row = 0; row < height; ++row) {
            uint8_t* level = &image.level[size_t(row) * size_t(width)];
            if (format == 4) {
                if (fread(packed.data(), 1, packed.size(), file) != packed.size()) return truncated();
                for (int column = 0; column < width; ++column)
                    level[column] = (packed[size_t(column) / 8] >> (7 - column % 8)) & 1;
            } else {
                // Plain P1 pixels need no white space between them, so 101 is three pixels;
                // plain_sample would take it for one number.
                for (int column = 0; column < width; ++column) {
                    int c = next_plain_character();
                    if (c == EOF) return truncated();
                    if (c != '0' && c != '1') {
                        problem = "the raster holds something other than 0 and 1";
                        return false;
                    }
                    level[column] = uint8_t(c - '0');
                }
            }
            for (int column = 0; column < width; ++column) {
                // The row first holds 0 or 1 and is rewritten in place. Ink becomes 255 without
                // invert, and bare paper does with it.
                bool ink = level[column] != 0;
                level[column] = ink != invert ? 255 : 0;
            }
        }
        return true;
    }

    bool greys(bool invert, foreground_levels& image) {
        const bool colour = format == 3 || format == 6;
        for (size_t i = 0; i < image.level.size(); ++i) {
            int red, green = 0, blue = 0;
            if (!sample(&red)) return false;
            if (colour && (!sample(&green) || !sample(&blue))) return false;
            uint8_t light =
                colour ? lightness(to_8_bits(red), to_8_bits(green), to_8_bits(blue)) : to_8_bits(red);
            // This tests the samples as read, before scaling: 1 of 65535 becomes 0 in eight bits,
            // yet is not black.
            if (rule == level_rule::not_black) light = red | green | blue ? 255 : 0;
            image.level[i] = invert ? uint8_t(255 - light) : light;
        }
        return true;
    }

    bool read(bool invert, foreground_levels& image) {
        getc(file);  // the magic number, already identified
        format = getc(file) - '0';
        if (!header()) return false;
        image.width = width;
        image.height = height;
        image.level.assign(size_t(width) * size_t(height), 0);
        if (!(format == 1 || format == 4 ? bits(invert, image) : greys(invert, image))) return false;
        // After a plain raster, comments may still follow; after a raw one a # counts as more
        // data. The loop also ends on a read error, hence the last check.
        for (int c; (c = format <= 3 ? next_plain_character() : getc(file)) != EOF;)
            if (!is_space(c)) {
                problem = "more data follows the " + std::to_string(width) + " x " + std::to_string(height) +
                          " image that its header declares";
                return false;
            }
        return !read_failed(file, problem);
    }
};

}  // namespace

// A file shorter than eight bytes can still be Netpbm, so got is checked before the bytes are
// compared. The third byte must be one that can follow the magic number, so P4x is other.
file_kind identify_file(FILE* file) {
    uint8_t start[8];
    size_t got = fread(start, 1, sizeof start, file);
    rewind(file);
    if (got == sizeof start && memcmp(start, png_signature, sizeof start) == 0) return file_kind::png;
    if (got >= 3 && start[0] == 'P' && start[1] >= '1' && start[1] <= '6' &&
        (is_space(start[2]) || start[2] == '#'))
        return file_kind::netpbm;
    return file_kind::other;
}

const char* unread_image_format(FILE* file) {
    // The bytes that open each format, in up to two places of the file's first twelve.
    struct part {
        size_t offset;
        const char* bytes;
        size_t length;
    };
    static const struct {
        const char* name;
        part first, second;
    } signatures[] = {
        {"JPEG", {0, "\xFF\xD8\xFF", 3}, {}},
        {"GIF", {0, "GIF8", 4}, {}},
        {"TIFF", {0, "II*\0", 4}, {}},
        {"TIFF", {0, "MM\0*", 4}, {}},
        {"WebP", {0, "RIFF", 4}, {8, "WEBP", 4}},
        {"BMP", {0, "BM", 2}, {6, "\0\0\0\0", 4}},  // the reserved words are 0
    };
    uint8_t start[12];
    rewind(file);
    const size_t got = fread(start, 1, sizeof start, file);
    rewind(file);
    // An empty part always holds, which lets a format have a single signature. The length check
    // keeps a short file from matching on bytes of start that were never read.
    auto holds = [&](const part& p) {
        return p.length == 0 ||
               (p.offset + p.length <= got && memcmp(start + p.offset, p.bytes, p.length) == 0);
    };
    for (const auto& s : signatures)
        if (holds(s.first) && holds(s.second)) return s.name;
    return nullptr;
}

// Any kind but png is read as Netpbm, so the caller must have ruled out file_kind::other. The
// reader's format of 0 is a placeholder until read takes it from the magic number.
bool read_image(FILE* file, file_kind kind, level_rule rule, bool invert, foreground_levels& image,
                std::string& problem) {
    if (kind == file_kind::png) return read_png(file, rule, invert, image, problem);
    netpbm_reader reader{file, 0, rule, 0, 0, 1, problem};
    return reader.read(invert, image);
}
