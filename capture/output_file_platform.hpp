// What each platform gives the output file's policy for the numbered files of rlegrab -n
// (numbered_files.cpp): the platform's own names, its search of a directory and its check that a
// file can be begun. capture/dos/start_up_output_file.cpp and capture/host/output_file.cpp give
// them, beside the rest of capture/output_file.hpp.
#pragma once

#include <stddef.h>
#include <stdint.h>

// How the platform names files: the separators of a path, the longest base name of a numbered
// file (no_base_limit where names are long), and whether the case of letters counts not.
struct file_naming {
    const char* separators;
    int longest_base;
    bool fold_case;
};
extern const file_naming platform_naming;

// Room for the numbered name: the named file's name as the platform settles it for the whole run
// (DOS: made whole, with drive and directory), where size bytes fit; nullptr when it cannot be
// settled, and then no numbered file can be written.
char* numbered_name_room(const char* name, size_t& size);

// Gives see the name of every entry of the directory that the numbered name lies in, files,
// hidden or not, and directories alike, since none of their names may be taken (DOS: those that
// match the name with "?" for its digits, at digits); the numbered name may hold anything where
// its digits are afterwards.
void see_entries_beside(char* numbered, char* digits, void (*see)(const char* entry));

// Whether the file that begin_output_file would write now can be begun there: it is begun and
// given up again, leaving nothing behind. A device is not a file that a number can name.
bool output_file_can_begin();

// From now on the numbered name is the file that begin_output_file and finish_output_file write,
// and never one that is there already: a name that is taken is refused.
void write_numbered_name(const char* numbered);
