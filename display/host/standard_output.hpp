// rleshow's words on standard output where it is no terminal (a file, a pipe, /dev/full, a
// descriptor closed by `>&-`): a write there that fails, the prompt's among them, is a failure of
// the program, said on standard error once it ends: "Unable to write to standard output: REASON",
// with status 1. On a terminal the view takes them (view/terminal_session.hpp).
#pragma once

// Takes over stdout for that, once, at the start of main.
void watch_standard_output();
