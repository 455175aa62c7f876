// rleconv: converts picture streams to PNG and PBM images and images to picture streams, through
// the model screen with the programs' own decoder and capture routine.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <new>
#include <string>

#include "capture/capture.hpp"
#include "capture/command_line.hpp"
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
    "told by IN's contents and OUT's name: OUT ending in .png, .pbm, .pgm or .ppm is an\n"
    "image, any other OUT a picture stream; rleconv writes no other kind of image. IN - reads\n"
    "standard input, OUT - writes standard output. OUT is replaced only once the new file is\n"
    "complete (a device or FIFO is written in place, and a symbolic link stays, its file\n"
    "replaced); IN is never changed.\n"
    "  --to FORMAT      OUT is png, pbm, pgm, ppm or stream, whatever its name says\n"
    "\n"
    "Picture stream to image: the 256 x 192 picture. PNG, PGM and PPM show the foreground\n"
    "white on black, as rleshow does; PBM holds the foreground as 1 (ink).\n"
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
    "                   unscaled, and sample it as rlegrab would: a pixel is set when it is\n"
    "                   not black (--threshold and --dither go by lightness instead); -h every\n"
    "                   second column, -hw a pixel where both it and its right neighbour are\n"
    "                   set, -hb where either is, -x and -y the screen column and row the\n"
    "                   window starts at (32 and 5 if not given; columns before the -h\n"
    "                   scaling). A screen of 400 rows that come in identical pairs, as DOSBox\n"
    "                   saves mode 6, is taken as its 200 rows.\n"
    "\n"
    "Picture stream to picture stream: the stream as rlegrab writes it, of the same picture.\n"
    "\n"
    "Errors are one line on standard error and exit status 1.\n";

enum class out_kind { png, pbm, pgm, ppm, stream };

struct format_name {
    const char* name;
    out_kind kind;
};
// The formats that rleconv writes, as --to names them and as the extensions of OUT.
constexpr format_name formats[] = {
    {"png", out_kind::png}, {"pbm", out_kind::pbm},       {"pgm", out_kind::pgm},
    {"ppm", out_kind::ppm}, {"stream", out_kind::stream},
};
// Extensions of images that rleconv does not write: a name with one of them is refused rather
// than given a picture stream that no image viewer opens.
constexpr const char* other_image_extensions[] = {
    "jpg",  "jpeg", "jpe", "jfif", "gif", "bmp", "dib", "tif", "tiff", "webp",
    "ico",  "cur",  "tga", "pcx",  "xbm", "xpm", "xwd", "svg", "psd",  "heic",
    "heif", "avif", "jxl", "jp2",  "j2k", "pnm", "pam", "qoi", "exr",
};

// The name "-" stands for standard input as IN and for standard output as OUT.
bool is_standard_stream(const char* name) { return strcmp(name, "-") == 0; }

struct options {
    bool frame = false;
    bool invert = false;
    bool dither = false;
    int threshold = -1;                      // not given
    const column_option* scaling = nullptr;  // -h, -hw or -hb
    bool x_given = false, y_given = false;
    int16_t x = 0, y = 0;
    const char* to = nullptr;  // --to's format
    const char* in = nullptr;
    const char* out = nullptr;
    // From --to, or else from OUT's name.
    out_kind out_format = out_kind::stream;

    bool sampling() const { return scaling || x_given || y_given; }
    std::string in_name() const { return is_standard_stream(in) ? "standard input" : in; }
    std::string out_name() const { return is_standard_stream(out) ? "standard output" : out; }
};

int fail(const std::string& message) {
    fprintf(stderr, "rleconv: %s\n", message.c_str());
    return 1;
}

// The extension of a file name, without its dot; empty when there is none.
std::string extension_of(const char* name) {
    const char* base = strrchr(name, '/');
    base = base ? base + 1 : name;
    const char* dot = strrchr(base, '.');
    return dot && dot != base ? std::string(dot + 1) : std::string();
}

