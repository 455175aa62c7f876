// rleconv: converts picture streams to PNG and PBM images and images to picture streams, through
// the model screen with the programs' own decoder and capture routine.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "capture/capture.hpp"
#include "convert/fit_and_dither.hpp"
#include "convert/image_reading.hpp"
#include "convert/image_writing.hpp"
#include "convert/picture_on_screen.hpp"
#include "convert/replace_file.hpp"
#include "format/picture_stream.hpp"

namespace {

const char usage[] =
    "usage: rleconv [options] IN OUT\n"
    "\n"
    "Converts a picture stream to an image, or an image to a picture stream. Which way is\n"
    "told by IN's contents and OUT's name: OUT ending in .png or .pbm is an image, any\n"
    "other OUT a picture stream. OUT is replaced only once the new file is complete; IN is\n"
    "never changed.\n"
    "\n"
    "Picture stream to image: the 256 x 192 picture, one bit a pixel. PNG shows the\n"
    "foreground white on black, as rleshow does; PBM holds the foreground as 1 (ink).\n"
    "  --frame          the whole 320 x 200 screen that rleshow draws on, not just the picture\n"
    "\n"
    "Image to picture stream: PNG of any kind, PBM, PGM or PPM (P1 to P6). An image of at\n"
    "most 256 x 192 goes to the top left of the picture, the rest background; a larger one is\n"
    "scaled down to fit, keeping its aspect ratio. Light pixels are foreground, and in PBM\n"
    "the 1s; transparent pixels are background.\n"
    "  --invert         dark pixels (in PBM the 0s) are foreground instead\n"
    "  --threshold P    a pixel is foreground from P percent of the way towards it (0 to 100,\n"
    "                   50 if not given)\n"
    "  --dither         Floyd-Steinberg dithering instead of a threshold, for photographs\n"
    "  -h, -hw, -hb, -x N, -y N\n"
    "                   take an image larger than 256 x 192 as a screen of up to 640 x 200,\n"
    "                   unscaled, and sample it as rlegrab would: -h every second column,\n"
    "                   -hw a pixel where both it and its right neighbour are set, -hb where\n"
    "                   either is, -x and -y the screen column and row the window starts at\n"
    "                   (32 and 5 if not given; columns before the -h scaling)\n"
    "\n"
    "Picture stream to picture stream: the stream as rlegrab writes it, of the same picture.\n"
    "\n"
    "Errors are one line on standard error and exit status 1.\n";

enum class out_kind { png, pbm, stream };

struct options {
    bool frame = false;
    bool invert = false;
    bool dither = false;
    int threshold = -1;  // not given
    const char* scaling = nullptr;  // -h, -hw or -hb
    bool x_given = false, y_given = false;
    int16_t x = 0, y = 0;
    const char* in = nullptr;
    const char* out = nullptr;

    bool sampling() const { return scaling || x_given || y_given; }
};

int fail(const std::string& message) {
    fprintf(stderr, "rleconv: %s\n", message.c_str());
    return 1;
}

bool ends_with(const char* name, const char* ending) {
    size_t n = strlen(name), e = strlen(ending);
    return n >= e && strcasecmp(name + n - e, ending) == 0;
}

out_kind kind_of(const char* name) {
    if (ends_with(name, ".png")) return out_kind::png;
    if (ends_with(name, ".pbm")) return out_kind::pbm;
    return out_kind::stream;
}

// A whole number from `lowest` to `highest`, with an optional sign and nothing else.
bool parse_number(const char* text, long lowest, long highest, long* value) {
    const char* p = text;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (!*p) return false;
    long number = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        number = number * 10 + (*p - '0');
        if (number > 1000000) return false;
    }
    *value = negative ? -number : number;
    return *value >= lowest && *value <= highest;
}

