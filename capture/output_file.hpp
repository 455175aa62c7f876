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

// The stream that the picture is written to, or null when the file cannot be written now.
FILE* begin_output_file();

// Closes the stream and puts what it holds in the file's place. False when a write, the close
// or the replacing failed; an existing file is then as it was (or, on DOS, should the rename
// after the old file's removal fail, the picture stays under the name it was written under).
bool finish_output_file(FILE* stream);
