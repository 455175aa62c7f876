// What rleconv refuses, how it says so, and that a refusal or a failure leaves every file as it
// was: IN untouched, OUT not made or, when it existed, unchanged, and no temporary file behind.
#include "tests/convert/conversion.hpp"

using namespace conversion;

namespace {

const std::string old_out = "the earlier contents of OUT\n";

std::string valid_png() {
    scratch dir;
    write_file(dir / "in.rle", read_file(std::string(SOURCE_TREE) + "/examples/lines.rle"));
    EXPECT_EQ(rleconv({dir / "in.rle", dir / "lines.png"}).status, 0);
    return read_file(dir / "lines.png");
}

}  // namespace

TEST(BadInput, AClearLineStatusOneAndNoFileTouched) {
    const std::string png = valid_png();
    const std::string stream = stream_of(" !");
    enum class in_is { file, missing, directory };
    // OUT: "out_dir" is made a directory, a name with a slash is in a directory that is missing,
    // any other OUT exists with earlier contents.
    struct {
        const char* what;
        in_is in;
        std::string contents;  // of IN
        std::vector<std::string> options;
        const char* out;  // name of OUT in the same directory
        const char* message;
    } cases[] = {
        {"truncated PNG", in_is::file, png.substr(0, png.size() / 2), {}, "out.rle", "not a readable PNG image"},
        {"PNG signature and nothing more", in_is::file, png.substr(0, 8), {}, "out.rle", "not a readable PNG image"},
        {"PBM header without a height", in_is::file, "P4\n256\n", {}, "out.rle", "header ends before its height"},
        {"PBM header with a negative width", in_is::file, "P4\n-256 192\n", {}, "out.rle", "width is not a whole number"},
        {"PBM header with a width of 0", in_is::file, "P4\n0 192\n", {}, "out.rle", "width is 0"},
        {"PBM with a huge width", in_is::file, "P4\n4000000000 1\n\xFF", {}, "out.rle", "width is more than 32768"},
        {"PGM larger than rleconv reads", in_is::file, "P5\n32768 32768\n255\n", {}, "out.rle",
         "32768 x 32768 pixels is more than"},
        {"PBM header that promises more rows than follow", in_is::file, "P4\n256 192\n" + std::string(100, '\0'), {},
         "out.rle", "ends before the last of the 192 rows"},
        {"PBM with more data than its header says", in_is::file, "P1\n2 1\n0 1 1 0\n", {}, "out.rle",
         "more data follows the 2 x 1 image"},
        {"PBM plain raster with a stray character", in_is::file, "P1\n2 1\n0 x\n", {}, "out.rle",
         "something other than 0 and 1"},
        {"PGM sample above the maximum value", in_is::file, "P2\n1 1\n7\n9\n", {}, "out.rle",
         "more than the header's maximum value 7"},
        {"a directory", in_is::directory, "", {}, "out.png", "is a directory"},
        {"a missing file", in_is::missing, "", {}, "out.png", "No such file or directory"},
        {"an empty file", in_is::file, "", {}, "out.png", "neither a picture stream"},
        {"text with no opening sequence", in_is::file, "just some words\n", {}, "out.png", "neither a picture stream"},
        {"an image to an image", in_is::file, "P1\n1 1\n1\n", {}, "out.png", "both images"},
        {"sampling options for a small image", in_is::file, "P1\n1 1\n1\n", {"-h"}, "out.rle",
         "for an image larger than 256 x 192"},
        {"sampling options for an image larger than a screen", in_is::file, pgm_raw(641, 200, [](int, int) { return 0; }),
         {"-x", "0"}, "out.rle", "at most 640 x 200"},
        {"image options for a stream", in_is::file, stream, {"--dither"}, "out.png", "for turning an image"},
        {"--frame for a stream out", in_is::file, stream, {"--frame"}, "out.rle", "--frame is for"},
        {"threshold out of range", in_is::file, stream, {"--threshold", "101"}, "out.rle", "from 0 to 100, not 101"},
        {"-x beyond 16 bits", in_is::file, "P1\n1 1\n1\n", {"-x", "40000"}, "out.rle", "from -32768 to 32767"},
        {"an unknown option", in_is::file, stream, {"--colour"}, "out.png", "unknown option --colour"},
        {"OUT in a directory that does not exist", in_is::file, stream, {}, "nowhere/out.png", "cannot create a file in"},
        {"OUT a directory, found only when the finished file is renamed", in_is::file, stream, {}, "out_dir",
         "Is a directory"},
    };
    for (const auto& c : cases) {
        scratch dir;
        const std::string in = dir / "in";
        if (c.in == in_is::file) write_file(in, c.contents);
        if (c.in == in_is::directory) fs::create_directory(in);
        const std::string out = dir / c.out;
        const std::string out_name = c.out;
        const bool out_existed = out_name.find('/') == std::string::npos && out_name != "out_dir";
        if (out_existed) write_file(out, old_out);
        if (out_name == "out_dir") fs::create_directory(out);
        const std::set<std::string> before = names_in(dir.dir);

        std::vector<std::string> args = c.options;
        args.push_back(in);
        args.push_back(out);
        outcome o = rleconv(args);

        EXPECT_EQ(o.status, 1) << c.what;
        EXPECT_EQ(o.out, "") << c.what;
        EXPECT_EQ(o.err.rfind("rleconv: ", 0), 0u) << c.what << ": " << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.what << ": " << o.err;
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << c.what << ": one line, " << o.err;
        EXPECT_EQ(names_in(dir.dir), before) << c.what << ": no file made or removed";
        if (out_existed) {
            EXPECT_EQ(read_file(out), old_out) << c.what;
        }
        if (c.in == in_is::file) {
            EXPECT_EQ(read_file(in), c.contents) << c.what;
        }
    }
}

TEST(BadInput, OutSameAsInIsRefusedAndInKeepsItsBytes) {
    scratch dir;
    const std::string stream = stream_of(" !");  // not canonical, so a conversion would change it
    write_file(dir / "picture.rle", stream);
    fs::create_symlink(dir / "picture.rle", dir / "link.rle");
    for (const char* out : {"picture.rle", "link.rle"}) {
        outcome o = rleconv({dir / "picture.rle", dir / out});
        EXPECT_EQ(o.status, 1) << out;
        EXPECT_NE(o.err.find("IN and OUT are the same file"), std::string::npos) << o.err;
        EXPECT_EQ(read_file(dir / "picture.rle"), stream) << out;
    }
}

TEST(BadInput, AStreamCutShortConvertsWithAWarning) {
    scratch dir;
    // Row 0 holds one foreground pixel at column 3, and the file ends inside the body.
    write_file(dir / "cut.rle", std::string(opening_sequence) + "#!~ ~ ");
    outcome o = rleconv({dir / "cut.rle", dir / "cut.rle.png"});
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.err.find("warning: " + (dir / "cut.rle") + " ends before its closing sequence"), std::string::npos) << o.err;
    ASSERT_EQ(rleconv({dir / "cut.rle.png", dir / "whole.rle"}).status, 0);
    EXPECT_TRUE(same_pictures(picture_where(256, 192, [](int r, int c) { return r == 0 && c == 3; }),
                              decoded(read_file(dir / "whole.rle"))));
}

TEST(CommandLine, HelpAndUsage) {
    outcome help = rleconv({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: rleconv [options] IN OUT\n", 0), 0u);
    EXPECT_EQ(help.err, "");
    for (const auto& args : {std::vector<std::string>{}, {"only-in"}, {"a", "b", "c"}}) {
        outcome o = rleconv(args);
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.err.find("rleconv --help explains"), std::string::npos) << o.err;
    }
}