// Fills `o` from the command line; on a mistake returns false with the message in `problem`.
bool parse_command_line(int argc, char** argv, options& o, std::string& problem, bool* help) {
    int positional = 0;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options_end || arg.empty() || arg[0] != '-' || arg == "-") {
            if (positional == 0) o.in = argv[i];
            else if (positional == 1) o.out = argv[i];
            ++positional;
            continue;
        }
        auto once = [&](bool given) {
            if (given) problem = arg + " is given twice";
            return !given;
        };
        auto value = [&](long lowest, long highest, long* number) {
            if (i + 1 >= argc) {
                problem = arg + " needs a value";
                return false;
            }
            if (!parse_number(argv[i + 1], lowest, highest, number)) {
                problem = arg + " takes a whole number from " + std::to_string(lowest) + " to " +
                          std::to_string(highest) + ", not " + argv[i + 1];
                return false;
            }
            ++i;
            return true;
        };
        long number = 0;
        if (arg == "--help") {
            *help = true;
            return true;
        } else if (arg == "--") {
            options_end = true;
        } else if (arg == "--frame") {
            if (!once(o.frame)) return false;
            o.frame = true;
        } else if (arg == "--invert") {
            if (!once(o.invert)) return false;
            o.invert = true;
        } else if (arg == "--dither") {
            if (!once(o.dither)) return false;
            o.dither = true;
        } else if (arg == "--threshold") {
            if (!once(o.threshold >= 0) || !value(0, 100, &number)) return false;
            o.threshold = int(number);
        } else if (arg == "-h" || arg == "-hw" || arg == "-hb") {
            if (o.scaling) {
                problem = std::string("choose one of -h, -hw and -hb, not ") + o.scaling + " and " + arg;
                return false;
            }
            o.scaling = argv[i];
        } else if (arg == "-x" || arg == "-y") {
            bool& given = arg == "-x" ? o.x_given : o.y_given;
            if (!once(given) || !value(-32768, 32767, &number)) return false;
            given = true;
            (arg == "-x" ? o.x : o.y) = int16_t(number);
        } else {
            problem = "unknown option " + arg + "; rleconv --help lists the options";
            return false;
        }
    }
    if (positional != 2) {
        problem = positional < 2 ? "expected IN and OUT; rleconv --help explains"
                                 : "expected only IN and OUT; rleconv --help explains";
        return false;
    }
    return true;
}

// Writes OUT through a temporary file; `write` puts the contents into the open file.
template <typename Write>
int write_output(const char* out, Write write) {
    std::string problem;
    FILE* file = begin_replacing(out, problem);
    if (!file) return fail(std::string(out) + ": " + problem);
    if (!write(file, problem)) {
        abandon_replacing(file);
        return fail(std::string(out) + ": " + problem);
    }
    if (!finish_replacing(file, problem)) return fail(std::string(out) + ": " + problem);
    return 0;
}

int write_stream(const char* out) {
    std::string body, problem;
    if (!capture_whole_picture(body, problem)) return fail(problem);
    return write_output(out, [&](FILE* file, std::string&) {
        fputs(opening_sequence, file);
        fwrite(body.data(), 1, body.size(), file);
        fputs(closing_sequence, file);
        return true;
    });
}

