// A view of the model screen on the terminal that standard output is.
//
// While the program holds a graphics mode, the terminal shows the model's frame on its alternate
// screen, as terminal_renderer.hpp draws it: in pixels where the terminal speaks the sixel, kitty
// or iTerm2 graphics protocol, in coloured block symbols elsewhere. The frame fills the
// terminal's width or height, as much as fits, shown 4:3 as on a monitor; below it is the text
// line, where the text that the program writes in graphics mode appears. A text mode gives the
// terminal back as it was, and so does every end of the program: its return or exit, and SIGINT,
// SIGTERM, SIGHUP and SIGQUIT, after which the program ends as the signal would have ended it.
// Ctrl-Z (SIGTSTP) gives the terminal back while the program is stopped, and the frame comes
// back with it.
//
// The view hooks in behind int86 (adapter_set_presenter): the model answers every call, and then the
// view acts on the calls that change what a terminal must show before the program goes on.
// - A graphics mode set enters the alternate screen (the first time) and clears it for the frame.
// - A cursor set draws the frame when the terminal does not show it as it is now, and puts the
//   terminal's cursor on the text line at the cursor's column, so that the program's next text
//   lands there.
// - Pixel writes draw nothing: a view thread looks at the screen's changes count every 40 ms and
//   draws the frame when the memory differs from what it drew and the changes have paused for a
//   look (or have gone on for 250 ms since the last drawing), so many writes make one drawing,
//   and so does a change made by another program on a shared screen file. The same thread
//   redraws the whole terminal when the window's size has changed.
// So the terminal gets each picture once: never the same picture at the same size twice, except
// after Ctrl-Z, when the terminal shows it no more.
// - A text mode set leaves the alternate screen.
//
// While the frame is shown:
// - standard output goes through the view (the stream stdout is replaced by one that writes to
//   the same terminal), so that the program's text and the view's drawing reach the terminal one
//   after the other, and so that a redraw of the whole terminal can write the text line again;
// - the view thread takes SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP and SIGWINCH, where they have
//   their default action, by blocking them in the program's thread and waiting for them, so that
//   none of them interrupts the program's own calls, and a child that the program started then
//   would inherit them blocked.
#pragma once

// Sets the view as the model's presenter when standard output is a terminal and TERM names one
// that can show it (set, and not "dumb"), or CGA_VIEW names what to draw with whatever TERM says
// (terminal_renderer.hpp). Otherwise, and with CGA_VIEW=none, nothing changes and nothing is ever
// written. Another value of CGA_VIEW gives one line of warning on standard error, and detection.
void show_model_on_terminal();
