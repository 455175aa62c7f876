// What the print-screen hook's two halves on DOS share: the start-up puts the hook in place
// (start_up_hook.cpp), the nested shell opens it to requests and the end gives it back
// (after_shell_hook.cpp).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "capture/dos/entry_stub.h"
#include "capture/hook.hpp"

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

// The vectors point at the hook: the saved vectors and the terminate routine serve one hook.
extern bool print_screen_hooked;
