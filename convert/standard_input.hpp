// Standard input as rleconv reads it (IN "-"): once, from the front, as far as the picture in it
// goes and no further than most_standard_input, with nothing copied aside. A pipe may never end
// (/dev/zero, `yes`), so its reading has a bound; a named IN is a regular file, which ends.
#pragma once

#include <stdio.h>

// More than any image within rleconv's size limits needs in a raw format.
constexpr long most_standard_input = 256L << 20;

// The stream of standard input. Its first bytes are kept, so that it can be read again from its
// start as long as no more than they have been read: enough to tell what it holds
// (image_reading.hpp). Null when there is no such stream to be had, with errno set.
FILE* open_standard_input();

// Whether that stream stopped at most_standard_input: a read past it fails.
bool standard_input_too_long();

// The line that says so, after "standard input: ".
constexpr char standard_input_too_long_problem[] =
    "more than 256 MiB, the most that rleconv reads from standard input; name the file instead";
static_assert(most_standard_input == 256L << 20, "the line names the limit");
