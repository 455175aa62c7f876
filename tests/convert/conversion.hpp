// What rleconv's tests share: running the program in a directory of its own, fixtures in every input
// format, and reading pictures back through the decoder and ImageMagick.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bios/host/adapter_model.hpp"
#include "bios/video.hpp"
#include "display/decode.hpp"
#include "format/picture_stream.hpp"
#include "tests/convert/png_fixture.hpp"
#include "tests/host/files.hpp"
#include "tests/host/stream_bytes.hpp"

extern char** environ;

namespace conversion {

namespace fs = std::filesystem;

inline std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
}

struct outcome {
    int status = -1;
    std::string out, err;
};

// Runs a program with the arguments and standard input read from a file (none: /dev/null), and
// what it prints collected.
inline outcome run(const std::string& program, const std::vector<std::string>& args,
                   const std::string& input = "/dev/null") {
    temp_dir logs;
    std::string out = logs / "out", err = logs / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    outcome result;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = read_file(out);
    result.err = read_file(err);
    return result;
}

inline outcome rleconv(const std::vector<std::string>& args, const std::string& input = "/dev/null") {
    return run(RLECONV_PROGRAM, args, input);
}

// rleconv with its address space limited to `kilobytes`, as `ulimit -v` limits it: the one built
// without the sanitizers, which reserve more address space than any such limit leaves.
inline outcome rleconv_within(long kilobytes, const std::vector<std::string>& args) {
    std::vector<std::string> shell_args{
        "-c", "ulimit -v " + std::to_string(kilobytes) + " && exec \"$0\" \"$@\"", RLECONV_UNSANITIZED};
    shell_args.insert(shell_args.end(), args.begin(), args.end());
    return run("/bin/sh", shell_args);
}

// A two-colour image as rows of text, '#' for foreground and anything else for background.
struct picture {
    int width = 0, height = 0;
    std::vector<bool> set;
    bool at(int row, int column) const { return set[size_t(row) * width + column]; }
};

template <typename Rule>
picture picture_where(int width, int height, Rule rule) {
    picture p{width, height, std::vector<bool>(size_t(width) * height)};
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) p.set[size_t(r) * width + c] = rule(r, c);
    return p;
}

// What the decoder draws of a stream, as rleshow would show it.
inline picture decoded(const std::string& stream) {
    adapter_use_process_memory();
    set_video_mode(5);
    FILE* file = fmemopen(const_cast<char*>(stream.data()), stream.size(), "rb");
    decode_picture(file);
    fclose(file);
    return picture_where(picture_columns, picture_rows,
                         [](int r, int c) { return read_pixel(int16_t(r), int16_t(c)) != 0; });
}

inline ::testing::AssertionResult same_pictures(const picture& expected, const picture& actual) {
    if (expected.width != actual.width || expected.height != actual.height)
        return ::testing::AssertionFailure() << "size " << actual.width << " x " << actual.height
                                             << ", expected " << expected.width << " x " << expected.height;
    for (int r = 0; r < expected.height; ++r)
        for (int c = 0; c < expected.width; ++c)
            if (expected.at(r, c) != actual.at(r, c))
                return ::testing::AssertionFailure() << "first difference at row " << r << ", column " << c;
    return ::testing::AssertionSuccess();
}

// ---- Fixtures in the input formats

inline std::string pbm_raw(const picture& p) {
    std::string bytes = "P4\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n";
    for (int r = 0; r < p.height; ++r)
        for (int c = 0; c < p.width; c += 8) {
            unsigned char byte = 0;
            for (int k = 0; k < 8 && c + k < p.width; ++k)
                if (p.at(r, c + k)) byte |= 0x80 >> k;
            bytes.push_back(char(byte));
        }
    return bytes;
}

// A raw PGM (P5) at eight bits from a grey level for each pixel.
template <typename Level>
std::string pgm_raw(int width, int height, Level level) {
    std::string bytes = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) bytes.push_back(char(level(r, c)));
    return bytes;
}

inline void write_png_fixture(const std::string& path, const png_fixture& f) {
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    bool written = write_png_fixture_to(file, f);
    fclose(file);
    ASSERT_TRUE(written) << "libpng could not write the fixture";
}

inline std::string png_bytes(const png_fixture& fixture) {
    temp_dir dir;
    write_png_fixture(dir / "fixture.png", fixture);
    return read_file(dir / "fixture.png");
}

// The picture that rleconv makes of an image file, as the decoder draws it.
inline picture converted(const std::string& image, const std::vector<std::string>& options = {}) {
    temp_dir dir;
    write_file(dir / "image", image);
    std::vector<std::string> args = options;
    args.push_back(dir / "image");
    args.push_back(dir / "out.rle");
    outcome o = rleconv(args);
    EXPECT_EQ(o.status, 0) << o.err;
    return decoded(read_file(dir / "out.rle"));
}

// ---- ImageMagick, the independent reader of what rleconv writes

// The real program, found by path: the convert on PATH may be something else.
inline std::string imagemagick() {
    for (const char* path : {"/usr/bin/magick", "/usr/bin/convert-im6.q16", "/usr/bin/convert"})
        if (access(path, X_OK) == 0) return path;
    return "";
}

inline const char* without_imagemagick =
    "ImageMagick is not installed (Debian package imagemagick), so nothing independent reads the images back; "
    "the rest of the test runs";

// Whether ImageMagick is there to read the images back; without it, says so once, before the
// checks. The test is not reported as skipped: the checks that it has make it pass or fail.
inline bool independent_reader_present() {
    if (!imagemagick().empty()) return true;
    ::testing::Test::RecordProperty("independent_reader", "none");
    fprintf(stderr, "note: %s\n", without_imagemagick);
    return false;
}

// The image as ImageMagick reads it, a grey level from 0 to 255 for each pixel.
struct grey_image {
    int width = 0, height = 0;
    std::vector<unsigned char> level;
};

inline grey_image read_with_imagemagick(const std::string& path) {
    temp_dir dir;
    std::string pgm = dir / "read.pgm";
    grey_image image;
    outcome o = run(imagemagick(), {path, "-depth", "8", "pgm:" + pgm});
    EXPECT_EQ(o.status, 0) << o.err;
    std::string bytes = read_file(pgm);
    int maxval = 0, header = 0;
    if (sscanf(bytes.c_str(), "P5 %d %d %d%n", &image.width, &image.height, &maxval, &header) != 3) {
        ADD_FAILURE() << "ImageMagick wrote no PGM for " << path;
        return image;
    }
    image.level.assign(bytes.begin() + header + 1, bytes.end());
    EXPECT_EQ(image.level.size(), size_t(image.width) * image.height);
    return image;
}

// Foreground where ImageMagick reads the given level.
inline picture foreground_of(const grey_image& image, unsigned char foreground) {
    return picture_where(image.width, image.height, [&](int r, int c) {
        return image.level[size_t(r) * image.width + c] == foreground;
    });
}

}  // namespace conversion
