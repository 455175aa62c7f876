// Between the print-screen hook (after_shell_hook.cpp) and the nested shell (after_shell_exec.cpp)
// on DOS.
#pragma once

// From now on the hook takes print-screen requests: the start-up is done, and the capture buffer
// that lies over it holds the empty text. Before the EXEC of the nested shell.
void take_print_screen_requests();
