// The nested shell, in which every print-screen request captures the screen: the command
// interpreter started with nothing to do, which gives the user its prompt until EXIT. Declared
// once here; capture/dos and capture/host implement it.
#pragma once

#include <stdint.h>

// Whether this program runs already, further up, with the caller inside its nested shell: a
// capture program started there would capture inside the first one, and only one of the two
// could write its file. On DOS a running one answers an installed check on the multiplex
// interrupt (2Fh), whoever hooked the print-screen vector since; on the host the nested shell's
// environment carries RLEGRAB_PID, the running program's process id, which counts while that
// process lives.
bool capture_program_running();

// Runs the command interpreter that COMSPEC names as the nested shell and waits until it ends:
// -1 when nothing was started because there is nothing to start (DOS: no COMSPEC), 0 when it was
// started and has ended, otherwise the error code with which the system refused to start it. On
// DOS that includes 8, DOS's own code for too little memory, when less is free for the
// interpreter than it needs (capture/dos/start_up_exec.cpp), and 11, its code for a bad format,
// when COMSPEC's name ends in neither .COM nor .EXE (DOS would load any other file as a .COM and
// run its bytes); and, when it names a device (NUL.COM), 7F00h, a code of its own: DOS would
// open the device and load it as a program of no bytes.
//
// The interpreter gets no command at all, on both targets: it is found by the whole name that
// COMSPEC holds and is itself the nested shell, whatever PATH holds. On the host, without
// COMSPEC the interpreter is the one that SHELL names, and without that /bin/sh. A POSIX shell
// (a COMSPEC whose last part is one of sh, bash, dash, ash, ksh, mksh, zsh, yash or posh) reads
// its commands from standard input, with "-i" (interactive) when standard input is a terminal.
// When CGA_SCREEN names no screen file, the interpreter gets a screen of this program's own in it
// (a private temporary file, removed when the interpreter has ended), so that what it draws is
// what a capture sees.
int16_t run_nested_shell();

// The same interpreter, given command to do: "/C command" on DOS, and on the host "-c command"
// to a POSIX shell and the arguments "/C" and the command to anything else.
int16_t run_command(const char* command);

// Why run_nested_shell or run_command started nothing, in a few words, for a result other
// than 0.
const char* shell_failure(int16_t result);
