/*
 * Checks the byte format shared by writer and reader: run lengths as characters, the bytes that
 * stop a body, and the framing sequences. Lengths are written as the character 0x20 above them and
 * read back from the low seven bits.
 */
#include <gtest/gtest.h>

#include "format/picture_stream.hpp"

TEST(RunCharacter, ReadsEveryByteByItsLowSevenBits) {
    struct {
        int byte;
        int length;
    } cases[] = {
        {0x20, 0}, {0x21, 1},  {0x7E, 94}, {0x7F, 95},  // printable, and 0x7F from a hand-made body
        {0xA0, 0}, {0xFE, 94}, {0xFF, 95},              // bit 7 ignored
    };
    for (auto c : cases) EXPECT_EQ(run_length(uint8_t(c.byte)), c.length) << std::hex << c.byte;
}

TEST(RunCharacter, StopBytesAreTheControlRangesWithOrWithoutBitSeven) {
    for (int byte = 0; byte < 256; ++byte) {
        bool control = (byte & 0x7F) < 0x20;
        EXPECT_EQ(is_stop(run_length(uint8_t(byte))), control) << std::hex << byte;
    }
    // The end of input counts as a stop, so a truncated body ends like a closed one.
    EXPECT_TRUE(is_stop(run_length(-1))) << "the end of input, as getc gives it";
}

TEST(RunCharacter, WrittenLengthsArePrintable) {
    EXPECT_EQ(run_character(0), ' ');
    // The longest written run is 94, as 0x20 + 94 is 0x7E; 95 would need the unprintable 0x7F.
    EXPECT_EQ(run_character(longest_written_run), '~');
    for (int16_t length = 0; length <= longest_written_run; ++length)
        EXPECT_EQ(run_length(uint8_t(run_character(length))), length);
}

TEST(Sequences, AreTheFramingBytes) {
    EXPECT_EQ(std::string(opening_sequence), "\x1B\x47\x48");
    EXPECT_EQ(std::string(closing_sequence), "\x0A\x1B\x47\x4E");
    EXPECT_TRUE(is_stop(run_length(uint8_t(closing_sequence[0]))));
}
