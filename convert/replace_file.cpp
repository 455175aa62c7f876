/*
 * Holds one pending output at a time in static storage. begin_replacing fills target and
 * temporary, the caller writes to the stream, and finish_replacing or abandon_replacing then
 * closes it and empties temporary; a second begin before that would overwrite both names. A
 * nonempty temporary means a file to unlink, for the signal handler too.
 */
#include "convert/replace_file.hpp"

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string target;
// The temporary file's name, also for the signal handler, which may use only what is
// async-signal-safe: a fixed buffer and unlink.
char temporary[PATH_MAX];

void remove_temporary() {
    if (temporary[0]) unlink(temporary);
    temporary[0] = '\0';
}

extern "C" void on_fatal_signal(int signal_number) {
    if (temporary[0]) unlink(temporary);
    // With the default action back, the raised signal ends the process as that signal would.
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

}  // namespace

FILE* begin_replacing(const char* path, std::string& problem) {
    target = path;
    const char* slash = strrchr(path, '/');
    std::string directory = slash ? std::string(path, size_t(slash - path) + 1) : std::string();
    std::string base = slash ? slash + 1 : path;
    // For out/a.rle this gives out/.a.rle.XXXXXX; the same directory keeps the rename within one
    // file system.
    std::string name = directory + "." + base + ".XXXXXX";
    if (name.size() >= sizeof temporary) {
        problem = "the name is too long";
        return nullptr;
    }
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) signal(signal_number, on_fatal_signal);
    memcpy(temporary, name.c_str(), name.size() + 1);
    int fd = mkstemp(temporary);
    if (fd < 0) {
        problem = std::string("cannot create a file in ") + (directory.empty() ? "." : directory) + ": " + strerror(errno);
        temporary[0] = '\0';
        return nullptr;
    }
    // mkstemp makes the file private; the finished file gets the usual permissions.
    mode_t mask = umask(0);
    // The mask can only be read by setting it, so it is put back at once.
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        problem = strerror(errno);
        close(fd);
        remove_temporary();
    }
    return file;
}

bool finish_replacing(FILE* file, std::string& problem) {
    bool written = fflush(file) == 0 && !ferror(file) && fsync(fileno(file)) == 0;
    // Saved before fclose, which may change errno.
    int error = errno;
    if (fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && rename(temporary, target.c_str()) == 0) {
        temporary[0] = '\0';
        return true;
    }
    // Still written here means that the rename failed.
    if (written) error = errno;
    problem = error ? strerror(error) : "write error";
    remove_temporary();
    return false;
}

void abandon_replacing(FILE* file) {
    fclose(file);
    remove_temporary();
}
