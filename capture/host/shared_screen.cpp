/*
 * Makes a temporary file, attaches the adapter model to it and names it in CGA_SCREEN for child
 * processes. A non-empty screen_file marks a file made here and still to be removed, so each
 * failure path empties it again.
 */
#include "capture/host/shared_screen.hpp"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "bios/host/adapter_model.hpp"

namespace {

// A fixed buffer, so that a signal handler can remove the file.
char screen_file[PATH_MAX];

}  // namespace

int share_screen(char* problem, size_t problem_size) {
    const char* named = getenv("CGA_SCREEN");
    if (named && *named) return 0;
    const char* directory = getenv("TMPDIR");
    if (!directory || !*directory) directory = "/tmp";
    int length = snprintf(screen_file, sizeof screen_file, "%s/rlegrab-screen-XXXXXX", directory);
    if (length < 0 || size_t(length) >= sizeof screen_file) {
        snprintf(problem, problem_size, "CGA_SCREEN: %s: %s", directory, strerror(ENAMETOOLONG));
        screen_file[0] = '\0';
        return ENAMETOOLONG;
    }
    int fd = mkstemp(screen_file);
    if (fd < 0) {
        int error = errno;
        snprintf(problem, problem_size, "CGA_SCREEN: %s: %s", screen_file, strerror(error));
        screen_file[0] = '\0';
        return error;
    }
    close(fd);
    // Cleared so that an attach that fails without setting errno gives EIO below, not a stale
    // code.
    errno = 0;
    bool shared = adapter_attach_file(screen_file, problem, problem_size);
    if (shared && setenv("CGA_SCREEN", screen_file, 1) != 0) {
        snprintf(problem, problem_size, "CGA_SCREEN: %s", strerror(errno));
        shared = false;
    }
    if (shared) return 0;
    // Saved before the removal, whose unlink may change errno.
    int error = errno ? errno : EIO;
    remove_shared_screen();
    return error;
}

void stop_sharing_screen() {
    // Empty when CGA_SCREEN already named a screen; that setting must then stay.
    if (!screen_file[0]) return;
    remove_shared_screen();
    unsetenv("CGA_SCREEN");
}

void remove_shared_screen() {
    // Unlinks before clearing the name, which the signal handler's call needs too.
    if (screen_file[0]) unlink(screen_file);
    screen_file[0] = '\0';
}