int image_to_stream(const options& o, FILE* in, file_kind kind) {
    const std::string name = o.in;
    if (kind_of(o.out) != out_kind::stream)
        return fail("IN and OUT are both images (OUT ends in .png or .pbm); one of them must be a picture stream");
    if (o.frame) return fail("--frame is for turning a picture stream into an image");
    if (o.dither && o.threshold >= 0) return fail("--dither and --threshold exclude each other");

    foreground_levels image;
    std::string problem;
    if (!read_image(in, kind, o.invert, image, problem)) return fail(name + ": " + problem);
    const std::string size = std::to_string(image.width) + " x " + std::to_string(image.height);

    // Without the sampling options the image is the picture; with them it is the screen that
    // rlegrab would sample, at its full size in the 640 x 200 mode.
    const int width = o.sampling() ? 640 : picture_columns;
    const int height = o.sampling() ? 200 : picture_rows;
    if (o.sampling() && image.width <= picture_columns && image.height <= picture_rows)
        return fail(name + ": the sampling options are for an image larger than 256 x 192, and this one is " + size);
    if (o.sampling() && (image.width > width || image.height > height))
        return fail(name + ": with the sampling options the image is a screen, at most 640 x 200, and this one is " + size);

    level_grid grid = fit_within(image, width, height);
    bitmap bits = o.dither ? apply_dithering(grid) : apply_threshold(grid, o.threshold >= 0 ? o.threshold : 50);
    if (o.sampling()) {
        draw_bitmap(bits, 6);
        // What no option changes keeps rlegrab's default.
        if (o.scaling) column_scale = 2;
        if (o.scaling && strcmp(o.scaling, "-hw") == 0) pair_rule = 1;
        if (o.scaling && strcmp(o.scaling, "-hb") == 0) pair_rule = 2;
        if (o.x_given) x_offset = o.x;
        if (o.y_given) y_offset = o.y;
    } else {
        draw_bitmap(bits, 5);
        sample_top_left();
    }
    return write_stream(o.out);
}

bool holds_byte(FILE* file, int byte) {
    for (int c; (c = getc(file)) != EOF;)
        if (c == byte) return true;
    return false;
}

int stream_to_output(const options& o, FILE* in) {
    const std::string name = o.in;
    const out_kind out = kind_of(o.out);
    if (o.invert || o.dither || o.threshold >= 0 || o.sampling())
        return fail("--invert, --threshold, --dither and the sampling options are for turning an image into a picture stream");
    if (o.frame && out == out_kind::stream) return fail("--frame is for turning a picture stream into an image");

    bool found = holds_byte(in, stream_start);
    if (ferror(in)) return fail(name + ": read error: " + strerror(errno));
    if (!found) return fail(name + ": neither a picture stream (it has no opening sequence) nor a PNG, PBM, PGM or PPM image");
    rewind(in);
    const bool cut_short = draw_stream(in);
    if (ferror(in)) return fail(name + ": read error: " + strerror(errno));
    if (cut_short) fprintf(stderr, "rleconv: warning: %s ends before its closing sequence; the rest of the picture is background\n", o.in);

    if (out == out_kind::stream) {
        sample_top_left();
        return write_stream(o.out);
    }
    bitmap bits = o.frame ? read_screen(320, 200) : read_screen(picture_columns, picture_rows);
    return write_output(o.out, [&](FILE* file, std::string& problem) {
        if (out == out_kind::png) return write_png(file, bits, problem);
        write_pbm(file, bits);
        return true;
    });
}

}  // namespace

int main(int argc, char** argv) {
    options o;
    std::string problem;
    bool help = false;
    if (!parse_command_line(argc, argv, o, problem, &help)) return fail(problem);
    if (help) {
        fputs(usage, stdout);
        return 0;
    }

    struct stat in_info, out_info;
    if (stat(o.in, &in_info) != 0) return fail(std::string(o.in) + ": " + strerror(errno));
    if (S_ISDIR(in_info.st_mode)) return fail(std::string(o.in) + ": is a directory");
    if (!S_ISREG(in_info.st_mode)) return fail(std::string(o.in) + ": not a regular file");
    // An OUT that cannot be replaced, a directory say, is found when the finished file is
    // renamed to it; the temporary file is then removed.
    if (stat(o.out, &out_info) == 0 && out_info.st_dev == in_info.st_dev && out_info.st_ino == in_info.st_ino)
        return fail("IN and OUT are the same file, and rleconv never changes IN");
    FILE* in = fopen(o.in, "rb");
    if (!in) return fail(std::string(o.in) + ": " + strerror(errno));
    file_kind kind = identify_file(in);
    int status = kind == file_kind::other ? stream_to_output(o, in) : image_to_stream(o, in, kind);
    fclose(in);
    return status;
}