// What OUT is written as: --to's format, or the one that OUT's extension names; a picture
// stream under any other name, standard output included. An image extension of a format that
// rleconv does not write is a mistake.
bool choose_output_format(options& o, std::string& problem) {
    if (o.to) {
        for (const format_name& f : formats)
            if (strcmp(o.to, f.name) == 0) {
                o.out_format = f.kind;
                return true;
            }
        problem = std::string("--to takes png, pbm, pgm, ppm or stream, not ") + o.to;
        return false;
    }
    const std::string extension = extension_of(o.out);
    o.out_format = out_kind::stream;
    for (const format_name& f : formats)
        if (f.kind != out_kind::stream && strcasecmp(extension.c_str(), f.name) == 0) o.out_format = f.kind;
    for (const char* other : other_image_extensions)
        if (strcasecmp(extension.c_str(), other) == 0) {
            problem =
                std::string(o.out) + ": rleconv cannot write ." + extension +
                " images; it writes .png, .pbm, .pgm and .ppm images, and a picture stream under any other "
                "name (--to png|pbm|pgm|ppm|stream chooses whatever the name)";
            return false;
        }
    return true;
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
            if (positional == 0)
                o.in = argv[i];
            else if (positional == 1)
                o.out = argv[i];
            ++positional;
            continue;
        }
        auto once = [&](bool given) {
            if (given) problem = arg + " is given twice";
            return !given;
        };
        auto needs_value = [&]() {
            if (i + 1 < argc) return true;
            problem = arg + " needs a value";
            return false;
        };
        auto value = [&](long lowest, long highest, long* number) {
            if (!needs_value()) return false;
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
        } else if (arg == "--to") {
            if (!once(o.to != nullptr) || !needs_value()) return false;
            o.to = argv[++i];
        } else if (const column_option* column = find_column_option(argv[i])) {
            if (o.scaling) {
                problem =
                    std::string("choose one of -h, -hw and -hb, not ") + o.scaling->name + " and " + arg;
                return false;
            }
            o.scaling = column;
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
    return choose_output_format(o, problem);
}

// Writes OUT, through replace_file unless it is standard output; `write` puts the contents
// into the open file.
template <typename Write>
int write_output(const options& o, Write write) {
    std::string problem;
    if (is_standard_stream(o.out)) {
        if (!write(stdout, problem)) return fail("standard output: " + problem);
        if (fflush(stdout) != 0 || ferror(stdout))
            return fail(std::string("standard output: ") + strerror(errno));
        return 0;
    }
    FILE* file = begin_replacing(o.out, problem);
    if (!file) return fail(o.out_name() + ": " + problem);
    bool written = false;
    try {
        written = write(file, problem);
    } catch (const std::bad_alloc&) {
        abandon_replacing(file);
        throw;
    }
    if (!written) {
        abandon_replacing(file);
        return fail(o.out_name() + ": " + problem);
    }
    if (!finish_replacing(file, problem)) return fail(o.out_name() + ": " + problem);
    return 0;
}

int write_stream(const options& o, const sampling_settings& settings) {
    std::string body, problem;
    if (!capture_whole_picture(settings, body, problem)) return fail(problem);
    return write_output(o, [&](FILE* file, std::string&) {
        fputs(opening_sequence, file);
        fwrite(body.data(), 1, body.size(), file);
        fputs(closing_sequence, file);
        return true;
    });
}

// The screen that the sampling options read: mode 6's, the widest there is.
constexpr int screen_columns = 640;
constexpr int screen_rows = 200;

