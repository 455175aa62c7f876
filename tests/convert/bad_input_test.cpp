// What rleconv refuses, how it says so, and that a refusal or a failure leaves every file as it
// was: IN untouched, OUT not made or, when it existed, unchanged, and no temporary file behind.
#include <zlib.h>

#include "convert/image_reading.hpp"
#include "tests/convert/conversion.hpp"

using namespace conversion;

namespace {

const std::string old_out = "the earlier contents of OUT\n";

// Bytes that hold 0x1B here and there but open no picture stream, as a program or an icon does.
std::string program_bytes() {
    // The length 15 is given because the bytes hold NULs, at the first of which a plain literal
    // would end. The 0x7F stands in a literal of its own, since the E after it would otherwise be
    // read as one more hex digit.
    return std::string(
               "\x7F"
               "ELF\x02\x01\x01\0\0\0\x1B\x07\x1B\0\x10",
               15) +
           "GLIBC\x1B[0m";
}
std::string icon_bytes() { return std::string("\0\0\1\0\1\0\x10\x10\0\0\1\0\x20\0\x1B\x04\0\0", 18); }
// A linear congruential generator with a fixed seed, so every run tests the same 4096 bytes and a
// failure can be repeated. Each byte is taken from bits 23 to 30 of the state, because the low
// bits of such a generator repeat after short periods.
std::string random_bytes() {
    std::string bytes;
    for (uint32_t state = 12345; bytes.size() < 4096;) {
        state = state * 1103515245 + 12345;
        bytes.push_back(char(state >> 23));
    }
    return bytes;
}

// Lets rleconv itself turn an example stream into a PNG and returns the bytes, so the caller needs
// nothing of the temporary directory. The status is checked with EXPECT, as gtest's ASSERT macros
// cannot stand in a function that returns a value.
std::string valid_png() {
    temp_dir dir;
    write_file(dir / "in.rle", read_file(std::string(SOURCE_TREE) + "/examples/lines.rle"));
    EXPECT_EQ(rleconv({dir / "in.rle", dir / "lines.png"}).status, 0);
    return read_file(dir / "lines.png");
}

}  // namespace

