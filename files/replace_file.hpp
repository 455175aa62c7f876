// Writing an output file so that nothing is lost on the way.
//
// A regular file, or a name where nothing is yet, is written under a temporary name in the same
// directory and renamed over the name only once it is complete and on disk: a failed or
// interrupted write leaves the old file as it was and no partial file behind. A file that is
// replaced keeps its permissions (and, where the process may set them, its owner and group).
// A symbolic link is followed: the file it leads to is replaced that way, and the link stays.
// A device or a FIFO is written in place, as any program writes to one; nothing is put in its
// place, and what it has taken cannot be taken back.
#pragma once

#include <stdio.h>

#include <string>

// Opens what the data for `path` is written to. Null on failure, with the reason in `problem`.
FILE* begin_replacing(const char* path, std::string& problem);

// Flushes and closes it; a temporary file is synced first and renamed to the file that it
// replaces. On any failure the temporary file is removed and the old file is left alone. Unless
// may_replace, a file that has taken the name meanwhile stays, and that is a failure too.
bool finish_replacing(FILE* file, std::string& problem, bool may_replace = true);

// Closes it, and removes the temporary file.
void abandon_replacing(FILE* file);
