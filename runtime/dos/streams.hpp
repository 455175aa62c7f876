// The run time's streams, shared by stdio.cpp, the start-up and the exit.
#pragma once

#include <stdint.h>

// Flushes every stream and closes every file; the exit calls it.
void close_all_streams();
