// The print-screen hook on DOS.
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
// The hook drops every request until the nested shell starts (take_print_screen_requests):
// until then the capture buffer holds the program's start-up (runtime/lifetime.hpp).
#include "capture/hook.hpp"
#include "capture/nested_shell.hpp"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "capture/dos/entry_stub.h"
#include "capture/dos/print_screen_requests.hpp"
#include "runtime/dos/dos_memory.hpp"
#include "runtime/lifetime.hpp"

// What the vector points at: its code, then the fields that the common entry reads.
struct [[gnu::packed]] entry_stub {
    uint8_t code[STUB_CODE_SIZE];
    print_screen_handler handler;
    uint16_t stack_size;
    uint16_t data_segment;
    uint32_t interrupted_esp;
    uint16_t interrupted_ss;
    volatile uint8_t busy;
};
static_assert(sizeof(print_screen_handler) == 4);
static_assert(offsetof(entry_stub, handler) == STUB_HANDLER);
static_assert(offsetof(entry_stub, stack_size) == STUB_STACK_SIZE);
static_assert(offsetof(entry_stub, data_segment) == STUB_DATA_SEGMENT);
static_assert(offsetof(entry_stub, interrupted_esp) == STUB_INTERRUPTED_ESP);
static_assert(offsetof(entry_stub, interrupted_ss) == STUB_INTERRUPTED_SS);
static_assert(offsetof(entry_stub, busy) == STUB_BUSY);
static_assert(sizeof(entry_stub) == STUB_SIZE);

// interrupt_entry.S
extern "C" entry_stub print_screen_stub;
extern "C" void hook_vectors(uint16_t vector);
extern "C" void give_vectors_back();

// Placed by com.ld: the handler stack lies in the kept memory just above the heap, and the main
// stack above it; capture/dos/CMakeLists.txt sets both sizes, the handler stack's as this
// symbol's value.
extern "C" char __handler_stack_size[];

namespace {

bool hooked = false;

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
    if (hooked) cannot_install(in_place_already);
    // The entry keeps the size in a word.
    if (uintptr_t(__handler_stack_size) > 0xFFFF) cannot_install(no_room_for_stack);
    print_screen_stub.handler = handler;
    print_screen_stub.stack_size = uint16_t(uintptr_t(__handler_stack_size));
    print_screen_stub.data_segment = program_segment();
    print_screen_stub.busy = 1;  // until the shell starts
    hook_vectors(PRINT_SCREEN_VECTOR);
    hooked = true;
}

AFTER_SHELL_CODE void take_print_screen_requests() {
    if (hooked) print_screen_stub.busy = 0;
}

AFTER_SHELL_CODE void unhook_print_screen() {
    if (!hooked) return;
    // The terminate routine stays: at the end it writes the same previous handlers again.
    give_vectors_back();
    hooked = false;
}

START_UP_CODE bool capture_program_running() {
    // The installed check on the multiplex interrupt: a running RLEGRAB answers it, whichever
    // program hooked the print-screen vector last. Another handler may change any register.
    uint16_t ax = MULTIPLEX_CHECK, bx = MULTIPLEX_QUESTION_BX, cx = MULTIPLEX_QUESTION_CX;
    asm volatile("int $0x2F" : "+a"(ax), "+b"(bx), "+c"(cx) : : "edx", "esi", "edi", "memory", "cc");
    return uint8_t(ax) == 0xFF && bx == MULTIPLEX_ANSWER_BX;
}
