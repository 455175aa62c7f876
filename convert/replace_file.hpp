// The output file is written under a temporary name in its own directory and renamed over OUT
// only once it is complete and on disk: a failed or interrupted conversion leaves OUT as it
// was and no partial file behind.
#pragma once

#include <stdio.h>

#include <string>

// Creates the temporary file beside `path`. Null on failure, with the reason in `problem`.
FILE* begin_replacing(const char* path, std::string& problem);

// Flushes, syncs and closes the temporary file and renames it to the path given to
// begin_replacing. On any failure the temporary file is removed and OUT is left alone.
bool finish_replacing(FILE* file, std::string& problem);

// Closes and removes the temporary file.
void abandon_replacing(FILE* file);
