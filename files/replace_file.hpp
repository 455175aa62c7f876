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

// Opens what the data for `path` is written to. Null on failure, with the reason in `problem`:
// among others a directory, a file that the user may not write (although the directory would
// let a rename replace it), and a link of the system's that leads to a removed file.
FILE* begin_replacing(const char* path, std::string& problem);

// What finish_replacing does where a file has the name by then.
enum class taken_name {
    replace,      // the new file takes its place
    refuse,       // the file stays and the new one goes: a failure
    keep_beside,  // the file stays, and the new one beside it under its temporary name (kept_beside)
};

// Flushes and closes it; a temporary file is synced first and renamed to the file that it
// replaces, as the rule says. On any failure the temporary file is removed and the old file is
// left alone.
bool finish_replacing(FILE* file, std::string& problem, taken_name rule = taken_name::replace);

// The name of the file that the last finish_replacing kept beside a taken name, or null: in the
// same directory as the name, and absolute when the name is.
const char* kept_beside();

// Closes it, and removes the temporary file.
void abandon_replacing(FILE* file);

// Removes the temporary file of a replacement begun and not finished, for a program that must
// end at once.
void remove_unfinished_replacement();
