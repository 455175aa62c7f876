// What a Ctrl-C or Ctrl-Break runs (signal.h), for the streams that find one in the input.
#pragma once

extern "C" void (*dos_break_handler)(int);
