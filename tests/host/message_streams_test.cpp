/*
 * Runs decode_next_stream over whole messages held in memory and checks which picture streams it
 * finds and how each one decodes. streams_of calls it again and again, each time from the offset
 * where the last stream ended, and reduces each result to a found_stream. The test compares that
 * list with the one expected for its message, so a missed, extra or misplaced stream fails the
 * case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoding.hpp"
#include "format/message_streams.hpp"
#include "stream_bytes.hpp"

namespace {

struct found_stream {
    long start;
    // False when the stream was taken from an ESC that "GH" does not follow, as in ESC "XY".
    bool opened;
    body_end end;
    // Counts foreground pixels only: runs of 5 and 2 give 2, as the first run is background.
    size_t pixels;

    bool operator==(const found_stream&) const = default;
};

std::ostream& operator<<(std::ostream& out, const found_stream& s) {
    return out << "{start " << s.start << ", opened " << s.opened << ", end " << int(s.end) << ", "
               << s.pixels << " pixels}";
}

// Every stream of the message, as the page takes them one after the other.
std::vector<found_stream> streams_of(const std::string& message) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(message.data());
    std::vector<found_stream> found;
    message_stream stream;
    for (long from = 0;;) {
        // Fresh for each stream, so that its size counts that stream's pixels alone.
        std::vector<plotted_pixel> plots;
        recording_plot plot{plots};
        if (!decode_next_stream(bytes, long(message.size()), from, plot, stream)) break;
        found.push_back({stream.start, stream.opened, stream.end, plots.size()});
        // The next search must begin further on, or it would find the same stream again.
        EXPECT_GT(stream.after, from);
        from = stream.after;
    }
    return found;
}

}  // namespace

TEST(MessageStreams, AreFoundAmongWordsAndEachDecodedAsAReaderDecodesIt) {
    const std::string opening = opening_sequence, closing = closing_sequence;
    // Two pixels, then three: complete streams of different pictures.
    const std::string two = opening + runs({5, 2}) + closing, three = opening + runs({9, 3}) + closing;
    // The 7 is a background run with no foreground run after it, so 2 pixels are still expected,
    // but the end is end_of_input.
    const std::string cut = opening + runs({5, 2, 7});
    struct {
        const char* what;
        std::string message;
        // Starts are byte offsets into the message: "Dear A.,\n" takes 9 bytes, so the first
        // stream there starts at 9, and the second lies past it and the 5 bytes of "\nand\n".
        std::vector<found_stream> streams;
    } cases[] = {
        {"one stream alone", two, {{0, true, body_end::stop_byte, 2}}},
        {"two streams among words, the closing sequence of the first opening nothing",
         "Dear A.,\n" + two + "\nand\n" + three + "\nB.\n",
         {{9, true, body_end::stop_byte, 2}, {9 + long(two.size()) + 5, true, body_end::stop_byte, 3}}},
        {"streams back to back, with CR LF line ends", two + "\r\n" + three,
         {{0, true, body_end::stop_byte, 2}, {long(two.size()) + 2, true, body_end::stop_byte, 3}}},
        {"a last stream cut short", two + cut,
         {{0, true, body_end::stop_byte, 2}, {long(two.size()), true, body_end::end_of_input, 2}}},
        // The first stream begins where a reader begins; after it, only an opening sequence
        // opens one.
        {"a first ESC that \"GH\" does not follow, and a stream after it", "\x1B[1mhi\n" + two,
         // "m" and "h" are a pair of runs: 77 background pixels, 72 foreground ones.
         {{0, false, body_end::stop_byte, 72}, {7, true, body_end::stop_byte, 2}}},
        {"an ESC without \"GH\" after a stream", two + "\x1B[1mhi\n", {{0, true, body_end::stop_byte, 2}}},
        {"a first ESC too far ahead of a stream to be taken for its start",
         "\x1B[1m" + std::string(longest_stream_length, '.') + two,
         {{4 + longest_stream_length, true, body_end::stop_byte, 2}}},
        {"a stream whose \"GH\" was lost", "\x1BXY" + runs({5, 2}) + closing,
         {{0, false, body_end::stop_byte, 2}}},
        {"words alone", "Nothing here.\n", {}},
        {"an ESC and nothing that a stream has", "\x1B[0m", {}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(streams_of(c.message), c.streams) << c.what;
}
