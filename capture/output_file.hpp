// The file that rlegrab writes its picture to: declared once here; capture/dos and capture/host
// implement it.
//
// The name is settled before the nested shell starts, so that nothing done in the shell (on DOS,
// a change of the current drive or directory, which DOS keeps for the whole machine) moves the
// file. The picture is written beside the file under a name of its own and takes the file's
// place only once it is whole: a write that fails, as on a full disk, leaves an existing file as
// it was. A device is written as it stands.
#pragma once

#include <stdint.h>
#include <stdio.h>

// Settles where the file named by name is, and checks that the write at the end can begin
// there, leaving an existing file as it is. False when it cannot: then the write at the end
// would fail too.
bool choose_output_file(const char* name);

// The stream that the picture is written to, or null when the file cannot be written now. When
// the named place cannot take it after the shell (its folder or drive is gone), the stream is
// for the same last part of the name in the folder where the program started, or else in the
// root of that drive on DOS and in the user's home folder on the host, where no file is
// replaced: output_file_moved_to says so.
FILE* begin_output_file();

// The name as choose_output_file was given it.
const char* output_file_name();

// True when the chosen file is there as a file that a picture would replace; a device (and on
// the host a FIFO), which is written as it stands, is not.
bool output_file_exists();

// Closes the stream and puts what it holds in the file's place. False when a write, the close
// or the replacing failed; an existing file is then as it was. On DOS, where the rename fails,
// the picture is written in the file's place from the temporary file; should that fail too,
// once the old file is gone, it stays under the name it was written under, and
// output_file_moved_to names that.
bool finish_output_file(FILE* stream);

// The whole name that the picture went to instead of the named file, or null when it went
// where it was named.
const char* output_file_moved_to();

// rlegrab -n writes a numbered file for each capture (capture/file_numbers.hpp) in place of the
// named file, which it never touches. Each is written as the named file is, but a numbered file
// never replaces one that is there: a name that is taken is refused.

// Takes the place of choose_output_file: settles where the numbered files of the named file go,
// and returns the first number past the highest that such a file (or directory) there has, once
// it has checked that the file of that number could be written. 0 when it could not (then no
// numbered file could be written), last_file_number + 1 when no number is left.
int16_t choose_numbered_files(const char* name);

// Makes the numbered file of that number the one that begin_output_file and finish_output_file
// write: begin_output_file refuses it when a file of that name is there, and finish_output_file
// leaves one that came in the meantime as it is (and is false).
void use_numbered_file(int16_t number);

// The name of the numbered file that use_numbered_file chose, for the messages.
const char* numbered_file_name();
