// The signals that end or stop a program from outside, in one list for every program that must
// put something right before it goes or while it is stopped: an unfinished output file removed
// (files/replace_file.cpp), the user's terminal and a screen file of its own given back
// (capture/host/hook.cpp), the terminal view taken off the terminal (view/terminal_session.cpp).
#pragma once

#include <signal.h>

// Every signal whose default action ends the program and that may come at any moment of its
// work: a key of the terminal (interrupt, quit), a hang-up, a signal sent by the user or the
// system, a timer of the program's own, a file size or processor time limit reached, a pipe's
// reader gone. A fault of the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL) is none of them:
// where it comes, nothing can be trusted to put anything right.
inline constexpr int ending_signals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,   SIGALRM,
                                         SIGUSR1, SIGUSR2, SIGXFSZ, SIGXCPU, SIGVTALRM, SIGPROF};

// The signals that stop the program for job control: the terminal's suspend key (Ctrl-Z), and a
// read from the terminal (or with `stty tostop` a write to it) while the program runs in the
// background.
inline constexpr int stopping_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// Whether the signal has its default action now: neither ignored (as under nohup, or for a job
// that a shell without job control starts in the background) nor handled.
bool has_default_action(int signal_number);

// Gives the signal the handler (or SIG_DFL, SIG_IGN) with the flags, no other signal blocked
// while it runs; what it had before goes to previous, unless that is null. False when the
// system refuses it.
bool set_signal_handler(int signal_number, void (*handler)(int), int flags,
                        struct sigaction* previous = nullptr);

// Ends (or stops) the program as the signal does by default, at once: its default action put
// back, the signal unblocked in this thread and raised. Safe in a signal handler. Returns only
// when the signal stops the program, once it goes on again.
void take_default_action(int signal_number);
