// The print-screen request on the host: the signal that the hook takes, and that the
// print-screen key on the shell's terminal raises.
#pragma once

#include <signal.h>

constexpr int request_signal = SIGUSR1;