int image_to_stream(const options& o, FILE* in, file_kind kind) {
    const std::string name = o.in_name();
    if (o.out_format != out_kind::stream)
        return fail(
            "IN and OUT are both images (OUT by its name or --to); one of them must be a picture stream");
    if (o.frame) return fail("--frame is for turning a picture stream into an image");
    if (o.dither && o.threshold >= 0) return fail("--dither and --threshold exclude each other");

    // A screen is read as rlegrab reads it, every colour but black set, unless a threshold or
    // dithering is asked for.
    const level_rule rule =
        o.sampling() && !o.dither && o.threshold < 0 ? level_rule::not_black : level_rule::lightness;
    foreground_levels image;
    std::string problem;
    if (!read_image(in, kind, rule, o.invert, image, problem)) return fail(name + ": " + problem);
    const std::string size = std::to_string(image.width) + " x " + std::to_string(image.height);

    // Without the sampling options the image is the picture; with them it is the screen that
    // rlegrab would sample, at its full size in the 640 x 200 mode. A screenshot of that mode
    // may hold every row twice.
    const int width = o.sampling() ? screen_columns : picture_columns;
    const int height = o.sampling() ? screen_rows : picture_rows;
    bool unpaired = false;
    if (o.sampling() && image.width <= screen_columns && image.height == 2 * screen_rows)
        unpaired = !shrink_uniform_blocks(image, 1, 2);
    if (o.sampling() && image.width <= picture_columns && image.height <= picture_rows)
        return fail(name + ": the sampling options are for an image larger than 256 x 192, and this one is " +
                    size);
    if (o.sampling() && (image.width > width || image.height > height))
        return fail(
            name +
            ": with the sampling options the image is a screen, at most 640 x 200 (or 640 x 400 with " +
            "every row twice, as DOSBox saves mode 6), and this one is " + size +
            (unpaired ? ", its rows not in identical pairs" : ""));

    level_grid grid = fit_within(image, width, height);
    bitmap bits = o.dither ? apply_dithering(grid, dithering::floyd_steinberg)
                           : apply_threshold(grid, o.threshold >= 0 ? o.threshold : 50);
    if (!o.sampling()) {
        draw_bitmap(bits, 5);
        return write_stream(o, top_left_sampling);
    }
    draw_bitmap(bits, 6);
    // What no option changes keeps rlegrab's default.
    sampling_settings settings = default_sampling;
    if (o.scaling) use_column_option(settings, *o.scaling);
    if (o.x_given) settings.x_offset = o.x;
    if (o.y_given) settings.y_offset = o.y;
    return write_stream(o, settings);
}

// Where a stream begins, as the decoder finds it: at the first byte 0x1B. A file is taken as
// a picture stream when that byte opens one ("GH" follows it), or when the file holds an
// opening sequence elsewhere or a closing sequence after that byte: a stream with other bytes
// in place of "GH", or with stray bytes ahead of it. Anything else, most binary files among
// them, holds no picture.
enum class stream_start_kind { none, opening, other };

stream_start_kind find_stream_start(FILE* file, long* offset) {
    const char opening[] = {char(stream_start), 'G', 'H'};
    const char closing[] = {'\n', char(stream_start), 'G', 'N'};
    long first = -1;
    bool elsewhere = false;
    char last[4] = {};
    long position = 0;
    for (int c; (c = getc(file)) != EOF; ++position) {
        memmove(last, last + 1, 3);
        last[3] = char(c);
        if (uint8_t(c) == stream_start && first < 0) first = position;
        if (memcmp(last + 1, opening, 3) == 0 && position - 2 == first) {
            *offset = first;
            return stream_start_kind::opening;
        }
        if (first >= 0 &&
            (memcmp(last + 1, opening, 3) == 0 || (memcmp(last, closing, 4) == 0 && position - 2 > first)))
            elsewhere = true;
    }
    *offset = first;
    return elsewhere ? stream_start_kind::other : stream_start_kind::none;
}

