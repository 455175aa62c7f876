// The picture file on a POSIX host, written as rleconv writes its output (convert/replace_file):
// a regular file through a new file beside it, renamed over it once whole and on disk; a
// device or FIFO in place. The nested shell is a process of its own, so nothing done in it moves
// the file: the name stays as it was given.
//
// The check before the shell begins the same replacement and abandons it. Refused here, before
// the replacement begins, at the check and at the end alike: an empty name, which the
// replacement would take for a file in the current directory that no rename reaches, and a file
// that the user may not write (a rename would replace it all the same). A FIFO is only asked
// whether it may be written, since its reader would take the check's close for the end of the
// data.
#include "capture/output_file.hpp"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "convert/replace_file.hpp"

namespace {

const char* chosen_name = "";

}  // namespace

bool choose_output_file(const char* name) {
    chosen_name = name;
    struct stat information;
    if (stat(name, &information) == 0 && S_ISFIFO(information.st_mode)) return access(name, W_OK) == 0;
    FILE* stream = begin_output_file();
    if (!stream) return false;
    abandon_replacing(stream);
    return true;
}

FILE* begin_output_file() {
    if (chosen_name[0] == 0 || (access(chosen_name, W_OK) != 0 && errno != ENOENT)) return nullptr;
    std::string problem;
    return begin_replacing(chosen_name, problem);
}

bool finish_output_file(FILE* stream) {
    std::string problem;
    return finish_replacing(stream, problem);
}

// The nested shell is a process of its own: the name means what it meant at the start, and a
// rename over the file either replaces it whole or leaves it.
const char* output_file_moved_to() { return nullptr; }
