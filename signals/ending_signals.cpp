/*
 * Queries and sets signal actions through sigaction; to end or stop by default, it resets the
 * action, unblocks the signal and raises it, in that order.
 */
#include "signals/ending_signals.hpp"

#include <string.h>

bool has_default_action(int signal_number) {
    struct sigaction action;
    // The handler field is read only once SA_SIGINFO is ruled out, as with that flag the action is
    // held in sa_sigaction instead.
    return sigaction(signal_number, nullptr, &action) == 0 && !(action.sa_flags & SA_SIGINFO) &&
           action.sa_handler == SIG_DFL;
}

bool set_signal_handler(int signal_number, void (*handler)(int), int flags, struct sigaction* previous) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    return sigaction(signal_number, &action, previous) == 0;
}

void take_default_action(int signal_number) {
    set_signal_handler(signal_number, SIG_DFL, 0);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    // A signal is normally blocked while its own handler runs, and raised then it would only stay
    // pending.
    pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
    raise(signal_number);
}
