// rleconv's way to and from a picture stream: the programs' own stream decoder (format/) and
// the capture's sampler and encoder (sampling/sampling.hpp), over bitmaps in memory.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "sampling/sampling.hpp"
#include "convert/images.hpp"
#include "format/decoder.hpp"

// The screen that rleshow draws on: mode 5's 320 x 200, the picture at its top left.
constexpr int shown_screen_columns = 320;
constexpr int shown_screen_rows = 200;

// The picture stream in a file, read from where the file stands as rleshow reads it, and no
// further than it needs: the bytes before the first byte stream_start are skipped as they come,
// and from that byte on the bytes read are kept in `from_start`, at least longest_stream_length of them
// where the file holds them (at most 64 KiB); find_stream_start judges by its first
// longest_stream_length whether they begin a stream (an offset that it gives counts from the file's
// first byte read). Where a stream goes on beyond them, the decoding reads on in the file. A
// read error stays with the file.
stream_start_found find_stream_in(FILE* file, std::vector<uint8_t>& from_start);

// The screen that the stream draws, as rleshow draws it on a blank one, from the bytes that
// find_stream_in kept and then the rest of the file; and why decoding ended.
body_end decode_to_bitmap(const std::vector<uint8_t>& from_start, FILE* rest, bitmap& screen);

// The body of the picture in the window of the screen that the settings choose, sampled and
// encoded as the capture routine does it, however many run characters it needs: at most
// longest_body_length, where the capture buffer holds capture_body_limit. The screen is the
// bitmap at the top left of a raster of its size; any pixel off it is background. False only if
// the picture did not fit even so, with the reason in `problem`.
bool encode_bitmap(const bitmap& screen, const sampling_settings& settings, std::string& body,
                   std::string& problem);
