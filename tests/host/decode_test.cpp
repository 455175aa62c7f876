/*
 * Checks the picture decoder in two ways: hand-built byte streams go through decode_recording, and
 * the bundled example files go through decode_picture onto the model screen. For the streams,
 * decode_bytes leaves the pixel writes in the shared plots vector and returns how many bytes were
 * read; the image and order checks look at that vector, so decode_bytes has to run before them.
 * Expected pictures are built separately, from spans of columns or from an example's own drawing
 * code. The table of streams also checks the byte count, since a decoder can draw the right
 * picture and still read too far.
 */
#include "display/decode.hpp"

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "bios/host/adapter_model.hpp"
#include "bios/video.hpp"
#include "format/picture_stream.hpp"
#include "tests/host/decoding.hpp"
#include "tests/host/screen.hpp"
#include "tests/host/stream_bytes.hpp"
#include "tools/example_pictures.hpp"

namespace {

const std::string opening = opening_sequence;
// Has to stay above after_stop, which is cut from it: variables in one source file are initialised
// in the order of their definitions.
const std::string closing = closing_sequence;
// What follows the stop byte of a well-formed stream, and must stay unread.
const std::string after_stop = closing.substr(1);
// One background row, as the capture routine writes it.
const std::string G = hex_bytes("7E 20 7E 20 64 20");

// Background runs from column 0 of row 0 up to the column given, ending with a background run:
// the next run character is a foreground run that starts there.
std::string to_column(int column) {
    // A run character counts to 95 at most, so longer distances are split, with a foreground run
    // of 0 after each 95 to complete its pair. For column 250 the runs are 95, 0, 95, 0, 60.
    // Exactly 95 stays one run, because the loop goes on only above 95.
    std::string out;
    for (; column > 95; column -= 95) out += runs({95, 0});
    return out + runs({column});
}

// For example 0x7E becomes 0xFE, which must still read as a run of 94.
std::string with_bit_7(std::string bytes) {
    for (char& byte : bytes) byte = char(uint8_t(byte) | 0x80);
    return bytes;
}

struct span {
    int row, first, last;  // columns first to last of the row, in colour 3
};

// Both ends of a span are drawn, so {0, 3, 5} sets three pixels. Rows and columns index the image
// directly and must lie on the screen.
screen_image image_of(const std::vector<span>& drawn) {
    screen_image image = blank_image();
    for (const span& s : drawn)
        for (int column = s.first; column <= s.last; ++column) image[s.row][column] = 3;
    return image;
}

// The pixel writes of the last decode_bytes.
std::vector<plotted_pixel> plots;

// Replaces the writes of the call before and returns the number of bytes the decoder took from the
// input.
long decode_bytes(const std::string& bytes) {
    decoding decoded = decode_recording(bytes);
    plots = decoded.plots;
    return decoded.read;
}

// What the writes of the last decode_bytes show on a blank screen, in colour 3. Writes off the
// screen show nowhere, and first_plot_out_of_place finds them.
screen_image image_plotted() {
    screen_image image = blank_image();
    for (const plotted_pixel& p : plots)
        if (p.row >= 0 && p.row < int(image.size()) && p.column >= 0 && p.column < 320) image[p.row][p.column] = 3;
    return image;
}

::testing::AssertionResult plots_in_pixel_order_inside_the_screen() {
    // An empty string means no problem. This check is needed beside the image comparison, which
    // cannot see a pixel written twice or out of order.
    std::string problem = first_plot_out_of_place(plots);
    if (problem.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << problem;
}

// Kept outside the test because draw_example takes only a picture and a function of row and
// column, which leaves no way to pass the target image.
screen_image drawn_example;
void set_in_drawn_example(int row, int column) { drawn_example[row][column] = 3; }

}  // namespace

TEST(Decoder, DrawsForegroundRunsUpToTheStopAndReadsNothingAfterIt) {
    std::vector<span> all_foreground;
    for (int row = 0; row < 192; ++row) all_foreground.push_back({row, 0, 255});
    struct decode_case {
        std::string what;
        std::string read;    // what the decoder must read, all of it
        std::string unread;  // what follows and must stay unread
        std::vector<span> drawn;
    };
    // Picture rows are 256 pixels wide, and runs carry over from one to the next. In the second
    // case a run of 10 from column 250 fills columns 250 to 255 and then 0 to 3 of row 1; the
    // background run of 1 skips column 4, and the last run sets column 5. The case at row 199 has
    // no stop byte: its last run passes the bottom of the screen, and that alone must end the
    // reading.
    std::vector<decode_case> cases = {
        // clang-format off
        {"the pairs (3, 2) and (0, 1)", opening + hex_bytes("23 22 20 21 0A"), after_stop, {{0, 3, 5}}},
        {"a foreground run of 10 from column 250 goes on at column 0 of the next row",
         opening + to_column(250) + runs({10, 1, 1}) + "\n",
         after_stop,
         {{0, 250, 255}, {1, 0, 3}, {1, 5, 5}}},
        {"a foreground run of 95 from column 255",
         opening + to_column(255) + runs({95, 1, 1}) + "\n",
         after_stop,
         {{0, 255, 255}, {1, 0, 93}, {1, 95, 95}}},
        {"a foreground run that ends at the row end leaves the position at column 0 of the next row",
         opening + to_column(250) + runs({6, 0, 1}) + "\n",
         after_stop,
         {{0, 250, 255}, {1, 0, 0}}},
        {"a background run that ends at the row end puts the foreground run at column 0 of the next row",
         opening + to_column(256) + runs({1}) + "\n",
         after_stop,
         {{1, 0, 0}}},
        {"a background run past the row end goes on in the next row, drawing nothing",
         opening + to_column(250) + runs({0, 10, 1}) + "\n",
         after_stop,
         {{1, 4, 4}}},
        {"a foreground run of 0 draws nothing and keeps the position",
         opening + runs({3, 0, 0, 1}) + "\n",
         after_stop,
         {{0, 3, 3}}},
        {"0x7F, 0xA0 and 0xFF read as 95, 0 and 95", opening + hex_bytes("7F 21 A0 FF 0A"), after_stop,
         {{0, 95, 190}}},
        {"bit 7 set in every run character reads as the same picture",
         opening + with_bit_7(repeated(G, 10) + hex_bytes("7E 20 26 21 7E 20 5D 20") + repeated(G, 181)) +
             "\n",
         after_stop,
         {{10, 100, 100}}},
        {"a second 0x1B is one of the two skipped bytes", hex_bytes("1B 1B 47 48 21 0A"), after_stop,
         {{0, 40, 40}}},
        {"text and 0x9B ahead of the first 0x1B draw nothing and do not start the stream",
         "a line of text\r\n\x9B" "ab" + opening + runs({3, 2}) + "\n",
         after_stop,
         {{0, 3, 4}}},
        {"an empty body draws nothing", opening + "\n", after_stop, {}},
        {"a carriage return before the closing sequence is the stop byte",
         opening + runs({3, 2}) + "\r",
         closing,
         {{0, 3, 4}}},
        {"a body from the capture routine: all foreground, nothing below row 191 or right of column 255",
         opening + repeated(hex_bytes("20 7E 20 7E 20 64"), 192) + "\n",
         after_stop,
         all_foreground},
        {"a body from the capture routine leaves the position at row 192, column 0",
         opening + repeated(G, 191) + hex_bytes("7E 20 7E 20 63 21") + runs({0, 1}) + "\n",
         after_stop,
         {{191, 255, 255}, {192, 0, 0}}},
        {"a foreground run from row 199 draws nothing below it, and decoding ends there",
         opening + repeated(G, 199) + to_column(250) + runs({10}),
         runs({0, 1}) + closing,
         {{199, 250, 255}}},

        {"end of input: an empty file", "", "", {}},
        {"end of input during the search", "no stream here", "", {}},
        {"end of input right after the 0x1B", "\x1B", "", {}},
        {"end of input while skipping", "\x1B" "G", "", {}},
        {"end of input before the first pair", opening, "", {}},
        {"end of input between pairs", opening + runs({3, 2}), "", {{0, 3, 4}}},
        {"end of input in the second place of a pair", opening + runs({3, 2, 1}), "", {{0, 3, 4}}},
        // clang-format on
    };
    // Covers 0x00 to 0x1F and 0x80 to 0x9F: bit 7 is ignored here too, and 0x1B inside a body
    // stops it like the others. The runs 0 and 1 placed after the stop would set one more pixel if
    // decoding went on.
    for (int byte = 0; byte < 256; ++byte) {
        if ((byte & 0x7F) >= 0x20) continue;
        std::string name = "stop byte " + std::to_string(byte);
        cases.push_back({name + " in the first place of a pair",
                         opening + runs({3, 2}) + char(byte),
                         runs({0, 1}) + after_stop,
                         {{0, 3, 4}}});
        // The background run of 1 already read has no foreground run to go with it, so the picture
        // stays at columns 3 and 4.
        cases.push_back({name + " in the second place of a pair",
                         opening + runs({3, 2, 1}) + char(byte),
                         runs({0, 1}) + after_stop,
                         {{0, 3, 4}}});
    }
    for (const decode_case& c : cases) {
        // Runs first, because the two checks below read the writes it records. The count must
        // match exactly: one byte taken from the unread part fails the case.
        EXPECT_EQ(decode_bytes(c.read + c.unread), long(c.read.size())) << c.what;
        EXPECT_TRUE(image_is(image_plotted(), image_of(c.drawn))) << c.what;
        EXPECT_TRUE(plots_in_pixel_order_inside_the_screen()) << c.what;
    }
}

TEST(Decoder, RowsBelowTheScreenAreNotDrawnHoweverManyFollow) {
    // Rows 0 to 199 have a pixel at column 0, every later row one at column 1: a row counter that
    // ran past its 16 bits back to the top of the screen would show at column 1.
    const std::string on_screen = runs({0, 1, 95, 0, 95, 0, 65, 0});
    // Both patterns add up to 256, here 1 + 1 + 95 + 95 + 64, so each repetition fills one row and
    // the next starts at column 0.
    const std::string below = runs({1, 1, 95, 0, 95, 0, 64, 0});
    std::vector<span> drawn;
    for (int row = 0; row < 200; ++row) drawn.push_back({row, 0, 0});
    // 201 puts a single row below the screen. 70000 goes beyond 65536, where a 16-bit counter
    // returns to 0, by more than the 200 rows of the screen.
    for (int rows : {201, 70000}) {
        decode_bytes(opening + repeated(on_screen, 200) + repeated(below, rows - 200) + closing);
        EXPECT_TRUE(image_is(image_plotted(), image_of(drawn))) << rows << " rows";
        EXPECT_TRUE(plots_in_pixel_order_inside_the_screen()) << rows << " rows";
    }
}

// rleshow's own decoder, from a file through the video BIOS.
TEST(Decoder, BundledExamplesShowWhatWasDrawn) {
    for (int i = 0; i < example_picture_count; ++i) {
        const example_picture& example = example_pictures[i];
        // Blanked for each example, since the drawing function only sets pixels and would leave
        // those of the example before.
        drawn_example = blank_image();
        draw_example(example, set_in_drawn_example);
        std::string path = std::string(EXAMPLES_DIRECTORY) + "/" + example.file_name;
        FILE* file = fopen(path.c_str(), "rb");
        // Leaves the test at once when a file is missing, so no null pointer reaches
        // decode_picture or fclose.
        ASSERT_NE(file, nullptr) << path;
        // The adapter memory and the graphics mode have to be set up before decoding, which draws
        // on the model screen that screen_shows then compares.
        adapter_use_process_memory();
        set_video_mode(5);
        decode_picture(file);
        fclose(file);
        EXPECT_TRUE(screen_shows(drawn_example)) << path;
    }
}
