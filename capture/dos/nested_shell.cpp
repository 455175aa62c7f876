// The nested shell on DOS: DOS EXEC of the interpreter that COMSPEC names, found by that whole
// name and started with an empty command tail, so that it is itself the interactive shell,
// whatever PATH holds. (With the tail "/C command" it would look for a second interpreter by
// PATH instead.) DOS loads whatever the name names, and takes a file that is not an .EXE for a
// .COM: a name that ends in neither is refused before the EXEC.
//
// Everything up to the EXEC is RLEGRAB's start-up (runtime/lifetime.hpp), which lies in the
// capture buffer until then: the hook drops every request until the buffer holds the empty text
// and nothing of the start-up runs any more, just before the EXEC. What the EXEC reads lies
// outside the buffer: the interpreter's name in the environment, the tail and the file control
// block in the program segment prefix, the parameter block in the data that stays.
#include "capture/nested_shell.hpp"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "capture/dos/exec_program.hpp"
#include "capture/dos/print_screen_requests.hpp"
#include "capture/dos/start_up_end.hpp"
#include "runtime/dos/dos_files.hpp"
#include "runtime/dos/dos_memory.hpp"
#include "runtime/lifetime.hpp"

namespace {

// The interpreter is started only with this many paragraphs of 16 bytes free (17,408 bytes).
// A rule of the program, not a measure of any one shell: the documents promise it to the user
// (docs/rlegrab.md and docs/dos-internals.md say 17,408 bytes), so it changes only with them.
constexpr uint16_t shell_paragraphs_needed = 1088;
// DOS's error codes that run_command reports.
constexpr int16_t file_not_found = 2;
constexpr int16_t path_not_found = 3;
constexpr int16_t not_enough_memory = 8;
constexpr int16_t bad_format = 11;
// Not DOS's: COMSPEC names a device, which DOS would open and load as a program of no bytes.
constexpr int16_t names_a_device = 0x7F00;

// The EXEC's parameter block, and where the value of COMSPEC lies in the environment.
exec_parameters parameters;
uint16_t interpreter_at;

START_UP_CONST const char interpreter_name[] = "COMSPEC";
START_UP_CONST const char tail_start[] = "/C ";
START_UP_CONST const char program_extensions[][5] = {".COM", ".EXE"};
// COMSPEC's value, for the check that it names no device.
START_UP_DATA char interpreter_copy[128];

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

// Makes ready what the EXEC reads, with the tail of the command, or an empty one for the nested
// shell (nullptr): 0, or the result of run_nested_shell when nothing can start.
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
    size_t length = command == nullptr ? 0 : 3 + strlen(command);
    if (length > 126) return -1;
    volatile uint8_t* tail = dos_psp + psp_tail_length_at;
    tail[0] = uint8_t(length);
    for (size_t i = 0; i < length; ++i) tail[1 + i] = uint8_t(i < 3 ? tail_start[i] : command[i - 3]);
    tail[1 + length] = '\r';

    parameters = exec_block(psp_tail_length_at);
    return 0;
}

}  // namespace

namespace {

AFTER_SHELL_CODE int16_t run_interpreter(const char* command) {
    int16_t refused = prepare_exec(command);
    if (refused != 0) return refused;
    // The start-up is done: from here on the capture buffer holds the text of the captures,
    // empty before the first, and only then does the hook take requests.
    end_start_up();
    asm volatile("" ::: "memory");
    take_print_screen_requests();
    return int16_t(exec_program(environment_segment(), interpreter_at, &parameters));
}

}  // namespace

int16_t run_nested_shell() { return run_interpreter(nullptr); }

int16_t run_command(const char* command) { return run_interpreter(command); }

AFTER_SHELL_CODE const char* shell_failure(int16_t result) {
    if (result == names_a_device) return "COMSPEC names a device";
    if (result == -1) return "COMSPEC is not set";
    if (result == not_enough_memory) return "not enough memory";
    if (result == file_not_found || result == path_not_found) return "COMSPEC's program is missing";
    if (result == bad_format) return "COMSPEC's program is no .COM or .EXE program";
    return "DOS cannot run COMSPEC's program";
}
