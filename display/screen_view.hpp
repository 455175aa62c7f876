// Where the user sees rleshow's screen. Each platform answers it in its own way (display/dos,
// display/host).
#pragma once

// Starts what shows the screen to the user, once, at the start of main: on DOS the screen is the
// display and there is nothing to start; on Linux the view of the model screen on the terminal
// (view/terminal_session.hpp), and where standard output is no terminal, the watch on it that
// makes a write there that fails a failure of the program (display/host/standard_output.hpp).
void start_screen_view();
