// The lifetimes of a program's code and data. A DOS program that stays in memory while another
// runs (RLEGRAB.COM, whose nested shell runs below it) holds three parts, each in a section of
// its own (dos/com.ld), so that the link map shows what each keeps:
//
// - the start-up (START_UP_CODE, START_UP_CONST, START_UP_DATA): what a program needs only
//   before its main work begins. The DOS run time's own start-up is marked so (dos/start.S,
//   dos/start.cpp), and a program marks more of its own. The DOS link lays it out last, where a
//   program may lay a buffer over it that it first writes once the start-up is done with
//   (set_dos_program_memory's START_UP_BUFFER): RLEGRAB lays its capture buffer there, so that
//   what runs before its nested shell keeps no memory of its own while the shell runs. A
//   function of the start-up is never inline, so that no caller outside the start-up takes its
//   code along; the functions that only it calls come along into it. Its string literals stay
//   with the rest of the read-only data: data of its own that it needs no longer goes in
//   START_UP_CONST or START_UP_DATA arrays.
// - interrupt time (INTERRUPT_TIME_CODE): what runs inside a request from the hardware or
//   another program, while the program that was interrupted waits: RLEGRAB's capture, its beep,
//   the entries of its hooks, the adapter's registers kept around a capture. It calls no DOS
//   function and no stream.
// - after the shell (AFTER_SHELL_CODE): what runs once the nested shell has ended, and the main
//   routine that waits for it: RLEGRAB's writer of the picture files, the numbered names, the
//   places that a picture falls back to, the messages.
//
// Whatever is not marked (the run time's streams and string functions, which both of the last
// two use) stays with them. The marks are the same on both targets, in the programs' shared
// code too; on the host they are ordinary code and data in sections of their own names.
#pragma once

#define START_UP_CODE [[gnu::noinline, gnu::section(".start_up.text")]]
// Read-only data of the start-up.
#define START_UP_CONST [[gnu::section(".start_up.rodata")]]
// Uninitialised data of the start-up, cleared by the start-up as .bss is.
#define START_UP_DATA [[gnu::section(".bss.start_up")]]

#define INTERRUPT_TIME_CODE [[gnu::section(".interrupt_time.text")]]
#define AFTER_SHELL_CODE [[gnu::section(".after_shell.text")]]
