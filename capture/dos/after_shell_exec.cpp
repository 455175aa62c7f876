// The nested shell on DOS once its EXEC is ready (start_up_exec.cpp): the start-up ends, the hook
// takes requests, and the main routine waits in the EXEC until the shell has ended; then, where
// nothing started, the words for why.
#include "capture/nested_shell.hpp"

#include <stdint.h>

#include "capture/dos/exec_preparation.hpp"
#include "capture/dos/exec_program.hpp"
#include "capture/dos/print_screen_requests.hpp"
#include "capture/dos/start_up_end.hpp"
#include "runtime/dos/dos_memory.hpp"
#include "runtime/lifetime.hpp"

exec_parameters shell_parameters;
uint16_t interpreter_at;

namespace {

AFTER_SHELL_CODE int16_t run_interpreter(const char* command) {
    int16_t refused = prepare_exec(command);
    if (refused != 0) return refused;
    // The start-up is done: from here on the capture buffer holds the text of the captures,
    // empty before the first, and only then does the hook take requests.
    end_start_up();
    asm volatile("" ::: "memory");
    take_print_screen_requests();
    return int16_t(exec_program(environment_segment(), interpreter_at, &shell_parameters));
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
