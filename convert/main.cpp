// rleconv: converts picture streams to PNG and Netpbm images and images to picture streams,
// with the programs' own stream decoder and the capture's sampler and encoder, in memory. Here
// the work is dispatched: the command line is in options.hpp, OUT's format in output_naming.hpp.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <new>
#include <string>
#include <vector>

#include "capture/command_line.hpp"
#include "capture/sampling.hpp"
#include "convert/image_reading.hpp"
#include "convert/image_writing.hpp"
#include "convert/options.hpp"
#include "convert/output_naming.hpp"
#include "convert/screenshots.hpp"
#include "convert/stream_codec.hpp"
#include "files/replace_file.hpp"
#include "format/decoder.hpp"
#include "format/picture_stream.hpp"

namespace {

int fail(const std::string& message) {
    fprintf(stderr, "rleconv: %s\n", message.c_str());
    return 1;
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

// The picture in the window of the screen, as the stream that rlegrab would write of it.
int write_stream(const options& o, const bitmap& screen, const sampling_settings& settings) {
    std::string body, problem;
    if (!encode_bitmap(screen, settings, body, problem)) return fail(problem);
    return write_output(o, [&](FILE* file, std::string&) {
        fputs(opening_sequence, file);
        fwrite(body.data(), 1, body.size(), file);
        fputs(closing_sequence, file);
        return true;
    });
}

int image_to_stream(const options& o, FILE* in, file_kind kind) {
    const std::string name = o.in_name();
    // A screen is read as rlegrab reads it, every colour but black set, unless a threshold or
    // dithering is asked for.
    const level_rule rule =
        o.sampling() && !o.dither && o.threshold < 0 ? level_rule::not_black : level_rule::lightness;
    foreground_levels image;
    std::string problem;
    if (!read_image(in, kind, rule, o.invert, image, problem)) return fail(name + ": " + problem);
    const int threshold = o.threshold >= 0 ? o.threshold : 50;

    // Without the sampling options the image is fitted into the picture as it is seen.
    if (!o.sampling()) {
        const pixel_aspect shape = image_pixel_aspect(image.level.data(), image.width, image.height, o.square,
                                                      image.shape_declared ? &image.shape : nullptr);
        static picture_work work;
        bitmap picture{picture_columns, picture_rows, std::vector<uint8_t>(picture_pixels)};
        picture_from_image(image.level.data(), image.width, image.height, shape, o.two_colours(), threshold,
                           work, picture.set.data());
        return write_stream(o, picture, top_left_sampling);
    }

    // With them it is the screen that rlegrab would sample, unscaled, at its own size.
    if (image.width <= picture_columns && image.height <= picture_rows)
        return fail(name + ": the sampling options are for an image larger than 256 x 192, and this one is " +
                    std::to_string(image.width) + " x " + std::to_string(image.height));
    if (!take_as_screen(image, problem)) return fail(name + ": " + problem);
    const std::vector<float> levels(image.level.begin(), image.level.end());
    std::vector<double> work(size_t(diffusion_rows) * size_t(image.width));
    bitmap screen{image.width, image.height, std::vector<uint8_t>(levels.size())};
    two_colours(levels.data(), image.width, image.height, o.two_colours(), threshold, work.data(),
                screen.set.data());
    // What no option changes keeps rlegrab's default.
    sampling_settings settings = default_sampling;
    if (o.scaling) use_column_option(settings, *o.scaling);
    if (o.x_given) settings.x_offset = o.x;
    if (o.y_given) settings.y_offset = o.y;
    return write_stream(o, screen, settings);
}

// All that the file holds, from where it is.
bool read_whole(FILE* file, std::vector<uint8_t>& bytes) {
    uint8_t block[65536];
    for (size_t got; (got = fread(block, 1, sizeof block, file)) > 0;)
        bytes.insert(bytes.end(), block, block + got);
    return !ferror(file);
}

// An IN that is no image, read whole: a picture stream, and where its picture begins.
struct stream_input {
    std::vector<uint8_t> bytes;
    stream_start_found found;
};

// 0 when IN holds a picture stream; otherwise the status of the failure, said.
int read_stream_input(const options& o, FILE* in, stream_input& stream) {
    const std::string name = o.in_name();
    if (!read_whole(in, stream.bytes)) return fail(name + ": read error: " + strerror(errno));
    stream.found = find_stream_start(stream.bytes.data(), long(stream.bytes.size()));
    if (stream.found.kind != stream_start_kind::opening)
        if (const char* format = unread_image_format(in))
            return fail(name + ": a " + format +
                        " image, which rleconv does not read; it reads PNG, PBM, PGM and PPM images and "
                        "picture streams");
    if (stream.found.kind == stream_start_kind::none)
        return fail(name + ": not a picture stream or an image that rleconv reads");
    return 0;
}

int stream_to_output(const options& o, const stream_input& stream) {
    const std::string name = o.in_name();
    const out_kind out = o.out_format;
    const std::vector<uint8_t>& bytes = stream.bytes;
    const stream_start_found found = stream.found;
    if (found.kind == stream_start_kind::other)
        fprintf(stderr,
                "rleconv: warning: %s: the picture begins at the first byte 0x1B, at offset %ld, which "
                "\"GH\" does not "
                "follow; it is read from there, as rleshow reads it\n",
                name.c_str(), found.offset);
    bitmap screen;
    // The decoder reads nothing after its stop byte, so it met the end of input only if the
    // stream was cut short.
    if (decode_to_bitmap(bytes, screen) == body_end::end_of_input)
        fprintf(
            stderr,
            "rleconv: warning: %s ends before its closing sequence; the rest of the picture is background\n",
            name.c_str());

    if (out == out_kind::stream) return write_stream(o, screen, top_left_sampling);
    // The picture at the top left of the screen, or the whole frame.
    const int width = o.frame ? screen.width : picture_columns,
              height = o.frame ? screen.height : picture_rows;
    return write_output(o, [&](FILE* file, std::string& problem) {
        if (out == out_kind::png)
            return write_png(file, screen, width, height,
                             o.square ? pixel_shape::square : pixel_shape::screen, problem);
        write_netpbm(file, screen, width, height,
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
    const file_kind kind = identify_file(in);
    const bool in_is_stream = kind == file_kind::other;
    int status = 0;
    try {
        // What is wrong with IN comes first: an option is out of place only for an IN that
        // rleconv reads.
        stream_input stream;
        if (in_is_stream) status = read_stream_input(o, in, stream);
        if (status == 0 && !options_fit_in(o, in_is_stream, problem)) status = fail(problem);
        if (status == 0) status = in_is_stream ? stream_to_output(o, stream) : image_to_stream(o, in, kind);
    } catch (const std::bad_alloc&) {
        status = fail(o.in_name() + ": " + out_of_memory);
    }
    fclose(in);
    return status;
}
