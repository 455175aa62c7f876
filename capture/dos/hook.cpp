// The print-screen hook and the nested shell on DOS.
//
// The hook: the print-screen vector points at the entry stub (interrupt_entry.S, laid out as
// entry_stub.h says), whose few bytes of code jump to the common entry; that moves onto the
// handler stack above the heap and calls the handler. The keyboard vector points at a handler
// that raises the print-screen interrupt for the print-screen key where the keyboard BIOS does
// not (DOSBox's never does). While the vectors are hooked, the terminate address in the program
// segment prefix leads through a routine that puts the previous handlers back first, so that no
// end of the program, DOS's own aborts included, leaves a vector pointing into memory that DOS
// has taken back. The multiplex interrupt answers an installed check (entry_stub.h), by which a
// second RLEGRAB started in the nested shell knows that it would capture inside the first.
//
// The nested shell: DOS EXEC of the interpreter that COMSPEC names, found by that whole name and
// started with an empty command tail, so that it is itself the interactive shell, whatever PATH
// holds. (With the tail "/C command" it would look for a second interpreter by PATH instead.)
// DOS loads whatever the name names, and takes a file that is not an .EXE for a .COM: a name
// that ends in neither is refused before the EXEC.
//
// Everything up to the EXEC is RLEGRAB's start-up (runtime/start_up.hpp), which lies in the
// capture buffer until then: the hook drops every request until the buffer holds the empty text
// and nothing of the start-up runs any more, just before the EXEC. What the EXEC reads lies
// outside the buffer: the interpreter's name in the environment, the tail and the file control
// block in the program segment prefix, the parameter block in the data that stays.
#include "capture/hook.hpp"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "capture/capture.hpp"
#include "capture/dos/entry_stub.h"
#include "capture/dos/exec_program.hpp"
#include "capture/dos/upper_memory.hpp"
#include "runtime/dos/dos_files.hpp"
#include "runtime/dos/dos_memory.hpp"
#include "runtime/start_up.hpp"

// What the vector points at: its code, then the fields that the common entry reads.
struct [[gnu::packed]] entry_stub {
    uint8_t code[STUB_CODE_SIZE];
    interrupt_handler handler;
    uint16_t stack_size;
    uint16_t data_segment;
    uint32_t interrupted_esp;
    uint16_t interrupted_ss;
    volatile uint8_t busy;
};
static_assert(sizeof(interrupt_handler) == 4);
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
// The capture buffer, laid over the start-up by the link (capture/dos/CMakeLists.txt).
extern "C" char __start_up_buffer[];
// The end of the program's memory: an upper memory block may hold more beyond it.
extern "C" char __stack_top[];

namespace {

// The interpreter is started only with this many paragraphs of 16 bytes free.
constexpr uint16_t shell_paragraphs_needed = 1088;
// DOS's error codes that run_command reports.
constexpr int16_t file_not_found = 2;
constexpr int16_t path_not_found = 3;
constexpr int16_t not_enough_memory = 8;
constexpr int16_t bad_format = 11;
// Not DOS's: COMSPEC names a device, which DOS would open and load as a program of no bytes.
constexpr int16_t names_a_device = 0x7F00;

// The vector hooked, or -1.
int16_t hooked_vector = -1;

// The EXEC's parameter block, and where the value of COMSPEC lies in the environment.
exec_parameters parameters;
uint16_t interpreter_at;

// The start-up's texts lie with it, not in the data that stays.
START_UP_CONST const char cannot_install_hook[] = "Cannot install the print-screen hook: ";
START_UP_CONST const char in_place_already[] = "it is in place already";
START_UP_CONST const char no_such_vector[] = "there is no such interrupt";
START_UP_CONST const char no_room_for_stack[] = "no room for the handler stack";
START_UP_CONST const char interpreter_name[] = "COMSPEC";
START_UP_CONST const char tail_start[] = "/C ";
START_UP_CONST const char program_extensions[][5] = {".COM", ".EXE"};
// COMSPEC's value, for the check that it names no device.
START_UP_DATA char interpreter_copy[128];

START_UP_CODE [[noreturn]] void cannot_install(const char* reason) {
    fputs(cannot_install_hook, stdout);
    fputs(reason, stdout);
    fputs("!\n", stdout);
    exit(1);
}

}  // namespace

START_UP_CODE void install_interrupt_handler(interrupt_handler handler, uint16_t stack_size, int16_t vector,
                                             capture_room* spare_room) {
    // The saved vectors and the terminate routine serve one hook.
    if (hooked_vector >= 0) cannot_install(in_place_already);
    if (vector < 0 || vector > 255) cannot_install(no_such_vector);
    uint16_t size = stack_size < smallest_stack ? smallest_stack : stack_size;
    if (size > uintptr_t(__handler_stack_size)) cannot_install(no_room_for_stack);
    // The vectors are to point at the program where it stays while the shell runs.
    uint16_t block_end = move_into_upper_memory(spare_room != nullptr);
    if (spare_room != nullptr) {
        // The block beyond the program, if the program moved and the block is larger.
        char* program_end = __stack_top;
        char* end = block_end != 0 ? reinterpret_cast<char*>(uintptr_t(block_end)) : program_end;
        *spare_room = end > program_end ? capture_room{program_end, end} : capture_room{};
    }
    print_screen_stub.handler = handler;
    print_screen_stub.stack_size = size;
    print_screen_stub.data_segment = program_segment();
    print_screen_stub.busy = 1;  // until the shell starts
    hook_vectors(uint16_t(vector));
    hooked_vector = vector;
}

