#include "files/replace_file.hpp"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "signals/ending_signals.hpp"

namespace {

// The file that the temporary file becomes; empty while a device or FIFO is written in place.
std::string target;
// The temporary file's name, also for the signal handler, which may use only what is
// async-signal-safe: a fixed buffer and unlink.
char temporary[PATH_MAX];
// The name of a temporary file that finish_replacing kept beside a taken name.
char kept[PATH_MAX];

// As many links as the kernel itself follows before it gives up with ELOOP.
constexpr int most_links = 40;

void remove_temporary() {
    if (temporary[0]) unlink(temporary);
    temporary[0] = '\0';
}

extern "C" void on_ending_signal(int signal_number) {
    if (temporary[0]) unlink(temporary);
    take_default_action(signal_number);
}

// Every signal that ends a program by default may come in the middle of a write. Where the
// program has a disposition of its own (a signal ignored, as under nohup), it is kept.
void remove_temporary_on_ending_signals() {
    for (int signal_number : ending_signals)
        if (has_default_action(signal_number)) signal(signal_number, on_ending_signal);
}

// The temporary file's name for a file in a directory: the name with a dot before it and a
// random suffix after it, within the directory's limit for a name, so that the longest names
// that the directory takes can be replaced too; a name cut short for it is still unique.
std::string temporary_name(const std::string& directory, const std::string& name) {
    constexpr char suffix[] = ".XXXXXX";
    long longest = pathconf(directory.empty() ? "." : directory.c_str(), _PC_NAME_MAX);
    if (longest <= 0) longest = NAME_MAX;
    size_t kept = size_t(longest) - 1 - (sizeof suffix - 1);
    return directory + "." + name.substr(0, kept) + suffix;
}

std::string directory_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file that a write to `path` reaches: `path` itself, or the end of the chain of symbolic
// links that starts there, which need not exist yet. `found` tells whether it exists, and if
// so `info` describes it. A link of the system's own, as /dev/stdout and /dev/fd/N lead through
// /proc to a descriptor, may lead to what no name reaches: a pipe ("pipe:[N]"), a socket, a
// file that has been removed. Then the chain ends at `path` itself, which the system follows,
// and `unnamed` is true.
bool follow_links(const char* path, std::string& file, bool* found, bool* unnamed, struct stat* info,
                  std::string& problem) {
    file = path;
    *unnamed = false;
    for (int links = 0;; ++links) {
        if (lstat(file.c_str(), info) != 0) {
            if (errno != ENOENT) {
                problem = strerror(errno);
                return false;
            }
            *unnamed = links > 0 && stat(path, info) == 0;
            *found = *unnamed;
            if (*unnamed) file = path;
            return true;
        }
        if (!S_ISLNK(info->st_mode)) {
            *found = true;
            return true;
        }
        char link[PATH_MAX];
        ssize_t length = links < most_links ? readlink(file.c_str(), link, sizeof link - 1) : -1;
        if (length < 0) {
            problem = strerror(links < most_links ? errno : ELOOP);
            return false;
        }
        link[length] = '\0';
        file = link[0] == '/' ? std::string(link) : directory_of(file) + link;
    }
}

FILE* open_in_place(const std::string& file, std::string& problem) {
    // Neither created nor truncated: it is there, and not a regular file.
    int fd = open(file.c_str(), O_WRONLY | O_NOCTTY);
    struct stat info;
    if (fd >= 0 && (fstat(fd, &info) != 0 || S_ISREG(info.st_mode))) {
        close(fd);
        problem = "it changed while it was being opened";
        return nullptr;
    }
    FILE* stream = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!stream) {
        problem = strerror(errno);
        if (fd >= 0) close(fd);
    }
    return stream;
}

FILE* open_temporary(const std::string& file, const struct stat* old, std::string& problem) {
    const std::string directory = directory_of(file);
    const std::string name = temporary_name(directory, file.substr(directory.size()));
    if (name.size() >= sizeof temporary) {
        problem = "the name is too long";
        return nullptr;
    }
    remove_temporary_on_ending_signals();
    memcpy(temporary, name.c_str(), name.size() + 1);
    int fd = mkstemp(temporary);
    if (fd < 0) {
        problem = std::string("cannot create a file in ") + (directory.empty() ? "." : directory) + ": " +
                  strerror(errno);
        temporary[0] = '\0';
        return nullptr;
    }
    // mkstemp makes the file private. A file that is replaced keeps its permissions, its owner
    // and group where the process may give them; a new one gets the usual permissions.
    if (old) {
        // Another owner is for the superuser to give; otherwise the file is the writer's own.
        if (fchown(fd, old->st_uid, old->st_gid) != 0) errno = 0;
        fchmod(fd, old->st_mode & 0777);
    } else {
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    target = file;
    FILE* stream = fdopen(fd, "wb");
    if (!stream) {
        problem = strerror(errno);
        close(fd);
        remove_temporary();
    }
    return stream;
}

// Puts the temporary file in the target's place, or only where nothing is, where the file system
// can tell: a rename that never replaces, or else a second link, which fails as well on a name
// that is taken.
bool put_in_place(taken_name rule) {
    if (rule == taken_name::replace) return rename(temporary, target.c_str()) == 0;
    if (renameat2(AT_FDCWD, temporary, AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (link(temporary, target.c_str()) != 0) return false;
    unlink(temporary);
    return true;
}

}  // namespace

FILE* begin_replacing(const char* path, std::string& problem) {
    target.clear();
    temporary[0] = '\0';
    std::string file;
    bool found = false, unnamed = false;
    struct stat info;
    if (!follow_links(path, file, &found, &unnamed, &info, problem)) return nullptr;
    if (!found) return open_temporary(file, nullptr, problem);
    if (S_ISDIR(info.st_mode)) {
        problem = strerror(EISDIR);
        return nullptr;
    }
    if (S_ISREG(info.st_mode) && unnamed) {
        // No name to put the new file under: it would be lost with the old one.
        problem = "it leads to a file that has been removed";
        return nullptr;
    }
    // A rename would replace a file that the user may not write, as the directory allows it.
    if (S_ISREG(info.st_mode) && faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) {
        problem = strerror(errno);
        return nullptr;
    }
    if (S_ISREG(info.st_mode)) return open_temporary(file, &info, problem);
    return open_in_place(file, problem);
}

bool finish_replacing(FILE* file, std::string& problem, taken_name rule) {
    kept[0] = '\0';
    const bool in_place = !temporary[0];
    bool written = fflush(file) == 0 && !ferror(file) && (in_place || fsync(fileno(file)) == 0);
    int error = errno;
    if (fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && (in_place || put_in_place(rule))) {
        temporary[0] = '\0';
        return true;
    }
    if (written && errno == EEXIST && rule == taken_name::keep_beside) {
        memcpy(kept, temporary, sizeof kept);
        temporary[0] = '\0';
        return true;
    }
    if (written) error = errno;
    problem = error ? strerror(error) : "write error";
    remove_temporary();
    return false;
}

const char* kept_beside() { return kept[0] ? kept : nullptr; }

void abandon_replacing(FILE* file) {
    fclose(file);
    remove_temporary();
}

void remove_unfinished_replacement() { remove_temporary(); }
