// Number parsing, the heap and the program's end, in the DOS run time.
#pragma once

#include <stddef.h>

#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1

extern "C" {

// An optional sign, then decimal digits up to the first other character; no blanks are passed
// over. 32-bit arithmetic that wraps; no digits give 0.
int atoi(const char* text);

// Memory from the heap above the static data, 4-byte aligned; a null result when the heap has
// no room. Nothing is ever given back: there is no free.
void* malloc(size_t size);

// The value of the environment's entry named name (exact case), copied into the program's
// memory, where it stays until the next call; null when there is none, or when the value has
// 128 bytes or more (no DOS path is that long).
char* getenv(const char* name);

// Up to 8 routines, run in reverse order of registration when the program ends through exit or
// the return of main; 0 when registered, non-zero when the table is full.
int atexit(void (*routine)(void));

// Runs the atexit routines, flushes and closes every stream, and ends the program with the low
// eight bits of status as its exit status.
[[noreturn]] void exit(int status);
}
