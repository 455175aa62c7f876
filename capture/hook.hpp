// The print-screen hook and the nested shell: the two operations of the capture program that
// reach past the library into the platform. Declared once here; capture/dos and capture/host
// implement them.
#pragma once

#include <stdint.h>

typedef void (*interrupt_handler)();

// Makes handler the handler of the interrupt vector, run on a private stack of stack_size bytes
// (raised to 128 when smaller). Ends the program with a non-zero status when there is no memory
// for the entry.
void install_interrupt_handler(interrupt_handler handler, uint16_t stack_size, int16_t vector);

// Runs command through the command interpreter named by COMSPEC and waits until it ends:
// -1 when nothing was started, 0 when it was started and has ended, otherwise the error code
// with which the system refused to start it.
int16_t run_command(const char* command);
