// The picture file on a POSIX host, written as rleconv writes its output (files/replace_file):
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

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "capture/file_numbers.hpp"
#include "files/replace_file.hpp"

namespace {

const char* chosen_name = "";

// The numbered files: their name with the digits at number_digits; chosen_name points at it
// once use_numbered_file has run, and then nothing is replaced.
constexpr char separators[] = "/";
std::string numbered_name;
char* number_digits = nullptr;
bool may_replace = true;

// The highest number of the numbered files in their directory, 0 when there is none (or the
// directory cannot be read: then nothing can be written there either).
int16_t highest_numbered_file() {
    char* part = last_part_of(numbered_name.data(), separators);
    const std::string directory =
        part == numbered_name.data() ? "." : std::string(numbered_name.data(), part);
    int16_t highest = 0;
    if (DIR* entries = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(entries)) {
            int16_t number = file_number_of(entry->d_name, part, number_digits, false);
            if (number > highest) highest = number;
        }
        closedir(entries);
    }
    return highest;
}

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
    struct stat information;
    if (!may_replace && lstat(chosen_name, &information) == 0) return nullptr;
    std::string problem;
    return begin_replacing(chosen_name, problem);
}

const char* output_file_name() { return chosen_name; }

bool output_file_exists() {
    struct stat information;
    return stat(chosen_name, &information) == 0 && S_ISREG(information.st_mode);
}

bool finish_output_file(FILE* stream) {
    std::string problem;
    return finish_replacing(stream, problem, may_replace);
}

// The nested shell is a process of its own: the name means what it meant at the start, and a
// rename over the file either replaces it whole or leaves it.
const char* output_file_moved_to() { return nullptr; }

int16_t choose_numbered_files(const char* name) {
    // Room for the digits; the name is as long as the system lets it be.
    numbered_name.assign(name);
    numbered_name.resize(numbered_name.size() + file_number_digits + 1);
    number_digits = make_numbered_name(numbered_name.data(), numbered_name.size(), separators, no_base_limit);
    if (number_digits == nullptr) return 0;
    int16_t first = int16_t(highest_numbered_file() + 1);
    if (first > last_file_number) return first;
    use_numbered_file(first);
    FILE* stream = begin_output_file();
    if (!stream) return 0;
    abandon_replacing(stream);
    return first;
}

void use_numbered_file(int16_t number) {
    may_replace = false;
    set_file_number(number_digits, number);
    chosen_name = numbered_name.c_str();
}

const char* numbered_file_name() { return chosen_name; }
