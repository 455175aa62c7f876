/*
 * Starts the output watch first: exit handlers registered later run before its own.
 */
#include "display/screen_view.hpp"

#include "display/host/standard_output.hpp"
#include "view/terminal_session.hpp"

void start_screen_view() {
    watch_standard_output();
    show_model_on_terminal();
}
