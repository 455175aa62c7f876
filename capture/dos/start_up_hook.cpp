// The print-screen hook on DOS, as the start-up puts it in place.
//
// The print-screen vector points at the entry stub (interrupt_entry.S, laid out as
// entry_stub.h says), whose few bytes of code jump to the common entry; that moves onto the
// handler stack above the heap and calls the handler. The keyboard vector points at a handler
// that raises the print-screen interrupt for the print-screen key where the keyboard BIOS does
// not (DOSBox's never does). While the vectors are hooked, the terminate address in the program
// segment prefix leads through a routine that puts the previous handlers back first, so that no
// end of the program, DOS's own aborts included, leaves a vector pointing into memory that DOS
// has taken back. The multiplex interrupt answers an installed check (entry_stub.h), by which a
// second RLEGRAB started in the nested shell knows that it would capture inside the first.
//
// This is the start-up's part (runtime/lifetime.hpp), which puts the hook in place: it drops
// every request until the nested shell starts (take_print_screen_requests, after_shell_hook.cpp),
// since until then the capture buffer holds the program's start-up.
#include "capture/hook.hpp"
#include "capture/nested_shell.hpp"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "capture/dos/entry_stub.h"
#include "capture/dos/hook_state.hpp"
#include "capture/dos/vectors.hpp"
#include "runtime/dos/dos_memory.hpp"
#include "runtime/lifetime.hpp"

// Placed by com.ld: the handler stack lies in the kept memory just above the heap, and the main
// stack above it; capture/dos/CMakeLists.txt sets both sizes, the handler stack's as this
// symbol's value.
extern "C" char __handler_stack_size[];

namespace {

START_UP_CONST const char cannot_install_hook[] = "Cannot install the print-screen hook: ";
START_UP_CONST const char in_place_already[] = "it is in place already";
START_UP_CONST const char no_room_for_stack[] = "no room for the handler stack";

START_UP_CODE [[noreturn]] void cannot_install(const char* reason) {
    fputs(cannot_install_hook, stdout);
    fputs(reason, stdout);
    fputs("!\n", stdout);
    exit(1);
}

}  // namespace

START_UP_CODE void hook_print_screen(print_screen_handler handler) {
    // The saved vectors and the terminate routine serve one hook.
    if (print_screen_hooked) cannot_install(in_place_already);
    // The entry keeps the size in a word.
    if (uintptr_t(__handler_stack_size) > 0xFFFF) cannot_install(no_room_for_stack);
    print_screen_stub.handler = handler;
    print_screen_stub.stack_size = uint16_t(uintptr_t(__handler_stack_size));
    print_screen_stub.data_segment = program_segment();
    print_screen_stub.busy = 1;  // until the shell starts
    hook_vectors(PRINT_SCREEN_VECTOR);
    print_screen_hooked = true;
}

START_UP_CODE bool capture_program_running() {
    // The installed check on the multiplex interrupt: a running RLEGRAB answers it, whichever
    // program hooked the print-screen vector last. Another handler may change any register.
    uint16_t ax = MULTIPLEX_CHECK, bx = MULTIPLEX_QUESTION_BX, cx = MULTIPLEX_QUESTION_CX;
    asm volatile("int $0x2F" : "+a"(ax), "+b"(bx), "+c"(cx) : : "edx", "esi", "edi", "memory", "cc");
    return uint8_t(ax) == 0xFF && bx == MULTIPLEX_ANSWER_BX;
}