// Each case gets a fresh directory, in which IN and OUT are prepared as the case says; the names
// there are noted, rleconv runs once, and its status, its one line of error and the directory are
// then compared with what was noted. A new refusal needs only a new row in the table.
TEST(BadInput, AClearLineStatusOneAndNoFileTouched) {
    const std::string png = valid_png();
    const std::string stream = stream_of(" !");
    // Decides what is put at IN's path before the run. For missing nothing is put there, and for
    // standard_input the argument is "-" and the bytes come from the case's input.
    enum class in_is { file, missing, directory, fifo, standard_input };
    // OUT: "out_dir" is made a directory, a name with a slash is in a directory that is missing,
    // any other OUT exists with earlier contents.
    struct {
        const char* what;
        in_is in;
        // A row whose bytes include a NUL has to build this string with an explicit length, as the
        // JPEG row does with 11; from a bare literal it would be cut at the first NUL.
        std::string contents;  // of IN
        std::vector<std::string> options;
        const char* out;  // name of OUT in the same directory
        // A part of the expected error line, found anywhere in it. Rows that also check which file
        // is named begin it with the file's name, as "icon.png: ..." does.
        const char* message;
        // This and the next member have defaults, so a row may end after its message. A row sets
        // the name where the extension matters to the case, as for an icon that is called .png.
        const char* in_name = "in";
        // Standard input is at its end at once unless a row says otherwise. The one row that does
        // gives /dev/zero, which never ends, so that only rleconv's own limit can stop the
        // reading.
        const char* input = "/dev/null";  // standard input
    } cases[] = {
        // clang-format off
        {"truncated PNG", in_is::file, png.substr(0, png.size() / 2), {}, "out.rle",
         "not a readable PNG image"},
        {"PNG signature and nothing more", in_is::file, png.substr(0, 8), {}, "out.rle",
         "not a readable PNG image"},
        {"PBM header without a height", in_is::file, "P4\n256\n", {}, "out.rle",
         "header ends before its height"},
        {"PBM header with a negative width", in_is::file, "P4\n-256 192\n", {}, "out.rle",
         "width is not a whole number"},
        {"PBM header with a width of 0", in_is::file, "P4\n0 192\n", {}, "out.rle", "width is 0"},
        {"PBM with a huge width", in_is::file, "P4\n4000000000 1\n\xFF", {}, "out.rle",
         "width is more than 32768"},
        {"PGM larger than rleconv reads", in_is::file, "P5\n32768 32768\n255\n", {}, "out.rle",
         "32768 x 32768 pixels is more than"},
        {"PBM header that promises more rows than follow", in_is::file,
         "P4\n256 192\n" + std::string(100, '\0'), {},
         "out.rle", "ends before the last of the 192 rows"},
        {"PBM with more data than its header says", in_is::file, "P1\n2 1\n0 1 1 0\n", {}, "out.rle",
         "more data follows the 2 x 1 image"},
        {"PBM plain raster with a stray character", in_is::file, "P1\n2 1\n0 x\n", {}, "out.rle",
         "something other than 0 and 1"},
        {"PGM sample above the maximum value", in_is::file, "P2\n1 1\n7\n9\n", {}, "out.rle",
         "more than the header's maximum value 7"},
        {"a directory", in_is::directory, "", {}, "out.png", "is a directory"},
        {"a missing file", in_is::missing, "", {}, "out.png", "No such file or directory"},
        {"a FIFO", in_is::fifo, "", {}, "out.png", "not a regular file; rleconv - reads standard input"},
        {"standard input without end", in_is::standard_input, "", {}, "out.png",
         "standard input: more than 256 MiB, the most that rleconv reads", "in", "/dev/zero"},
        {"an empty file", in_is::file, "", {}, "out.png",
         "not a picture stream or an image that rleconv reads"},
        {"text with no opening sequence", in_is::file, "just some words\n", {}, "out.png",
         "not a picture stream or an image that rleconv reads"},
        {"a program", in_is::file, program_bytes(), {}, "out.png",
         "not a picture stream or an image that rleconv reads"},
        {"random bytes", in_is::file, random_bytes(), {}, "out.png",
         "not a picture stream or an image that rleconv reads"},
        {"a JPEG, with an option for images", in_is::file, std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11),
         {"--dither"}, "out.rle", "rose.jpg: a JPEG image, which rleconv does not read; it reads PNG, PBM", "rose.jpg"},
        {"an icon named .png", in_is::file, icon_bytes(), {}, "out.png",
         "icon.png: not a picture stream or an image that rleconv reads", "icon.png"},
        {"a closing sequence alone", in_is::file, "\n\x1BGN", {}, "out.png",
         "not a picture stream or an image that rleconv reads"},
        {"an image to an image", in_is::file, "P1\n1 1\n1\n", {}, "out.png", "both images"},
        {"an image to an image by --to", in_is::file, "P1\n1 1\n1\n", {"--to", "pgm"}, "out.rle",
         "both images"},
        {"OUT a JPEG", in_is::file, stream, {}, "out.jpg",
         "out.jpg: rleconv cannot write .jpg images; it writes .png, .pbm"},
        {"OUT a GIF, in capitals", in_is::file, stream, {}, "OUT.GIF", "rleconv cannot write .GIF images"},
        {"OUT a BMP", in_is::file, stream, {}, "out.bmp", "rleconv cannot write .bmp images"},
        {"--to an unknown format", in_is::file, stream, {"--to", "jpg"}, "out.rle",
         "--to takes png, pbm, pgm, ppm or stream, not jpg"},
        {"--to twice", in_is::file, stream, {"--to", "png", "--to", "pbm"}, "out.rle", "--to is given twice"},
        {"sampling options for a small image", in_is::file, "P1\n1 1\n1\n", {"-h"}, "out.rle",
         "for an image larger than 256 x 192"},
        {"sampling options for an image larger than a screen", in_is::file,
         pgm_raw(641, 200, [](int, int) { return 0; }),
         {"-x", "0"}, "out.rle", "at most 640 x 480, or a screen enlarged by whole factors, and this one is 641 x 200"},
        {"sampling options for 400 rows that are not in pairs", in_is::file,
         pgm_raw(640, 400, [](int r, int c) { return r == 399 && c == 9 ? 255 : 0; }), {"-x", "0"}, "out.rle",
         "the blocks of this 640 x 400 are not uniform: 2 x 2 (as 320 x 200 enlarged) or 1 x 2 (as 640 x 200 enlarged)"},
        {"image options for a stream", in_is::file, stream, {"--dither"}, "out.png", "for turning an image"},
        {"a dithering that there is not", in_is::file, "P1\n1 1\n1\n", {"--dither=sierra"}, "out.rle",
         "--dither= takes floyd-steinberg, atkinson or ordered, not sierra"},
        {"--dither twice, once with its kind", in_is::file, "P1\n1 1\n1\n", {"--dither", "--dither=ordered"},
         "out.rle", "--dither=ordered is given twice"},
        {"--square for a PBM", in_is::file, stream, {"--square"}, "out.pbm",
         "--square is for reading an image or writing a PNG image; PBM, PGM, PPM and picture streams say "
         "nothing of the pixel's shape"},
        {"--square for a stream out of a stream", in_is::file, stream, {"--square"}, "out.rle",
         "--square is for reading an image or writing a PNG image"},
        {"--dither and --threshold", in_is::file, "P1\n1 1\n1\n", {"--dither", "--threshold", "40"}, "out.rle",
         "--dither and --threshold exclude each other"},
        {"--frame for a stream out", in_is::file, stream, {"--frame"}, "out.rle", "--frame is for"},
        {"threshold out of range", in_is::file, stream, {"--threshold", "101"}, "out.rle",
         "from 0 to 100, not 101"},
        {"-x beyond 16 bits", in_is::file, "P1\n1 1\n1\n", {"-x", "40000"}, "out.rle",
         "from -32768 to 32767"},
        {"an unknown option", in_is::file, stream, {"--colour"}, "out.png", "unknown option --colour"},
        {"OUT in a directory that does not exist", in_is::file, stream, {}, "nowhere/out.png",
         "cannot create a file in"},
        {"OUT a directory", in_is::file, stream, {}, "out_dir", "out_dir: Is a directory"},
        // clang-format on
    };
    for (const auto& c : cases) {
        temp_dir dir;
        const std::string in = c.in == in_is::standard_input ? "-" : dir / c.in_name;
        if (c.in == in_is::file) write_file(in, c.contents);
        if (c.in == in_is::directory) fs::create_directory(in);
        // No writer ever opens this FIFO, so an ordinary open for reading would block for good:
        // rleconv has to refuse it without waiting for one, or the test hangs.
        if (c.in == in_is::fifo) mkfifo(in.c_str(), 0600);
        const std::string out = dir / c.out;
        const std::string out_name = c.out;
        // False for "nowhere/out.png", whose directory must stay missing, and for "out_dir", which
        // becomes a directory below. For every other name, "OUT.GIF" among them, the refusal has
        // an earlier file that it could damage.
        const bool out_existed = out_name.find('/') == std::string::npos && out_name != "out_dir";
        if (out_existed) write_file(out, old_out);
        if (out_name == "out_dir") fs::create_directory(out);
        // Taken after IN and OUT are prepared and before rleconv runs, so that comparing the names
        // afterwards shows a temporary file left behind as well as a file removed.
        const std::set<std::string> before = names_in(dir.path());

        std::vector<std::string> args = c.options;
        args.push_back(in);
        args.push_back(out);
        outcome o = rleconv(args, c.input);

        EXPECT_EQ(o.status, 1) << c.what;
        EXPECT_EQ(o.out, "") << c.what;
        // rfind from position 0 can match only at the very start, so a result of 0 means that the
        // text begins with the prefix.
        EXPECT_EQ(o.err.rfind("rleconv: ", 0), 0u) << c.what << ": " << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.what << ": " << o.err;
        // The first newline is also the last character, so the message is exactly one line. For
        // empty text both sides would be npos, so it is the prefix check above that requires a
        // message at all.
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << c.what << ": one line, " << o.err;
        EXPECT_EQ(names_in(dir.path()), before) << c.what << ": no file made or removed";
        if (out_existed) {
            EXPECT_EQ(read_file(out), old_out) << c.what;
        }
        // Only an ordinary file has contents to compare: the other kinds are a directory, a
        // missing file, a FIFO whose reading would block, and standard input.
        if (c.in == in_is::file) {
            EXPECT_EQ(read_file(in), c.contents) << c.what;
        }
    }
}

