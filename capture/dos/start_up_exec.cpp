// The nested shell on DOS, as the start-up makes its EXEC ready (after_shell_exec.cpp runs it):
// DOS EXEC of the interpreter that COMSPEC names, found by that whole name and started with an
// empty command tail, so that it is itself the interactive shell, whatever PATH holds. (With the
// tail "/C command" it would look for a second interpreter by PATH instead.) DOS loads whatever
// the name names, and takes a file that is not an .EXE for a .COM: a name that ends in neither
// is refused before the EXEC.
//
// Everything up to the EXEC is RLEGRAB's start-up (runtime/lifetime.hpp), which lies in the
// capture buffer until then: the hook drops every request until the buffer holds the empty text
// and nothing of the start-up runs any more, just before the EXEC. What the EXEC reads lies
// outside the buffer: the interpreter's name in the environment, the tail and the file control
// block in the program segment prefix, the parameter block in the data that stays.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "capture/dos/exec_preparation.hpp"
#include "capture/dos/exec_program.hpp"
#include "runtime/dos/dos_files.hpp"
#include "runtime/dos/dos_memory.hpp"
#include "runtime/lifetime.hpp"

namespace {

// The interpreter is started only with this many paragraphs of 16 bytes free (17,408 bytes).
// A rule of the program, not a measure of any one shell: the documents promise it to the user
// (docs/rlegrab.md and docs/dos-internals.md say 17,408 bytes), so it changes only with them.
constexpr uint16_t shell_paragraphs_needed = 1088;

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

}  // namespace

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

    shell_parameters = exec_block(psp_tail_length_at);
    return 0;
}
