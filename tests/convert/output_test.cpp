// Where rleconv's output goes: every kind of OUT ends with the converted bytes where they
// belong, nothing put in the place of a link, a FIFO or a device, and no temporary file left;
// and which format OUT gets, by its name or by --to.
#include <fcntl.h>
#include <sys/stat.h>

#include <functional>

#include "tests/convert/conversion.hpp"

using namespace conversion;

namespace {

const std::string examples = std::string(SOURCE_TREE) + "/examples/";

// A line of text ahead of the example: the conversion writes the example as it stands.
std::string converted_input() { return "a title\n" + read_file(examples + "lines.rle"); }
std::string converted_output() { return read_file(examples + "lines.rle"); }

// OUT as the command line gives it; after the run, the bytes that reached the place where they
// belong, and whether the special file there is still the kind of file it was.
struct destination {
    std::string out;
    std::function<std::string(const outcome&)> delivered;
    std::function<bool()> kept = [] { return true; };
    bool keeps_nothing = false;  // a device that takes the bytes and keeps none
};

::testing::AssertionResult same_bytes(const std::string& expected, const std::string& actual) {
    if (expected == actual) return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                         << " were expected, the first difference at offset " << at;
}

bool is_kind(const std::string& path, mode_t kind) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == kind;
}

mode_t permissions(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Names of temporary files, beginning with a dot, anywhere under the directory.
std::vector<std::string> temporaries(const fs::path& dir) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.path().filename().string()[0] == '.') found.push_back(entry.path());
    return found;
}

destination regular_file(const temp_dir& dir) {
    const std::string out = dir / "out.rle";
    write_file(out, "an older and longer picture file, which is replaced whole\n");
    chmod(out.c_str(), 0640);
    return {out, [out](const outcome&) { return read_file(out); },
            [out] { return is_kind(out, S_IFREG) && permissions(out) == 0640; }};
}

destination missing_file(const temp_dir& dir) {
    const std::string out = dir / "new.rle";
    return {out, [out](const outcome&) { return read_file(out); }, [out] { return is_kind(out, S_IFREG); }};
}

destination link_to_a_file_elsewhere(const temp_dir& dir) {
    fs::create_directory(dir / "elsewhere");
    write_file(dir / "elsewhere/target.rle", "the earlier picture");
    const std::string out = dir / "link.rle";
    fs::create_symlink("elsewhere/target.rle", out);
    const std::string target = dir / "elsewhere/target.rle";
    return {out, [target](const outcome&) { return read_file(target); },
            [out] { return is_kind(out, S_IFLNK) && fs::read_symlink(out) == "elsewhere/target.rle"; }};
}

destination link_to_nothing_yet(const temp_dir& dir) {
    const std::string out = dir / "link.rle";
    fs::create_symlink(dir / "made.rle", out);
    const std::string target = dir / "made.rle";
    return {out, [target](const outcome&) { return read_file(target); },
            [out] { return is_kind(out, S_IFLNK); }};
}

destination fifo(const temp_dir& dir) {
    const std::string out = dir / "fifo";
    mkfifo(out.c_str(), 0600);
    // Opened for reading and writing, the FIFO has a reader at once, so rleconv's open does not
    // wait, and the picture, far smaller than a pipe holds, waits in it.
    const int fd = open(out.c_str(), O_RDWR | O_NONBLOCK);
    return {out,
            [fd](const outcome&) {
                std::string received;
                char block[4096];
                for (ssize_t got; (got = read(fd, block, sizeof block)) > 0;)
                    received.append(block, size_t(got));
                close(fd);
                return received;
            },
            [out] { return is_kind(out, S_IFIFO); }};
}

// A character device node made in the test's directory, of the device that takes every byte
// and keeps none (that of /dev/null).
destination null_device(const temp_dir& dir) {
    struct stat null;
    const std::string out = dir / "null";
    if (stat("/dev/null", &null) != 0 || mknod(out.c_str(), S_IFCHR | 0600, null.st_rdev) != 0)
        return {"", nullptr};
    return {out, [](const outcome&) { return std::string(); }, [out] { return is_kind(out, S_IFCHR); }, true};
}