// In every round OUT leads to picture.rle, directly or through the link, and never by the name
// that IN has. Comparing the two arguments as text would therefore find no match; the files
// themselves have to be compared.
TEST(BadInput, OutSameAsInIsRefusedAndInKeepsItsBytes) {
    temp_dir dir;
    const std::string stream = stream_of(" !");  // not canonical, so a conversion would change it
    write_file(dir / "picture.rle", stream);
    fs::create_symlink(dir / "picture.rle", dir / "link.rle");
    // By name, through a link, and as standard input.
    for (const char* in : {"picture.rle", "link.rle", "-"}) {
        // IN link.rle gets OUT picture.rle, and the other two get OUT link.rle. For "-" there is
        // no name of IN at all, only the open file.
        const std::string out = dir / (std::string(in) == "link.rle" ? "picture.rle" : "link.rle");
        // picture.rle is standard input in all three rounds, but only the round with "-" names it
        // as IN.
        outcome o = rleconv({std::string(in) == "-" ? "-" : dir / in, out}, dir / "picture.rle");
        EXPECT_EQ(o.status, 1) << in;
        EXPECT_NE(o.err.find("IN and OUT are the same file"), std::string::npos) << o.err;
        EXPECT_EQ(read_file(dir / "picture.rle"), stream) << in;
    }
}

