// The print-screen hook on DOS once the start-up is done (start_up_hook.cpp puts it in place):
// it takes requests from just before the EXEC of the nested shell on, and gives the vectors back
// after the shell.
#include "capture/dos/hook_state.hpp"
#include "capture/dos/print_screen_requests.hpp"
#include "capture/dos/vectors.hpp"
#include "runtime/lifetime.hpp"

bool print_screen_hooked = false;

AFTER_SHELL_CODE void take_print_screen_requests() {
    if (print_screen_hooked) print_screen_stub.busy = 0;
}

AFTER_SHELL_CODE void unhook_print_screen() {
    if (!print_screen_hooked) return;
    // The terminate routine stays: at the end it writes the same previous handlers again.
    give_vectors_back();
    print_screen_hooked = false;
}
