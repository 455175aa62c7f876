// Signals of the DOS run time: SIGINT alone, the Ctrl-C or Ctrl-Break that the user presses.
#pragma once

#define SIGINT 2

#define SIG_DFL ((void (*)(int))0)
#define SIG_ERR ((void (*)(int)) - 1)

extern "C" {

// Makes handler what a Ctrl-C or Ctrl-Break runs, and returns the handler before it (SIG_ERR
// for another signal). It runs when DOS raises interrupt 23h, during a DOS call that checks
// for the keys (console input and output; every call with BREAK ON), and when a Ctrl-C comes
// from the console as a character, as DOSBox hands it over. The handler may call any function
// of the run time, exit among them; when it returns, the program goes on, and the interrupted
// DOS call with it. SIG_DFL, the handler at start, is DOS's own: the program ends through DOS
// at once, its streams neither flushed nor closed (and a Ctrl-C character stays a character).
void (*signal(int number, void (*handler)(int)))(int);
}
