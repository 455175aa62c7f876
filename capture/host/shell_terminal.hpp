// The nested shell on a pseudo-terminal of its own, for when rlegrab's standard input is a
// terminal: so that the print-screen key can be told from what is typed for the shell.
//
// The interpreter runs in a session of its own, with the pseudo-terminal as its controlling
// terminal and as its standard input, output and error, set up as the user's terminal was (mode
// and size). The user's terminal is put in raw mode, and everything passes between the two
// unchanged, both ways, except the print-screen key (capture/host/print_screen_key.hpp), which
// raises the print-screen request exactly as SIGUSR1 from elsewhere does: the same handler, on its
// own stack, held while a capture runs. Window size changes are passed on to the shell. When the
// interpreter has ended, what it wrote last is passed on and the relay ends; the user's terminal
// gets its mode back then, or from give_terminal_back when a signal ends rlegrab during the
// relay.
#pragma once

#include <spawn.h>

// Starts path with the arguments and the attributes (to which the session is added) and relays
// until it has ended. False, with nothing started, when no pseudo-terminal can be made; otherwise
// true, with posix_spawn's error code in *error (0: the interpreter ran and has ended).
bool run_on_pseudo_terminal(const char* path, char* const arguments[], posix_spawnattr_t* attributes,
                            int* error);

// The user's terminal back in its own mode, if the relay has taken it; safe in a signal handler.
void give_terminal_back();
