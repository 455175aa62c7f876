// The print-screen hook on a POSIX host.
//
// The print-screen request is SIGUSR1. Its handler runs on an alternate signal stack kept in
// this file's static memory, with SIGUSR1 blocked while it runs, so a request during a capture
// waits until the capture has ended. The handler itself calls nothing but the program's own
// handler: no allocation, no stdio, as at interrupt time on DOS.
#include "capture/hook.hpp"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "capture/host/request_signal.hpp"
#include "signals/ending_signals.hpp"

namespace {

// The handler stack: the kernel's signal frame and the handler's own use, as much as the
// platform's minimum for a signal stack asks, whatever that is at run time.
alignas(64) char handler_stack[128 * 1024];

volatile print_screen_handler installed_handler = nullptr;
struct sigaction previous_action;
stack_t previous_stack;
bool installed = false;

void on_request(int) {
    int saved_errno = errno;
    installed_handler();
    errno = saved_errno;
}

[[noreturn]] void cannot_install(const char* reason) {
    printf("Cannot install the print-screen hook: %s!\n", reason);
    exit(1);
}

}  // namespace

void hook_print_screen(print_screen_handler handler) {
    long platform_minimum = SIGSTKSZ;
    if (platform_minimum > 0 && sizeof handler_stack < size_t(platform_minimum))
        cannot_install("no room for the handler stack");

    stack_t stack;
    memset(&stack, 0, sizeof stack);
    stack.ss_sp = handler_stack;
    stack.ss_size = sizeof handler_stack;
    stack.ss_flags = 0;
    if (sigaltstack(&stack, &previous_stack) != 0) cannot_install(strerror(errno));

    installed_handler = handler;
    // No SA_NODEFER: the signal stays blocked while the handler runs.
    if (!set_signal_handler(request_signal, on_request, SA_ONSTACK | SA_RESTART, &previous_action)) {
        int error = errno;
        sigaltstack(&previous_stack, nullptr);
        cannot_install(strerror(error));
    }
    installed = true;
}

void unhook_print_screen() {
    if (!installed) return;
    // Blocked first: a request from now on is held until the program ends, and a default
    // disposition put back below cannot end the program with it.
    sigset_t request;
    sigemptyset(&request);
    sigaddset(&request, request_signal);
    sigprocmask(SIG_BLOCK, &request, nullptr);
    sigaction(request_signal, &previous_action, nullptr);
    sigaltstack(&previous_stack, nullptr);
    installed = false;
}

