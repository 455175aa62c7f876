// The start-up: the code and data that a program needs only before its main work begins. The
// DOS run time's own start-up is marked so (dos/start.S, dos/start.cpp), and a program may mark
// more of its own, in its shared code too: the marks are the same on both targets, and only the
// DOS link gives them a place of their own (dos/com.ld); on the host they are ordinary code and
// data. The DOS link lays them out last, where a program may lay a buffer over them that it
// first writes once they are done with (set_dos_program_memory's START_UP_BUFFER): RLEGRAB lays
// its capture buffer there, so that what runs before its nested shell keeps no memory of its
// own while the shell runs.
//
// A function of the start-up is never inline, so that no caller outside the start-up takes its
// code along; the functions that only it calls come along into it. Its string literals stay with
// the rest of the read-only data: data of its own that it needs no longer goes in START_UP_CONST
// or START_UP_DATA arrays.
#pragma once

#define START_UP_CODE [[gnu::noinline, gnu::section(".start_up.text")]]
// Read-only data of the start-up.
#define START_UP_CONST [[gnu::section(".start_up.rodata")]]
// Uninitialised data of the start-up, cleared by the start-up as .bss is.
#define START_UP_DATA [[gnu::section(".bss.start_up")]]