destination standard_output(const temp_dir&) {
    return {"-", [](const outcome& o) { return o.out; }};
}

}  // namespace

TEST(Output, EveryKindOfOutGetsTheBytesWhereTheyBelong) {
    const bool root = geteuid() == 0;
    struct {
        const char* kind;
        destination (*make)(const temp_dir&);
        bool needs_root;  // to make a device node
    } cases[] = {
        {"a regular file, replaced with its permissions", regular_file, false},
        {"a missing file", missing_file, false},
        {"a symbolic link to a file in another directory", link_to_a_file_elsewhere, false},
        {"a symbolic link to a file not yet there", link_to_nothing_yet, false},
        {"a FIFO", fifo, false},
        {"a character device", null_device, true},
        {"-, standard output", standard_output, false},
    };
    for (const auto& c : cases) {
        if (c.needs_root && !root) {
            printf("skipped, only root makes device nodes: %s\n", c.kind);
            continue;
        }
        temp_dir dir;
        write_file(dir / "in.rle", converted_input());
        destination place = c.make(dir);
        ASSERT_TRUE(place.delivered) << c.kind << ": the test could not make it";
        outcome o = rleconv({dir / "in.rle", place.out});
        EXPECT_EQ(o.status, 0) << c.kind << ": " << o.err;
        EXPECT_EQ(o.err, "") << c.kind;
        EXPECT_TRUE(same_bytes(place.keeps_nothing ? "" : converted_output(), place.delivered(o))) << c.kind;
        EXPECT_TRUE(place.kept()) << c.kind << ": something else is in its place, or it changed";
        EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{}) << c.kind;
        if (place.out != "-") {
            EXPECT_EQ(o.out, "") << c.kind;
        }
    }
}

TEST(Output, AFailedWriteInPlaceIsReportedAndTheDeviceStays) {
    if (geteuid() != 0) GTEST_SKIP() << "only root makes device nodes";
    // The node of the device that is always full: every write fails with ENOSPC.
    temp_dir dir;
    write_file(dir / "in.rle", converted_input());
    struct stat full;
    ASSERT_EQ(stat("/dev/full", &full), 0);
    ASSERT_EQ(mknod((dir / "full").c_str(), S_IFCHR | 0600, full.st_rdev), 0);
    outcome o = rleconv({dir / "in.rle", dir / "full"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "rleconv: " + (dir / "full") + ": No space left on device\n");
    EXPECT_TRUE(is_kind(dir / "full", S_IFCHR));
    EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
}

TEST(Output, AScreenFileThatCgaScreenNamesIsLeftAlone) {
    // The conversion works in memory: a screen file shared by rlegrab's shell is neither drawn on
    // nor read, and one that is no screen file stops nothing.
    temp_dir dir;
    write_file(dir / "in.rle", converted_input());
    write_file(dir / "screen", "not a screen file");
    const char* before = getenv("CGA_SCREEN");
    const std::string saved = before ? before : "";
    setenv("CGA_SCREEN", (dir / "screen").c_str(), 1);
    outcome to_image = rleconv({dir / "in.rle", dir / "out.png"});
    outcome to_stream = rleconv({dir / "out.png", dir / "out.rle"});
    if (before)
        setenv("CGA_SCREEN", saved.c_str(), 1);
    else
        unsetenv("CGA_SCREEN");
    EXPECT_EQ(to_image.status, 0) << to_image.err;
    EXPECT_EQ(to_stream.status, 0) << to_stream.err;
    EXPECT_TRUE(same_bytes(converted_output(), read_file(dir / "out.rle")));
    EXPECT_EQ(read_file(dir / "screen"), "not a screen file");
}

TEST(Output, StandardInputIsIn) {
    temp_dir dir;
    write_file(dir / "in.rle", converted_input());
    outcome o = rleconv({"-", dir / "out.rle"}, dir / "in.rle");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(same_bytes(converted_output(), read_file(dir / "out.rle")));
    // An image too, which is read more than once.
    ASSERT_EQ(rleconv({dir / "in.rle", dir / "picture.png"}).status, 0);
    o = rleconv({"-", "-"}, dir / "picture.png");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, converted_output());
}

