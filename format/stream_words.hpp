// What rleconv and the browser page say of a damaged picture stream, in the same words, each
// after the name of what held it ("NAME ends before its closing sequence; ...").
#pragma once

// The input ended before the stream's stop byte: the rest of the picture is background.
inline constexpr char cut_short_words[] =
    "ends before its closing sequence; the rest of the picture is background";

// The stream is read from a first byte stream_start that "GH" does not follow, as rleshow reads
// it; the byte's offset stands between the two parts.
inline constexpr char other_start_words[] = "the picture begins at the first byte 0x1B, at offset ";
inline constexpr char other_start_words_after[] =
    ", which \"GH\" does not follow; it is read from there, as rleshow reads it";

// No stream at all, and no image that the reader reads either: its name follows.
inline constexpr char no_stream_words[] = "not a picture stream or an image that ";
