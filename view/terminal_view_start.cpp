// Linked into a program (rleshow), this starts the terminal view with the program, so that the
// program's own code is the same on every platform.
#include "view/terminal_session.hpp"

namespace {

[[maybe_unused]] const bool view_started = (show_model_on_terminal(), true);

}  // namespace