TEST(BadInput, AStreamThatNoOpeningSequenceStartsConvertsWithAWarning) {
    // The reader starts at the first 0x1B, whatever follows it; rleconv does the same and says so.
    const std::string body = std::string("#!") + repeated("~ ~ d ", 191) + "~ ~ `!";
    struct {
        const char* what;
        std::string contents;
        // In the second case "title " takes 6 bytes, so the 0x1B of the colour sequence is at
        // offset 6. That one counts, although a stream with its own opening follows it.
        long offset;  // of the first 0x1B
    } cases[] = {
        {"other bytes in place of GH, a closing sequence after the body", "\x1B??" + body + closing_sequence,
         0},
        {"a terminal's colour sequence ahead of the stream", "title \x1B[1m" + stream_of(body), 6},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        write_file(dir / "in", c.contents);
        outcome o = rleconv({dir / "in", dir / "out.rle"});
        EXPECT_EQ(o.status, 0) << c.what;
        // The whole error output is compared, not a part, so a second warning or any other text
        // fails the test too.
        EXPECT_EQ(o.err, "rleconv: warning: " + (dir / "in") +
                             ": the picture begins at the first byte 0x1B, at offset " +
                             std::to_string(c.offset) +
                             ", which \"GH\" does not follow; it is read from there, as rleshow reads it\n")
            << c.what;
        // What the test's decoder makes of the input is compared with what it makes of the output.
        // Pictures are compared and not bytes, as rleconv may code the same picture differently.
        EXPECT_TRUE(same_pictures(decoded(c.contents), decoded(read_file(dir / "out.rle")))) << c.what;
    }
}

TEST(BadInput, AStreamCutShortConvertsWithAWarning) {
    temp_dir dir;
    // Row 0 holds one foreground pixel at column 3, and the file ends inside the body.
    write_file(dir / "cut.rle", std::string(opening_sequence) + "#!~ ~ ");
    // A body that ends early is no refusal: the status is 0, the warning names the file, and the
    // rows that the file never reached are expected as background.
    outcome o = rleconv({dir / "cut.rle", dir / "cut.rle.png"});
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.err.find("warning: " + (dir / "cut.rle") + " ends before its closing sequence"),
              std::string::npos)
        << o.err;
    // The PNG is turned back into a stream so that the decoder can compare it with the expected
    // picture. ASSERT ends the test here on failure, since whole.rle would then not be there to
    // read.
    ASSERT_EQ(rleconv({dir / "cut.rle.png", dir / "whole.rle"}).status, 0);
    EXPECT_TRUE(same_pictures(picture_where(256, 192, [](int r, int c) { return r == 0 && c == 3; }),
                              decoded(read_file(dir / "whole.rle"))));
}