TEST(Output, TheFormatFollowsTheNameOrTo) {
    temp_dir dir;
    write_file(dir / "in.rle", converted_input());
    const std::string stream = converted_output();
    struct {
        std::vector<std::string> options;
        const char* out;
        const char* begins;  // the written file's first bytes
    } cases[] = {
        {{}, "out.png", "\x89PNG"},
        {{}, "out.PNG", "\x89PNG"},
        {{}, "out.pbm", "P4\n256 192\n"},
        {{}, "out.pgm", "P5\n256 192\n255\n"},
        {{}, "out.ppm", "P6\n256 192\n255\n"},
        {{}, "out.rle", "\x1BGH"},
        {{}, "out.txt", "\x1BGH"},
        {{}, "png", "\x1BGH"},  // a name, not an extension
        {{"--to", "pbm"}, "out.png", "P4\n"},
        {{"--to", "stream"}, "out.jpg", "\x1BGH"},
        {{"--to", "ppm"}, "-", "P6\n"},
        {{}, "-", "\x1BGH"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back(dir / "in.rle");
        const std::string out = std::string(c.out) == "-" ? "-" : dir / c.out;
        args.push_back(out);
        outcome o = rleconv(args);
        ASSERT_EQ(o.status, 0) << c.out << ": " << o.err;
        const std::string written = out == "-" ? o.out : read_file(out);
        EXPECT_EQ(written.rfind(c.begins, 0), 0u) << c.out << " with " << c.options.size() << " options";
        // Whatever the format, it holds the same picture.
        write_file(dir / "written", written);
        ASSERT_EQ(rleconv({dir / "written", dir / "back.rle"}).status, 0) << c.out;
        EXPECT_TRUE(same_bytes(stream, read_file(dir / "back.rle"))) << c.out;
    }
}

namespace {

// A PNG's pixels per unit across and down, and whether the unit is unknown (only their ratio
// said); all 0 when it has no pHYs chunk.
struct pixel_density {
    png_uint_32 across = 0, down = 0;
    bool unit_unknown = false;
    bool operator==(const pixel_density&) const = default;
};

pixel_density density_of(const std::string& path) {
    pixel_density density;
    FILE* file = fopen(path.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (file && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_read_info(png, info);
        int unit = 0;
        if (png_get_pHYs(png, info, &density.across, &density.down, &unit))
            density.unit_unknown = unit == PNG_RESOLUTION_UNKNOWN;
    } else {
        ADD_FAILURE() << "libpng could not read " << path;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (file) fclose(file);
    return density;
}

}  // namespace

TEST(Output, APngSaysThePixelsShape) {
    // Mode 5's pixels are 5 wide to 6 high on the 4:3 screen: 6 pixels a unit across to 5 down.
    const pixel_density screen{6, 5, true}, square{};
    struct {
        std::vector<std::string> options;
        pixel_density density;
    } cases[] = {
        {{}, screen},
        {{"--frame"}, screen},
        {{"--square"}, square},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        write_file(dir / "in.rle", converted_input());
        std::vector<std::string> args = c.options;
        args.push_back(dir / "in.rle");
        args.push_back(dir / "out.png");
        outcome o = rleconv(args);
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_TRUE(density_of(dir / "out.png") == c.density) << c.options.size() << " options";
        // Read back, the image is its pixels, whatever shape it gives them.
        ASSERT_EQ(rleconv({dir / "out.png", dir / "back.rle"}).status, 0);
        if (c.options.empty()) {
            EXPECT_TRUE(same_bytes(converted_output(), read_file(dir / "back.rle")));
        }
    }
}
