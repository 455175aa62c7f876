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

struct capture_room;

constexpr int16_t print_screen_vector = 5;

// The smallest handler stack that install_interrupt_handler gives.
constexpr uint16_t smallest_stack = 128;

// Makes handler the handler of the interrupt vector, run on a private stack of stack_size bytes
// (raised to smallest_stack when smaller, and on the host to the platform's minimum for a signal
// stack).
// A request that comes while the handler runs never starts it a second time inside itself: the
// host holds it until the handler has returned; DOS drops it, since the interrupted program,
// and with it the screen, waits until the handler has returned, so it would see the same screen.
// The hook goes when the program ends, however it ends. Ends the program with a non-zero status
// when the hook cannot be put in place. On DOS the hook takes requests only once run_command
// starts the interpreter: until then the capture buffer holds the program's start-up.
//
// Given spare_room, the handler's installation also finds room for the texts of more captures
// than the capture buffer holds, as much as the platform has to spare, and sets spare_room to it
// (capture/capture.hpp): on DOS, where the program moves into an upper memory block, as large a
// block as upper memory has, up to the end of the program's 64 KB segment, and the part of it
// beyond the program; none where the program stays below 640 KB, and none on the host.
void install_interrupt_handler(interrupt_handler handler, uint16_t stack_size, int16_t vector,
                               capture_room* spare_room = nullptr);

// Whether this program runs already, further up, with the caller inside its nested shell: a
// capture program started there would capture inside the first one, and only one of the two
// could write its file. On DOS a running one answers an installed check on the multiplex
// interrupt (2Fh), whoever hooked the print-screen vector since; on the host the nested shell's
// environment carries
// RLEGRAB_PID, the running program's process id, which counts while that process lives.
bool capture_program_running();

// Gives the vector back to the handler it had before install_interrupt_handler. From then on
// the program honours no request; on the host a later SIGUSR1 is held off until the program
// ends, so it can neither start a capture nor end the program while the file is written.
void remove_interrupt_handler(int16_t vector);

// The command that asks run_command for the nested shell itself: the interpreter, started with
// nothing to do, gives the user its prompt until EXIT.
inline constexpr const char* nested_shell_command = "command";

// Runs command through the command interpreter named by COMSPEC and waits until it ends:
// -1 when nothing was started because there is nothing to start (DOS: no COMSPEC), 0 when it was
// started and has ended, otherwise the error code with which the system refused to start it. On
// DOS that includes 8, DOS's own code for too little memory, when less is free for the
// interpreter than it needs (shell_paragraphs_needed in capture/dos/hook.cpp), and 11, its code for a bad format, when COMSPEC's name ends in
// neither .COM nor .EXE (DOS would load any other file as a .COM and run its bytes); and, when
// it names a device (NUL.COM), 7F00h, a code of its own: DOS would open the device and load it
// as a program of no bytes.
//
// For nested_shell_command the interpreter gets no command at all, on both targets: it is found
// by the whole name that COMSPEC holds and is itself the nested shell, whatever PATH holds. Any
// other command goes to it as "/C command" on DOS, and on the host as "-c command" to a POSIX
// shell (a COMSPEC whose last part is one of sh, bash, dash, ash, ksh, mksh, zsh, yash or posh)
// and as the arguments "/C" and the command to anything else.
//
// On the host, without COMSPEC the interpreter is the one that SHELL names, and without that
// /bin/sh. A POSIX shell started as the nested shell reads its commands from standard input,
// with "-i" (interactive) when standard input is a terminal. When CGA_SCREEN names no screen
// file, the interpreter gets a screen of this program's own in it (a private temporary file,
// removed when the interpreter has ended), so that what it draws is what a capture sees.
int16_t run_command(const char* command);

// Why run_command started nothing, in a few words, for a result other than 0.
const char* shell_failure(int16_t result);
