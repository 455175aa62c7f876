/*
 * Passes main's one start-up call on to the terminal view.
 */
#include "display/screen_view.hpp"

#include "view/terminal_session.hpp"

void start_screen_view() { show_model_on_terminal(); }
