// The print-screen hook: how the capture program takes the user's requests for a capture.
// Declared once here; capture/dos and capture/host implement it.
//
// On DOS the print-screen request is interrupt 5, raised by the keyboard BIOS on Shift+PrtSc.
// On the host it is the signal SIGUSR1 sent to the capture program; inside the nested shell
// $PPID names that program, so `kill -USR1 $PPID` asks for a capture.
#pragma once

typedef void (*print_screen_handler)();

// Makes handler the handler of the print-screen request, run on a stack of its own: on DOS the
// handler stack that the link keeps (capture/dos/CMakeLists.txt), on the host a signal stack
// of ample size. A request that comes while the handler runs never starts it a second time
// inside itself: the host holds it until the handler has returned; DOS drops it, since the
// interrupted program, and with it the screen, waits until the handler has returned, so it would
// see the same screen. The hook goes when the program ends, however it ends. Ends the program
// with a non-zero status when the hook cannot be put in place. On DOS the hook takes requests
// only once the nested shell starts (capture/nested_shell.hpp): until then the capture buffer
// holds the program's start-up. On DOS it comes after move_into_upper_memory
// (capture/upper_memory.hpp): the vectors point at the program where it stays.
void hook_print_screen(print_screen_handler handler);

// Gives the request back to the handler it had before hook_print_screen. From then on the
// program honours no request; on the host a later SIGUSR1 is held off until the program ends,
// so it can neither start a capture nor end the program while the file is written.
void unhook_print_screen();
