// The nested shell on a POSIX host: a child process of the interpreter named by COMSPEC (or
// SHELL, or /bin/sh), waited for while the print-screen requests keep arriving. When standard
// input is a terminal, the shell runs on a pseudo-terminal of its own, through which the
// print-screen key reaches this program (capture/host/shell_terminal.hpp). It shares its screen
// with this program (capture/host/shared_screen.hpp).
#include "capture/nested_shell.hpp"

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bios/host/adapter_model.hpp"
#include "capture/host/request_signal.hpp"
#include "capture/host/shared_screen.hpp"
#include "capture/host/shell_terminal.hpp"
#include "signals/ending_signals.hpp"

extern char** environ;

namespace {

// The marker in the nested shell's environment: this program's process id.
constexpr const char running_marker[] = "RLEGRAB_PID";

// Why the interpreter last did not start, for shell_failure.
char failure[PATH_MAX + 256];

const char* comspec() {
    static const char name[] = "COMSPEC=";
    for (char** entry = environ; entry && *entry; ++entry)
        if (strncmp(*entry, name, sizeof name - 1) == 0) return *entry + sizeof name - 1;
    return nullptr;
}

const char* shell_variable() {
    const char* shell = getenv("SHELL");
    return shell && *shell ? shell : nullptr;
}

bool is_posix_shell(const char* path) {
    static const char* const shells[] = {"sh", "bash", "dash", "ash", "ksh", "mksh", "zsh", "yash", "posh"};
    const char* slash = strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    for (const char* shell : shells)
        if (strcmp(name, shell) == 0) return true;
    return false;
}

// While the nested shell runs, the terminal's interrupt and quit keys are meant for the
// programs in it, not for the program that holds the captures; the child gets the dispositions
// that the program had before. Every other signal that ends a program by default, but the
// print-screen request, unless ignored, first gives back what this program has changed for the
// shell: the user's terminal and the shared screen's file.
bool ends_during_shell(int signal_number) {
    return signal_number != SIGINT && signal_number != SIGQUIT && signal_number != request_signal;
}
constexpr int ending_count = int(sizeof ending_signals / sizeof ending_signals[0]);
struct held_signals {
    struct sigaction interrupt, quit;
    struct sigaction ending[ending_count];  // in the order of ending_signals
};
held_signals held;

void end_during_shell(int signal_number) {
    give_terminal_back();
    remove_shared_screen();
    // What the program had before, such as the removal of an unfinished file, then the end.
    for (int i = 0; i < ending_count; ++i)
        if (ending_signals[i] == signal_number) sigaction(signal_number, &held.ending[i], nullptr);
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, signal_number);
    sigprocmask(SIG_UNBLOCK, &ending, nullptr);
    raise(signal_number);
}

// A screen file cut short under the program ends it (bios/host/adapter_model.hpp) as these signals do.
void give_back_on_loss() {
    give_terminal_back();
    remove_shared_screen();
}

void hold_signals() {
    set_signal_handler(SIGINT, SIG_IGN, 0, &held.interrupt);
    set_signal_handler(SIGQUIT, SIG_IGN, 0, &held.quit);
    for (int i = 0; i < ending_count; ++i) {
        if (!ends_during_shell(ending_signals[i])) continue;
        sigaction(ending_signals[i], nullptr, &held.ending[i]);
        if (held.ending[i].sa_handler != SIG_IGN) set_signal_handler(ending_signals[i], end_during_shell, 0);
    }
}

void give_back_signals() {
    sigaction(SIGINT, &held.interrupt, nullptr);
    sigaction(SIGQUIT, &held.quit, nullptr);
    for (int i = 0; i < ending_count; ++i)
        if (ends_during_shell(ending_signals[i])) sigaction(ending_signals[i], &held.ending[i], nullptr);
}

}  // namespace

bool capture_program_running() {
    const char* value = getenv(running_marker);
    if (value == nullptr || *value == 0) return false;
    char* end = nullptr;
    long process = strtol(value, &end, 10);
    if (*end != 0 || process <= 0) return false;
    return kill(pid_t(process), 0) == 0 || errno == EPERM;
}

namespace {

int16_t run_interpreter(const char* command) {
    const char* interpreter = comspec();
    bool unix_shell = interpreter ? is_posix_shell(interpreter) : true;
    if (!interpreter) interpreter = shell_variable();
    if (!interpreter) interpreter = "/bin/sh";

    // The nested shell is the interpreter itself, with no command, as on DOS.
    char* arguments[4] = {const_cast<char*>(interpreter), nullptr, nullptr, nullptr};
    if (command == nullptr) {
        if (unix_shell && isatty(STDIN_FILENO)) arguments[1] = const_cast<char*>("-i");
    } else {
        arguments[1] = const_cast<char*>(unix_shell ? "-c" : "/C");
        arguments[2] = const_cast<char*>(command);
    }

    int error = share_screen(failure, sizeof failure);
    if (error != 0) return int16_t(error);
    hold_signals();
    char process[24];
    snprintf(process, sizeof process, "%ld", long(getpid()));
    setenv(running_marker, process, 1);
    adapter_give_back_on_loss(give_back_on_loss);

    // The child starts with the interrupt and quit keys as they were before they were ignored
    // here, the print-screen request at its default, and no signal blocked.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, request_signal);
    if (held.interrupt.sa_handler != SIG_IGN) sigaddset(&defaults, SIGINT);
    if (held.quit.sa_handler != SIG_IGN) sigaddset(&defaults, SIGQUIT);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    if (!(isatty(STDIN_FILENO) && run_on_pseudo_terminal(interpreter, arguments, &attributes, &error))) {
        pid_t child;
        error = posix_spawn(&child, interpreter, nullptr, &attributes, arguments, environ);
        // Every print-screen request interrupts the wait.
        int status;
        while (error == 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    posix_spawnattr_destroy(&attributes);
    unsetenv(running_marker);
    give_back_signals();
    stop_sharing_screen();
    if (error != 0) snprintf(failure, sizeof failure, "%s: %s", interpreter, strerror(error));
    return int16_t(error);
}

}  // namespace

int16_t run_nested_shell() { return run_interpreter(nullptr); }

int16_t run_command(const char* command) { return run_interpreter(command); }

const char* shell_failure(int16_t result) { return result == -1 ? "there is nothing to start" : failure; }
