/*
 * Gives main a call that does nothing on this platform.
 */
#include "display/screen_view.hpp"

void start_screen_view() {}