void remove_interrupt_handler(int16_t vector) {
    if (hooked_vector < 0 || vector != hooked_vector) return;
    // The terminate routine stays: at the end it writes the same previous handlers again.
    give_vectors_back();
    hooked_vector = -1;
}

START_UP_CODE bool capture_program_running() {
    // The installed check on the multiplex interrupt: a running RLEGRAB answers it, whichever
    // program hooked the print-screen vector last. Another handler may change any register.
    uint16_t ax = MULTIPLEX_CHECK, bx = MULTIPLEX_QUESTION_BX, cx = MULTIPLEX_QUESTION_CX;
    asm volatile("int $0x2F" : "+a"(ax), "+b"(bx), "+c"(cx) : : "edx", "esi", "edi", "memory", "cc");
    return uint8_t(ax) == 0xFF && bx == MULTIPLEX_ANSWER_BX;
}

namespace {

// Whether the name at offset at of the environment ends in .COM or .EXE, in any case.
START_UP_CODE bool names_a_program(uint16_t at) {
    uint16_t environment = environment_segment();
    uint16_t end = at;
    while (end < environment_limit && far_byte(environment, end) != 0) ++end;
    if (end - at < 4) return false;
    for (const char* extension : program_extensions) {
        uint16_t i = 0;
        while (i < 4 && (far_byte(environment, uint16_t(end - 4 + i)) & 0xDF) == (extension[i] & 0xDF)) ++i;
        if (i == 4) return true;
    }
    return false;
}

// Makes ready what the EXEC reads: 0, or the result of run_command when nothing can start.
START_UP_CODE int16_t prepare_exec(const char* command) {
    if (largest_free_block() < shell_paragraphs_needed) return not_enough_memory;

    // The name is exactly COMSPEC, in capitals; DOS reads the value where it stands.
    int32_t interpreter = environment_value_at(interpreter_name);
    if (interpreter < 0) return -1;
    interpreter_at = uint16_t(interpreter);
    if (!names_a_program(interpreter_at)) return bad_format;
    // NUL.COM is the device NUL to DOS, whatever its extension and folder.
    uint16_t copied = 0;
    uint16_t environment = environment_segment();
    for (uint8_t c; copied < sizeof interpreter_copy - 1 &&
                    (c = far_byte(environment, uint16_t(interpreter_at + copied))) != 0;)
        interpreter_copy[copied++] = char(c);
    interpreter_copy[copied] = 0;
    if (dos_is_device(interpreter_copy)) return names_a_device;

    // The tail goes where DOS put this program's own, which the start-up has read: the count,
    // the text, then a carriage return; a tail holds 126 characters. The nested shell is the
    // interpreter with nothing to do; any other command is "/C " and the command.
    bool shell = strcmp(command, nested_shell_command) == 0;
    size_t length = shell ? 0 : 3 + strlen(command);
    if (length > 126) return -1;
    volatile uint8_t* tail = dos_psp + psp_tail_length_at;
    tail[0] = uint8_t(length);
    for (size_t i = 0; i < length; ++i) tail[1 + i] = uint8_t(i < 3 ? tail_start[i] : command[i - 3]);
    tail[1 + length] = '\r';

    // Unopened file control blocks, with no drive and a blank name, for DOS to copy: one in the
    // prefix, where DOS put this program's own, serves as both.
    for (uint16_t i = 0; i < psp_fcb_size; ++i) dos_psp[psp_fcb_at + i] = i >= 1 && i <= 11 ? ' ' : 0;
    uint16_t segment = program_segment();
    parameters = {0, psp_tail_length_at, segment, psp_fcb_at, segment, psp_fcb_at, segment};
    return 0;
}

}  // namespace

int16_t run_command(const char* command) {
    int16_t refused = prepare_exec(command);
    if (refused != 0) return refused;
    // The start-up is done: from here on the capture buffer holds the text of the captures,
    // empty before the first, and only then does the hook take requests.
    __start_up_buffer[0] = 0;
    asm volatile("" ::: "memory");
    if (hooked_vector >= 0) print_screen_stub.busy = 0;
    return int16_t(exec_program(environment_segment(), interpreter_at, &parameters));
}

const char* shell_failure(int16_t result) {
    if (result == names_a_device) return "COMSPEC names a device";
    if (result == -1) return "COMSPEC is not set";
    if (result == not_enough_memory) return "not enough memory";
    if (result == file_not_found || result == path_not_found) return "COMSPEC's program is missing";
    if (result == bad_format) return "COMSPEC's program is no .COM or .EXE program";
    return "DOS cannot run COMSPEC's program";
}
