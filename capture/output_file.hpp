// The file that rlegrab writes its picture to: declared once here; capture/dos and capture/host
// implement it.
//
// The name is settled before the nested shell starts, so that nothing done in the shell (on DOS,
// a change of the current drive or directory, which DOS keeps for the whole machine) moves the
// file. The picture is written beside the file under a name of its own and takes the file's
// place only once it is whole: a write that fails, as on a full disk, leaves an existing file as
// it was. A device is written as it stands.
#pragma once

#include <stdio.h>

// Settles where the file named by name is, and checks that the write at the end can begin
// there, leaving an existing file as it is. False when it cannot: then the write at the end
// would fail too.
bool choose_output_file(const char* name);

// The stream that the picture is written to, or null when the file cannot be written now. On
// DOS, when the named place cannot take it after the shell (its folder or drive is gone), the
// stream is for the same last part of the name in the folder where the program started, or else
// in the root of that drive: output_file_moved_to says so.
FILE* begin_output_file();

// Closes the stream and puts what it holds in the file's place. False when a write, the close
// or the replacing failed; an existing file is then as it was. On DOS, where the rename fails,
// the picture is copied into the file's place; should that fail too, once the old file is gone,
// it stays under the name it was written under, and output_file_moved_to names that.
bool finish_output_file(FILE* stream);

// The whole name that the picture went to instead of the named file, or null when it went
// where it was named (on the host always).
const char* output_file_moved_to();
