// Picture stream to image and back, and what an independent reader sees in the images.
#include "tests/convert/conversion.hpp"

using namespace conversion;

namespace {

const std::string examples = std::string(SOURCE_TREE) + "/examples/";

// Alternating pixels, every row after the first beginning with the colour that ended the row
// above: the longest body there is, longest_body_length run characters, past the capture
// buffer's capture_body_limit.
const std::string longest_body = repeated(" " + std::string(256, '!'), 192);
// Alternating columns: every row ends in background, so each row after the first begins with a
// foreground run, also the first row of every band in which the converter captures the picture.
const std::string background_ending_body =
    " " + std::string(256, '!') + repeated(std::string(256, '!'), 191) + " ";

std::string with_bit_7_in_body(std::string stream) {
    for (size_t i = 3; i + 4 < stream.size(); ++i) stream[i] = char(stream[i] | 0x80);
    return stream;
}

}  // namespace

TEST(RoundTrip, StreamToImageAndBackGivesTheCanonicalStream) {
    const std::string triangle = read_file(examples + "triangle.rle");
    struct {
        const char* picture;
        std::string in;         // the stream converted
        std::string canonical;  // what the encoder writes of its picture
    } cases[] = {
        {"fractal example", read_file(examples + "fractal.rle"), read_file(examples + "fractal.rle")},
        {"lines example", read_file(examples + "lines.rle"), read_file(examples + "lines.rle")},
        {"testcard example", read_file(examples + "testcard.rle"), read_file(examples + "testcard.rle")},
        {"all background", stream_of(repeated("~ ~ d ", 192)), stream_of(repeated("~ ~ d ", 192))},
        {"all foreground", stream_of(repeated(" ~ ~ d", 192)), stream_of(repeated(" ~ ~ d", 192))},
        {"49,344 run characters", stream_of(longest_body), stream_of(longest_body)},
        {"rows that end in background", stream_of(background_ending_body), stream_of(background_ending_body)},
        {"bit 7 set in every run character", with_bit_7_in_body(triangle), triangle},
        {"text ahead, carriage return before the closing sequence",
         "title: triangle\r\n" + triangle.substr(0, triangle.size() - 4) + "\r\n\x1BGN", triangle},
        // Background 95, 95 and 60 reach row 0, column 250; a foreground run of 10 goes on to
        // row 1, column 3.
        {"runs of 95, one that crosses a row end", stream_of("\x7F \x7F \\*"),
         stream_of("~ ~ ^&"
                   " $~ ~ ` " +
                   repeated("~ ~ d ", 190))},
    };
    const bool independent_reader = independent_reader_present();
    for (const auto& c : cases) {
        temp_dir dir;
        write_file(dir / "in.rle", c.in);
        const picture expected = decoded(c.canonical);
        EXPECT_EQ(rleconv({dir / "in.rle", dir / "again.rle"}).status, 0) << c.picture;
        EXPECT_EQ(read_file(dir / "again.rle"), c.canonical) << c.picture << ": stream to stream";
        for (const char* format : {"png", "pbm", "pgm", "ppm"}) {
            const std::string image = dir / (std::string("picture.") + format);
            outcome there = rleconv({dir / "in.rle", image});
            ASSERT_EQ(there.status, 0) << c.picture << ": " << there.err;
            EXPECT_EQ(there.err, "") << c.picture;
            // PNG, PGM and PPM show the foreground white, PBM holds it as 1, which a reader shows black.
            unsigned char foreground = std::string(format) == "pbm" ? 0 : 255;
            if (independent_reader) {
                EXPECT_TRUE(same_pictures(expected, foreground_of(read_with_imagemagick(image), foreground)))
                    << c.picture << " as " << format;
            }
            outcome back = rleconv({image, dir / "back.rle"});
            ASSERT_EQ(back.status, 0) << c.picture << ": " << back.err;
            EXPECT_EQ(read_file(dir / "back.rle"), c.canonical) << c.picture << " through " << format;
        }
    }
}

TEST(RoundTrip, FrameIsTheWholeScreenAndComesBackWithTheWindowAtTheCorner) {
    // A body that goes on below the picture: the frame shows rows 192 to 199 too.
    const std::string body = repeated("~ ~ d ", 191) + "~ ~ c!" + " !";
    temp_dir dir;
    write_file(dir / "in.rle", stream_of(body));
    ASSERT_EQ(rleconv({"--frame", dir / "in.rle", dir / "frame.png"}).status, 0);
    const bool independent_reader = independent_reader_present();
    if (independent_reader) {
        picture frame = foreground_of(read_with_imagemagick(dir / "frame.png"), 255);
        picture expected = picture_where(
            320, 200, [](int r, int c) { return (r == 191 && c == 255) || (r == 192 && c == 0); });
        EXPECT_TRUE(same_pictures(expected, frame));
    }

    // The frame is larger than the picture, so it would be scaled; -x 0 -y 0 takes its corner.
    ASSERT_EQ(rleconv({"-x", "0", "-y", "0", dir / "frame.png", dir / "back.rle"}).status, 0);
    EXPECT_EQ(read_file(dir / "back.rle"), stream_of(repeated("~ ~ d ", 191) + "~ ~ c!"));
}

TEST(RoundTrip, TheReadmePictureIsTheBundledTestCard) {
    temp_dir dir;
    ASSERT_EQ(rleconv({std::string(SOURCE_TREE) + "/docs/testcard.png", dir / "testcard.rle"}).status, 0);
    EXPECT_EQ(read_file(dir / "testcard.rle"), read_file(examples + "testcard.rle"));
}
