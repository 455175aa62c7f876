// The print-screen hook and the nested shell: the operations of the capture program that reach
// past the library into the platform. Declared once here; capture/dos and capture/host
// implement them.
//
// On DOS the print-screen request is interrupt 5, raised by the keyboard BIOS on Shift+PrtSc.
// On the host it is the signal SIGUSR1 sent to the capture program; inside the nested shell
// $PPID names that program, so `kill -USR1 $PPID` asks for a capture.
#pragma once

#include <stdint.h>

typedef void (*interrupt_handler)();

constexpr int16_t print_screen_vector = 5;

// Makes handler the handler of the interrupt vector, run on a private stack of stack_size bytes
// (raised to 128 when smaller, and on the host to the platform's minimum for a signal stack).
// A request that comes while the handler runs never starts it a second time inside itself: the
// host holds it until the handler has returned; DOS drops it, since the interrupted program,
// and with it the screen, waits until the handler has returned, so it would see the same screen.
// The hook goes when the program ends, however it ends. Ends the program with a non-zero status
// when the hook cannot be put in place. On DOS the hook takes requests only once run_command
// starts the interpreter: until then the capture buffer holds the program's start-up.
void install_interrupt_handler(interrupt_handler handler, uint16_t stack_size, int16_t vector);

// Gives the vector back to the handler it had before install_interrupt_handler. From then on
// the program honours no request; on the host a later SIGUSR1 is held off until the program
// ends, so it can neither start a capture nor end the program while the file is written.
void remove_interrupt_handler(int16_t vector);

// The command that runs a nested shell: the name of the DOS command interpreter, which the
// interpreter that COMSPEC names, given "/C command", starts anew for the user.
inline constexpr const char* nested_shell_command = "command";

// Runs command through the command interpreter named by COMSPEC and waits until it ends:
// -1 when nothing was started because there is nothing to start (DOS: no COMSPEC), 0 when it was
// started and has ended, otherwise the error code with which the system refused to start it. On
// DOS that includes 8, DOS's own code for too little memory, when fewer than 17,408 bytes are
// free for the interpreter.
//
// On the host, without COMSPEC the interpreter is the one that SHELL names, and without that
// /bin/sh. It gets the arguments "/C" and the command, as DOS hands it the tail "/C command".
// A POSIX shell would take "/C" for a script name, so for a shell from SHELL or /bin/sh, and for
// a COMSPEC whose last part is one of sh, bash, dash, ash, ksh, mksh, zsh, yash or posh,
// nested_shell_command starts the shell with no arguments, reading its commands from standard
// input, and with "-i" (interactive) when standard input is a terminal; any other command runs
// as "-c command". When CGA_SCREEN names no screen file, the interpreter gets a screen of this
// program's own in it (a private temporary file, removed when the interpreter has ended), so
// that what it draws is what a capture sees.
int16_t run_command(const char* command);

// Why run_command started nothing, in a few words, for a result other than 0.
const char* shell_failure(int16_t result);