TEST(CommandLine, HelpAndUsage) {
    outcome help = rleconv({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: rleconv [options] IN OUT\n", 0), 0u);
    EXPECT_EQ(help.err, "");
    // No operand, one and three: every count tried differs from the two that rleconv takes. The
    // first element spells out its type because the bare braces of the others give the loop none
    // to deduce.
    for (const auto& args : {std::vector<std::string>{}, {"only-in"}, {"a", "b", "c"}}) {
        outcome o = rleconv(args);
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.err.find("rleconv --help explains"), std::string::npos) << o.err;
    }
}

namespace {

// A PNG of one chunk after its header: a text chunk whose length says 0x7FFFFFFF bytes, and two
// of them present. 43 bytes in all.
std::string png_claiming_a_huge_chunk() {
    // Writes a number as four bytes, the most significant first, as PNG stores its numbers: 16
    // becomes 0, 0, 0, 16.
    auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    // Width and height of 16 take four bytes each, and bit depth, colour type, compression, filter
    // and interlace one each: 13 bytes, the length that be32(13) states below.
    const std::string header_data = be32(16) + be32(16) + std::string("\1\0\0\0\0", 5);
    const std::string header = "IHDR" + header_data;
    // A PNG checksum covers the chunk's type and data but not its length. It has to be right, so
    // that the reader accepts the header and gets as far as the text chunk.
    const uint32_t crc =
        uint32_t(crc32(0, reinterpret_cast<const Bytef*>(header.data()), uInt(header.size())));
    // 8 bytes of signature, 4 of length, 17 of type and header data, 4 of checksum, 4 of claimed
    // length and the 6 of "tEXtab" make the 43.
    return std::string("\x89PNG\r\n\x1A\n", 8) + be32(13) + header + be32(crc) + be32(0x7FFFFFFF) + "tEXtab";
}

// A grey PNG as large as rleconv reads, all black.
std::string largest_png(bool interlaced) {
    // The height is derived from rleconv's own limit, so the image stays as large as is allowed
    // when that limit changes.
    const int width = 8192, height = int(most_image_pixels / width);
    png_fixture fixture{width, height, PNG_COLOR_TYPE_GRAY, 8, {}, {}, {}, interlaced};
    // The samples start as 0, which is black in 8-bit grey. Rows all alike compress very well, so
    // the file is small and the memory needed comes from the image's size.
    fixture.rows.assign(size_t(height), std::vector<unsigned char>(size_t(width)));
    temp_dir dir;
    write_png_fixture(dir / "large.png", fixture);
    return read_file(dir / "large.png");
}

}  // namespace

// Two parts: first three images under fixed limits of address space, each with the status it must
// give, then one conversion repeated under limits that rise step by step, where either outcome is
// accepted but nothing in between.
TEST(BadInput, WhatAnImageClaimsCostsNoMemoryAndTooLittleMemoryIsOneLine) {
    // The memory that the PNG reader takes is bounded by the image, not by what a chunk claims:
    // the whole program fits in 16 MB of address space to refuse a chunk of 2 GB. Where the image
    // itself needs more than there is, that is said in one line; an image as large as rleconv
    // reads converts within 100 MB when it is read a row at a time.
    struct {
        const char* what;
        std::string image;
        long address_space_kilobytes;
        // The last two cases differ only in interlacing. Interlaced pixels come in passes over the
        // whole image, so no row is complete until late and the image must be held; otherwise a
        // row can be dealt with as it comes.
        int status;
        const char* message;  // of a refusal
    } cases[] = {
        {"a 43-byte PNG whose text chunk claims 2 GB, in 16 MB", png_claiming_a_huge_chunk(), 16384, 1,
         "chunk data is too large"},
        {"the largest PNG, interlaced, in 100 MB", largest_png(true), 100000, 1,
         "in.png: not enough memory for this image"},
        {"the largest PNG, row by row, in 100 MB", largest_png(false), 100000, 0, ""},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        write_file(dir / "in.png", c.image);
        outcome o = rleconv_within(c.address_space_kilobytes, {dir / "in.png", dir / "out.rle"});
        EXPECT_EQ(o.status, c.status) << c.what << ": " << o.err;
        if (c.status != 0) {
            EXPECT_NE(o.err.find(c.message), std::string::npos) << c.what << ": " << o.err;
            EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << c.what << ": one line, " << o.err;
            EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"in.png"}) << c.what << ": no file made";
        }
    }
    // However little memory there is, the end is the conversion or one line: rleconv's, or,
    // where the program cannot even be loaded, the system's. Throwing the failure would need
    // memory too, and ended the program without a word.
    temp_dir dir;
    write_file(dir / "in.rle", read_file(std::string(SOURCE_TREE) + "/examples/testcard.rle"));
    // 41 limits, 128 KB apart, so that memory runs out at different points of the work from one
    // run to the next.
    for (long kilobytes = 3072; kilobytes <= 8192; kilobytes += 128) {
        // A run that succeeded leaves out.png behind, and a later failing run would then seem to
        // have made it. Where there is none, remove does nothing.
        fs::remove(dir / "out.png");
        outcome o = rleconv_within(kilobytes, {dir / "in.rle", dir / "out.png"});
        const std::string what = "the test card to PNG in " + std::to_string(kilobytes) + " KB: " + o.err;
        EXPECT_TRUE(o.status == 0 || o.status == 1 || o.status == 127) << what;
        const std::set<std::string> made = {"in.rle", "out.png"}, none = {"in.rle"};
        // OUT is there exactly when the status is 0: a failed run may leave neither a partial
        // output nor a temporary file, and IN stays in both cases.
        EXPECT_EQ(names_in(dir.path()), o.status == 0 ? made : none) << what;
        // The prefix is required only for status 1, rleconv's own refusal. With 127 the program
        // never started, and the words are the system's.
        if (o.status == 1) {
            EXPECT_EQ(o.err.rfind("rleconv: ", 0), 0u) << what;
        }
        if (o.status != 0) {
            EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << what;
        }
    }
}
