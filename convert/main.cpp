// rleconv: converts picture streams to PNG and Netpbm images and images to picture streams,
// with the programs' own stream decoder and the capture's sampler and encoder, in memory. Here
// the work is dispatched: the command line is in options.hpp, OUT's format in output_naming.hpp.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <string>
#include <vector>

#include "convert/image_reading.hpp"
#include "convert/image_writing.hpp"
#include "convert/options.hpp"
#include "convert/output_naming.hpp"
#include "convert/screenshots.hpp"
#include "convert/standard_input.hpp"
#include "convert/stream_codec.hpp"
#include "files/replace_file.hpp"
#include "format/decoder.hpp"
#include "format/picture_stream.hpp"
#include "format/stream_words.hpp"
#include "sampling/column_options.hpp"

namespace {

int fail(const std::string& message) {
    // Whatever a reader made of it, standard input stopped at its limit is why it failed.
    if (standard_input_too_long())
        fprintf(stderr, "rleconv: standard input: %s\n", standard_input_too_long_problem);
    else
        fprintf(stderr, "rleconv: %s\n", message.c_str());
    return 1;
}

// The one line for memory that is not there, made while there is: once an allocation fails,
// building a message, or throwing, may need memory too. OUT's unfinished file goes first.
char out_of_memory_line[PATH_MAX + 64] = "rleconv: not enough memory\n";

void on_out_of_memory() {
    remove_unfinished_replacement();
    ssize_t ignored = write(STDERR_FILENO, out_of_memory_line, strlen(out_of_memory_line));
    (void)ignored;
    _exit(1);
}

// A standard descriptor closed when the program starts, as by `>&-`, would be the next file
// that the program opens, and what is meant for the one would go to the other. Each gets
// /dev/null; true for those that were closed, which IN and OUT of "-" cannot be.
bool standard_closed[3];

void hold_standard_descriptors() {
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        standard_closed[fd] = true;
        int null = open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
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
    if (!write(file, problem)) {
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

// An IN that is no image: a picture stream, where its picture begins, and the bytes from there
// that were read to find it (the decoding reads on in IN).
struct stream_input {
    std::vector<uint8_t> from_start;
    stream_start_found found;
};

// 0 when IN holds a picture stream; otherwise the status of the failure, said.
int read_stream_input(const options& o, FILE* in, stream_input& stream) {
    const std::string name = o.in_name();
    const char* format = unread_image_format(in);
    stream.found = find_stream_in(in, stream.from_start);
    if (ferror(in)) return fail(name + ": read error: " + strerror(errno));
    if (stream.found.kind != stream_start_kind::opening)
        if (format)
            return fail(name + ": a " + format +
                        " image, which rleconv does not read; it reads PNG, PBM, PGM and PPM images and "
                        "picture streams");
    if (stream.found.kind == stream_start_kind::none)
        return fail(name + ": " + no_stream_words + "rleconv reads");
    return 0;
}

int stream_to_output(const options& o, FILE* in, const stream_input& stream) {
    const std::string name = o.in_name();
    const out_kind out = o.out_format;
    const stream_start_found found = stream.found;
    if (found.kind == stream_start_kind::other)
        fprintf(stderr, "rleconv: warning: %s: %s%ld%s\n", name.c_str(), other_start_words, found.offset,
                other_start_words_after);
    bitmap screen;
    // The decoder reads nothing after its stop byte, so it met the end of input only if the
    // stream was cut short.
    const body_end end = decode_to_bitmap(stream.from_start, in, screen);
    if (ferror(in)) return fail(name + ": read error: " + strerror(errno));
    if (end == body_end::end_of_input) fprintf(stderr, "rleconv: warning: %s %s\n", name.c_str(), cut_short_words);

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

bool same_file(const struct stat& a, const struct stat& b) {
    return S_ISREG(a.st_mode) && S_ISREG(b.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

int main(int argc, char** argv) {
    std::set_new_handler(on_out_of_memory);
    hold_standard_descriptors();
    options o;
    std::string problem;
    bool help = false;
    if (!parse_command_line(argc, argv, o, problem, &help)) return fail(problem);
    if (help) {
        fputs(usage, stdout);
        return 0;
    }
    snprintf(out_of_memory_line, sizeof out_of_memory_line, "rleconv: %s: %s\n", o.in_name().c_str(),
             out_of_memory);

    const bool in_standard = is_standard_stream(o.in), out_standard = is_standard_stream(o.out);
    if (in_standard && standard_closed[0]) return fail("standard input: " + std::string(strerror(EBADF)));
    if (out_standard && standard_closed[1]) return fail("standard output: " + std::string(strerror(EBADF)));
    struct stat in_info, out_info;
    if (in_standard ? fstat(0, &in_info) != 0 : stat(o.in, &in_info) != 0)
        return fail(o.in_name() + ": " + strerror(errno));
    if (!in_standard && S_ISDIR(in_info.st_mode)) return fail(o.in_name() + ": is a directory");
    if (!in_standard && !S_ISREG(in_info.st_mode))
        return fail(o.in_name() + ": not a regular file; rleconv - reads standard input");
    // OUT may lead to IN through a link, or be standard output redirected to IN.
    if ((out_standard ? fstat(1, &out_info) : stat(o.out, &out_info)) == 0 && same_file(in_info, out_info))
        return fail("IN and OUT are the same file, and rleconv never changes IN");
    FILE* in = in_standard ? open_standard_input() : fopen(o.in, "rb");
    if (!in) return fail(o.in_name() + ": " + strerror(errno));
    const file_kind kind = identify_file(in);
    const bool in_is_stream = kind == file_kind::other;
    // What is wrong with IN comes first: an option is out of place only for an IN that rleconv
    // reads.
    stream_input stream;
    int status = in_is_stream ? read_stream_input(o, in, stream) : 0;
    if (status == 0 && !options_fit_in(o, in_is_stream, problem)) status = fail(problem);
    if (status == 0) status = in_is_stream ? stream_to_output(o, in, stream) : image_to_stream(o, in, kind);
    fclose(in);
    return status;
}
