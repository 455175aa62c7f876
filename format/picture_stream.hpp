// Picture stream: one two-colour picture of 256 x 192 pixels, as printable text.
//
//   offset    bytes         content
//   0         1B 47 48      opening sequence: ESC "GH"
//   3         2 x n         body: n pairs of run characters (background run, foreground run)
//   3 + 2n    0A 1B 47 4E   closing sequence: LF ESC "GN"; its LF is the stop byte that ends the body
//
// Pixel order: row 0 (top) to row 191, and within a row column 0 to column 255.
//
// Run character, written: length + 32, lengths 0 to 94 only (0x20 space to 0x7E tilde).
// Run character, read:    (byte AND 0x7F) - 32, so 0x7F reads as 95 and 0xA0..0xFF as 0..95.
// Stop byte:              a byte whose read length is negative (0x00..0x1F, 0x80..0x9F).
//
// A writer ends every run at a row end and after 94 pixels; a run of length 0 then changes the
// colour. A reader simply follows pixel order, across row ends too. There is no length field,
// checksum or version mark, and no carriage return or end-of-file mark in a file.
#pragma once

#include <stdint.h>

constexpr int16_t picture_columns = 256;
constexpr int16_t picture_rows = 192;

// The most run characters that a body holds: 257 a row, when the pixels alternate along every
// row and every row after the first begins with the colour that ended the row above.
constexpr int longest_body_length = (picture_columns + 1) * picture_rows;

constexpr int16_t run_bias = 32;
constexpr int16_t longest_written_run = 94;

// A run length from 0 to longest_written_run as the character that a writer writes.
constexpr char run_character(int16_t length) { return char(length + run_bias); }

// A byte (0 to 255) as a run length from 0 to 95, or a negative value for a stop byte. The end
// of input, any negative value, keeps its high bits through the mask and reads as a stop byte.
constexpr int16_t run_length(int16_t byte) { return int16_t((byte & ~int16_t(0x80)) - run_bias); }

constexpr bool is_stop(int16_t length) { return length < 0; }

// Both sequences as NUL-terminated byte strings, ready to write with fputs.
inline constexpr char opening_sequence[] =
    "\x1B"
    "GH";
inline constexpr char closing_sequence[] =
    "\n\x1B"
    "GN";

// The most bytes that a stream which a writer wrote takes, from its first byte to the end of its
// closing sequence: the opening sequence, the longest body and the closing sequence.
constexpr long longest_stream_length =
    long(sizeof opening_sequence - 1) + longest_body_length + long(sizeof closing_sequence - 1);

// The byte whose whole value starts the stream; 0x9B (the same with bit 7 set) does not.
constexpr uint8_t stream_start = 0x1B;
