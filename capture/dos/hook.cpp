// The print-screen hook and the nested shell on DOS.
//
// The hook: the print-screen vector points at an entry stub taken from the heap, whose few bytes
// of code jump to the common entry (interrupt_entry.S); that moves onto the handler stack above
// the heap and calls the handler. The keyboard vector points at a handler that raises the
// print-screen interrupt for the print-screen key where the keyboard BIOS does not (DOSBox's
// never does). While the vectors are hooked, the terminate address in the program segment
// prefix leads through a routine that puts the previous handlers back first, so that no end of
// the program, DOS's own aborts included, leaves a vector pointing into memory that DOS has
// taken back.
//
// The nested shell: DOS EXEC of the interpreter that COMSPEC names, with the tail "/C command".
#include "capture/hook.hpp"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "capture/dos/exec_program.hpp"
#include "runtime/dos/dos_memory.hpp"

// Placed by com.ld: the handler stack lies in the kept memory between the heap and the main
// stack, which keeps main_stack_room bytes below the top (capture/dos/CMakeLists.txt makes the
// program's stack that much larger than the handler stack).
extern "C" char __heap_end[];
extern "C" char __stack_top[];

// interrupt_entry.S
extern "C" void interrupt_entry();
extern "C" void hook_vectors(void* stub);
extern "C" void give_vectors_back();

namespace {

// What the vector points at. The common entry reads the fields after the code at the offsets
// that interrupt_entry.S names.
struct [[gnu::packed]] entry_stub {
    uint8_t code[8];  // pushl %ebx; movw $<this stub>, %bx; jmp interrupt_entry
    interrupt_handler handler;
    uint16_t stack_size;
    uint16_t data_segment;
    uint32_t interrupted_esp;  // the interrupted SS:SP while the handler runs (ESP whole)
    uint16_t interrupted_ss;
    uint8_t busy;  // the handler runs: a request now is dropped
};
static_assert(sizeof(interrupt_handler) == 4);
static_assert(offsetof(entry_stub, handler) == 8);
static_assert(offsetof(entry_stub, stack_size) == 12);
static_assert(offsetof(entry_stub, data_segment) == 14);
static_assert(offsetof(entry_stub, interrupted_esp) == 16);
static_assert(offsetof(entry_stub, interrupted_ss) == 20);
static_assert(offsetof(entry_stub, busy) == 22);

constexpr uint16_t smallest_stack = 128;
// The main stack: what its deepest use in DOSBox needs (tests/dos/test_rlegrab.py measures it)
// and the 512 bytes more that those tests hold free for DOS, the BIOS and hardware interrupts on
// a real machine. capture/dos/CMakeLists.txt makes the program's stack this much larger than the
// handler stack.
constexpr uint16_t main_stack_room = 640;
// The interpreter is started only with this many paragraphs free (17,408 bytes).
constexpr uint16_t shell_paragraphs_needed = 1088;
// DOS's error codes that run_command reports.
constexpr int16_t file_not_found = 2;
constexpr int16_t path_not_found = 3;
constexpr int16_t not_enough_memory = 8;

bool installed = false;

[[noreturn]] void cannot_install(const char* reason) {
    fputs("Cannot install the print-screen hook: ", stdout);
    fputs(reason, stdout);
    fputs("!\n", stdout);
    exit(1);
}

}  // namespace

void install_interrupt_handler(interrupt_handler handler, uint16_t stack_size, int16_t vector) {
    // The saved vectors and the terminate routine serve one hook, with the keyboard's.
    if (installed) cannot_install("it is in place already");
    if (vector != print_screen_vector) cannot_install("only the print-screen interrupt is hooked");
    uint16_t size = stack_size < smallest_stack ? smallest_stack : stack_size;
    if (uintptr_t(__heap_end) + size + main_stack_room > uintptr_t(__stack_top))
        cannot_install("no room for the handler stack");
    entry_stub* stub = static_cast<entry_stub*>(malloc(sizeof(entry_stub)));
    if (stub == nullptr) cannot_install("no memory for the entry stub");

    uint16_t self = uint16_t(uintptr_t(stub));
    uint16_t jump_from = uint16_t(self + sizeof stub->code);
    uint16_t jump_by = uint16_t(uint16_t(uintptr_t(&interrupt_entry)) - jump_from);
    // clang-format off
    const uint8_t code[sizeof stub->code] = {
        0x66, 0x53,                                     // pushl %ebx
        0xBB, uint8_t(self), uint8_t(self >> 8),        // movw $stub, %bx
        0xE9, uint8_t(jump_by), uint8_t(jump_by >> 8),  // jmp interrupt_entry
    };
    // clang-format on
    memcpy(stub->code, code, sizeof code);
    stub->handler = handler;
    stub->stack_size = size;
    stub->data_segment = program_segment();
    stub->interrupted_esp = 0;
    stub->interrupted_ss = 0;
    stub->busy = 0;

    hook_vectors(stub);
    installed = true;
}

void remove_interrupt_handler(int16_t vector) {
    if (!installed || vector != print_screen_vector) return;
    // The terminate routine stays: at the end it writes the same previous handlers again.
    give_vectors_back();
    installed = false;
}

int16_t run_command(const char* command) {
    if (largest_free_block() < shell_paragraphs_needed) return not_enough_memory;

    // The count, "/C " and the command, then a carriage return; a tail holds 126 characters.
    static char tail[128];
    size_t length = 3 + strlen(command);
    if (length > 126) return -1;
    tail[0] = char(length);
    memcpy(tail + 1, "/C ", 3);
    memcpy(tail + 4, command, length - 3);
    tail[1 + length] = '\r';

    // The name is exactly COMSPEC, in capitals.
    char* interpreter = getenv("COMSPEC");
    if (interpreter == nullptr) return -1;

    // Unopened file control blocks with no drive and a blank name, for DOS to copy.
    static const uint8_t blank_fcb[37] = {0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    static exec_parameters parameters;
    uint16_t segment = program_segment();
    parameters = {0,       uint16_t(uintptr_t(tail)),      segment, uint16_t(uintptr_t(blank_fcb)),
                  segment, uint16_t(uintptr_t(blank_fcb)), segment};
    return int16_t(exec_program(interpreter, &parameters));
}

const char* shell_failure(int16_t result) {
    if (result == -1) return "COMSPEC is not set";
    if (result == not_enough_memory) return "not enough memory";
    if (result == file_not_found || result == path_not_found) return "COMSPEC's program is missing";
    return "DOS cannot run COMSPEC's program";
}
