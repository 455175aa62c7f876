#include "capture/dos/start_up_end.hpp"

// The capture buffer, laid over the start-up by the link (capture/dos/CMakeLists.txt).
extern "C" char __start_up_buffer[];

void end_start_up() { __start_up_buffer[0] = 0; }
