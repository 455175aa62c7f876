/*
 * Supplies memory, number parsing, environment look-up and program exit to programs that run under
 * DOS. Allocation only moves one pointer up through the heap, and nothing here takes a block back.
 * The environment functions walk the entries one by one, bounded by environment_limit; getenv goes
 * through environment_value, which finds its entry with environment_value_at. atexit fills a small
 * table that exit empties before it ends the program.
 */
#include <stdint.h>
#include <stdlib.h>

#include "runtime/dos/dos_call.hpp"
#include "runtime/dos/dos_memory.hpp"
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

// Skips no leading spaces and stops at the first character that is not a digit, so " 7" gives 0
// and "-12x" gives -12.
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
    // Rounds up to a multiple of 4, so 5 becomes 8. The three largest sizes wrap to 0 here, which
    // the comparison with size below turns into a null result.
    size_t taken = (size + 3u) & ~size_t(3);
    if (size == 0) taken = 4;
    if (taken < size || taken > room) return nullptr;
    char* block = heap_next;
    heap_next += taken;
    return block;
}

}  // extern "C"

// The environment, as dos_memory.hpp declares it.

namespace {

// Where the entry after the one at `at` starts, or environment_limit when the entries run past
// the environment's end.
uint16_t next_entry(uint16_t environment, uint16_t at) {
    while (at < environment_limit && far_byte(environment, at) != 0) ++at;
    return at < environment_limit ? uint16_t(at + 1) : environment_limit;
}

}  // namespace

// A match needs '=' straight after the name, so PATH does not find PATHEXT. With the entries A=1
// and PATH=C, the second starts at 4 and the result is 4 + 4 + 1 = 9.
int32_t environment_value_at(const char* name) {
    uint16_t environment = environment_segment();
    if (environment == 0) return -1;
    for (uint16_t at = 0; at < environment_limit && far_byte(environment, at) != 0;
         at = next_entry(environment, at)) {
        uint16_t i = 0;
        while (name[i] != 0 && far_byte(environment, uint16_t(at + i)) == uint8_t(name[i])) ++i;
        if (name[i] == 0 && far_byte(environment, uint16_t(at + i)) == '=') return at + i + 1;
    }
    return -1;
}

int32_t environment_value(const char* name, char* value, size_t size) {
    int32_t at = environment_value_at(name);
    value[0] = 0;
    if (at < 0) return -1;
    uint16_t environment = environment_segment();
    int32_t length = 0;
    for (; at + length < environment_limit; ++length) {
        char c = char(far_byte(environment, uint16_t(at + length)));
        if (c == 0) break;
        if (size_t(length) + 1 < size) value[length] = c;
    }
    // The returned length is that of the whole value even when it is cut: with a size of 4, ABCDEF
    // is stored as ABC and 6 is returned. The size must be at least 1.
    value[size_t(length) + 1 < size ? size_t(length) : size - 1] = 0;
    return length;
}

// Gives the offset of the empty entry that closes the list: 4 when A=1 is the only entry, after
// its three characters and their zero.
int32_t environment_end() {
    uint16_t environment = environment_segment();
    if (environment == 0) return -1;
    uint16_t at = 0;
    while (at < environment_limit && far_byte(environment, at) != 0) at = next_entry(environment, at);
    return at < environment_limit ? at : -1;
}

extern "C" {

char* getenv(const char* name) {
    static char value[128];
    int32_t length = environment_value(name, value, sizeof value);
    // A value of 128 characters or more counts as absent rather than being cut. The next call
    // overwrites the buffer.
    return length >= 0 && length < int32_t(sizeof value) ? value : nullptr;
}

int atexit(void (*routine)(void)) {
    if (exit_routines_count == exit_routines_max) return 1;
    exit_routines[exit_routines_count++] = routine;
    return 0;
}

// Routines run in the reverse of their registration, and before the streams are closed, so that
// what they print is still flushed. Only the low eight bits of the status survive: 256 ends as 0.
void exit(int status) {
    // A routine that calls exit itself does not run again.
    while (exit_routines_count > 0) exit_routines[--exit_routines_count]();
    close_all_streams();
    dos_call(uint16_t(dos::end_program | (status & 0xFF)));
    __builtin_unreachable();
}
}
