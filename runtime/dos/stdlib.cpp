#include <stdlib.h>

#include <stdint.h>

#include "runtime/dos/dos_call.hpp"
#include "runtime/dos/streams.hpp"

// Placed by com.ld: the heap lies between the static data and the stack.
extern "C" char __heap_start[];
extern "C" char __heap_end[];

namespace {

char* heap_next = __heap_start;

constexpr int exit_routines_max = 8;
void (*exit_routines[exit_routines_max])(void);
int exit_routines_count = 0;

}  // namespace

extern "C" {

int atoi(const char* text) {
    // Unsigned arithmetic, so that the wrap at 32 bits is defined.
    uint32_t value = 0;
    bool negative = false;
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10u + uint32_t(*text - '0');
    return int(negative ? 0u - value : value);
}

void* malloc(size_t size) {
    size_t room = size_t(__heap_end - heap_next);
    size_t taken = (size + 3u) & ~size_t(3);
    if (size == 0) taken = 4;
    if (taken < size || taken > room) return nullptr;
    char* block = heap_next;
    heap_next += taken;
    return block;
}

int atexit(void (*routine)(void)) {
    if (exit_routines_count == exit_routines_max) return 1;
    exit_routines[exit_routines_count++] = routine;
    return 0;
}

void exit(int status) {
    // A routine that calls exit itself does not run again.
    while (exit_routines_count > 0) exit_routines[--exit_routines_count]();
    close_all_streams();
    dos_call(uint16_t(0x4C00 | (status & 0xFF)));
    __builtin_unreachable();
}

}