int stream_to_output(const options& o, FILE* in) {
    const std::string name = o.in_name();
    const out_kind out = o.out_format;
    // What is wrong with IN comes first: an option is out of place only for an IN that rleconv
    // reads.
    long start = -1;
    stream_start_kind found = find_stream_start(in, &start);
    if (ferror(in)) return fail(name + ": read error: " + strerror(errno));
    if (found != stream_start_kind::opening)
        if (const char* format = unread_image_format(in))
            return fail(name + ": a " + format +
                        " image, which rleconv does not read; it reads PNG, PBM, PGM and PPM images and "
                        "picture streams");
    if (found == stream_start_kind::none)
        return fail(name + ": not a picture stream or an image that rleconv reads");
    if (o.invert || o.dither || o.threshold >= 0 || o.sampling())
        return fail(
            "--invert, --threshold, --dither and the sampling options are for turning an image into a "
            "picture stream");
    if (o.frame && out == out_kind::stream)
        return fail("--frame is for turning a picture stream into an image");
    if (found == stream_start_kind::other)
        fprintf(stderr,
                "rleconv: warning: %s: the picture begins at the first byte 0x1B, at offset %ld, which "
                "\"GH\" does not "
                "follow; it is read from there, as rleshow reads it\n",
                name.c_str(), start);
    rewind(in);
    const bool cut_short = draw_stream(in);
    if (ferror(in)) return fail(name + ": read error: " + strerror(errno));
    if (cut_short)
        fprintf(
            stderr,
            "rleconv: warning: %s ends before its closing sequence; the rest of the picture is background\n",
            name.c_str());

    if (out == out_kind::stream) return write_stream(o, top_left_sampling);
    bitmap bits = o.frame ? read_screen(320, 200) : read_screen(picture_columns, picture_rows);
    return write_output(o, [&](FILE* file, std::string& problem) {
        if (out == out_kind::png) return write_png(file, bits, pixel_shape::screen, problem);
        write_netpbm(file, bits,
                     out == out_kind::pbm   ? netpbm_format::pbm
                     : out == out_kind::pgm ? netpbm_format::pgm
                                            : netpbm_format::ppm);
        return true;
    });
}

// The most that rleconv takes from standard input: more than any image within its size limits
// needs in a raw format, and a bound on what a never-ending input costs.
constexpr long most_standard_input = 256L << 20;

// Standard input, copied to an unnamed temporary file, since the readers go through their
// input more than once.
FILE* copy_standard_input(std::string& problem) {
    FILE* copy = tmpfile();
    if (!copy) {
        problem = std::string("cannot make a temporary file for it: ") + strerror(errno);
        return nullptr;
    }
    char block[65536];
    long total = 0;
    for (size_t got; (got = fread(block, 1, sizeof block, stdin)) > 0;) {
        total += long(got);
        if (total > most_standard_input) {
            problem = "more than " + std::to_string(most_standard_input >> 20) +
                      " MiB, the most that rleconv reads from standard input; name the file instead";
            fclose(copy);
            return nullptr;
        }
        if (fwrite(block, 1, got, copy) != got) {
            problem = std::string("cannot keep it in a temporary file: ") + strerror(errno);
            fclose(copy);
            return nullptr;
        }
    }
    if (ferror(stdin) || fflush(copy) != 0) {
        problem = std::string("read error: ") + strerror(errno);
        fclose(copy);
        return nullptr;
    }
    rewind(copy);
    return copy;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return S_ISREG(a.st_mode) && S_ISREG(b.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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

    const bool in_standard = is_standard_stream(o.in), out_standard = is_standard_stream(o.out);
    struct stat in_info, out_info;
    if (in_standard ? fstat(0, &in_info) != 0 : stat(o.in, &in_info) != 0)
        return fail(o.in_name() + ": " + strerror(errno));
    if (!in_standard && S_ISDIR(in_info.st_mode)) return fail(o.in_name() + ": is a directory");
    if (!in_standard && !S_ISREG(in_info.st_mode))
        return fail(o.in_name() + ": not a regular file; rleconv - reads standard input");
    // OUT may lead to IN through a link, or be standard output redirected to IN.
    if ((out_standard ? fstat(1, &out_info) : stat(o.out, &out_info)) == 0 && same_file(in_info, out_info))
        return fail("IN and OUT are the same file, and rleconv never changes IN");
    FILE* in = in_standard ? copy_standard_input(problem) : fopen(o.in, "rb");
    if (!in) return fail(o.in_name() + ": " + (in_standard ? problem : strerror(errno)));
    file_kind kind = identify_file(in);
    int status;
    try {
        status = kind == file_kind::other ? stream_to_output(o, in) : image_to_stream(o, in, kind);
    } catch (const std::bad_alloc&) {
        status = fail(o.in_name() + ": " + out_of_memory);
    }
    fclose(in);
    return status;
}
