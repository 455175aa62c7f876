// The picture file on a POSIX host, written as rleconv writes its output (files/replace_file): a
// regular file through a new file beside it, renamed over it once whole and on disk; a device,
// FIFO or pipe (/dev/stdout among them) in place. The nested shell is a process of its own, so
// nothing done in it moves the file: the name stays as it was given.
//
// A file that is this program's own standard output (/dev/stdout, or the file or pipe that that
// goes to) gets the picture alone: from the start, standard output is standard error, for this
// program's lines and for the nested shell, and the picture goes to the descriptor kept.
//
// When the named place cannot take the picture after the shell (its folder was removed there, or
// the file made one that the user may not write), the picture goes, as on DOS, to the folder
// where rlegrab started, under the same last part of the name, or else to the user's home
// folder, never replacing a file there: beside a file of that name it keeps the name it was
// written under. Both are settled, as whole names, before the shell: a folder removed in the
// shell has no name any more.
//
// The check before the shell begins the same replacement and abandons it. Refused here, before
// the replacement begins, at the check and at the end alike: an empty name, which the
// replacement would take for a file in the current directory that no rename reaches. A FIFO is
// only asked whether it may be written, since its reader would take the check's close for the
// end of the data.
#include "capture/output_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "capture/file_numbers.hpp"
#include "capture/output_file_platform.hpp"
#include "files/replace_file.hpp"

namespace {

// The name as given, and the name that is written: the same, or the kept standard output.
const char* given_name = "";
const char* chosen_name = "";
std::string kept_output;

void keep_standard_output_for(const char* name) {
    struct stat named, output;
    if (stat(name, &named) != 0 || fstat(STDOUT_FILENO, &output) != 0) return;
    if (named.st_dev != output.st_dev || named.st_ino != output.st_ino) return;
    fflush(stdout);
    int kept = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (kept < 0) return;
    if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        close(kept);
        return;
    }
    kept_output = "/dev/fd/" + std::to_string(kept);
    chosen_name = kept_output.c_str();
}

// The numbered files' name (numbered_files.cpp): chosen_name points at it once
// write_numbered_name has run, and then nothing is replaced.
std::string numbered_name;
bool may_replace = true;

// The places for the picture when the named one cannot take it: the last part of the name in
// the folder where rlegrab started, then in the home folder; empty where there is none. The
// named file's own whole name, so that neither is tried when it is the named place.
std::string named_whole, started_in, at_home;
// Where the picture went instead of the named file, once begin_output_file chose another place.
std::string moved;

std::string in_folder(const std::string& folder, const char* part) {
    return folder.empty() || folder.back() == '/' ? folder + part : folder + "/" + part;
}

void settle_other_places(const char* name) {
    named_whole.clear();
    started_in.clear();
    at_home.clear();
    const char* slash = strrchr(name, '/');
    const char* part = slash ? slash + 1 : name;
    if (*part == 0) return;
    char folder[PATH_MAX];
    const bool have_folder = getcwd(folder, sizeof folder) != nullptr;
    named_whole = name[0] == '/' ? std::string(name) : have_folder ? in_folder(folder, name) : std::string();
    if (have_folder) started_in = in_folder(folder, part);
    const char* home = getenv("HOME");
    if (home && home[0] == '/') at_home = in_folder(home, part);
    if (started_in == named_whole) started_in.clear();
    if (at_home == named_whole || at_home == started_in) at_home.clear();
}

FILE* begin_file(const char* name) {
    if (name[0] == 0) return nullptr;
    struct stat information;
    if (!may_replace && lstat(name, &information) == 0) return nullptr;
    std::string problem;
    return begin_replacing(name, problem);
}

}  // namespace

const file_naming platform_naming = {"/", no_base_limit, false};

bool choose_output_file(const char* name) {
    given_name = chosen_name = name;
    settle_other_places(name);
    struct stat information;
    if (stat(name, &information) == 0 && S_ISFIFO(information.st_mode)) {
        if (access(name, W_OK) != 0) return false;
        keep_standard_output_for(name);
        return true;
    }
    FILE* stream = begin_file(chosen_name);
    if (!stream) return false;
    abandon_replacing(stream);
    keep_standard_output_for(name);
    return true;
}

FILE* begin_output_file() {
    moved.clear();
    FILE* stream = begin_file(chosen_name);
    if (stream || !may_replace) return stream;
    for (const std::string* place : {&started_in, &at_home}) {
        if (place->empty()) continue;
        stream = begin_file(place->c_str());
        if (stream) {
            moved = *place;
            return stream;
        }
    }
    return nullptr;
}

const char* output_file_name() { return given_name; }

bool output_file_exists() {
    struct stat information;
    return stat(chosen_name, &information) == 0 && S_ISREG(information.st_mode);
}

bool finish_output_file(FILE* stream) {
    std::string problem;
    // A file in the place that took the picture instead is no file that the user named.
    const taken_name rule = !may_replace      ? taken_name::refuse
                            : !moved.empty() ? taken_name::keep_beside
                                             : taken_name::replace;
    if (!finish_replacing(stream, problem, rule)) return false;
    if (const char* beside = kept_beside()) moved = beside;
    return true;
}

const char* output_file_moved_to() { return moved.empty() ? nullptr : moved.c_str(); }

char* numbered_name_room(const char* name, size_t& size) {
    // Room for the digits; the name is as long as the system lets it be.
    numbered_name.assign(name);
    numbered_name.resize(numbered_name.size() + file_number_digits + 1);
    size = numbered_name.size();
    return numbered_name.data();
}

// Every entry of the directory; where it cannot be read, nothing can be written there either.
void see_entries_beside(char* numbered, char*, void (*see)(const char* entry)) {
    char* part = last_part_of(numbered, platform_naming.separators);
    const std::string directory = part == numbered ? "." : std::string(numbered, part);
    if (DIR* entries = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(entries)) see(entry->d_name);
        closedir(entries);
    }
}

bool output_file_can_begin() {
    FILE* stream = begin_output_file();
    if (!stream) return false;
    abandon_replacing(stream);
    return true;
}

void write_numbered_name(const char* numbered) {
    may_replace = false;
    chosen_name = numbered;
}
