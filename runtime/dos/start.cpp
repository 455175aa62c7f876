// The C++ half of the start-up: constructors of static objects, then the command tail split
// into the argument list that main receives. start.S has done the rest.
//
// The argument list is data of the start-up (lifetime.hpp): a program that lays a buffer over
// the start-up has no arguments once it writes the buffer.
#include <stdint.h>

#include "runtime/dos/dos_memory.hpp"
#include "runtime/lifetime.hpp"

namespace {

constexpr int arguments_max = 30;
// The program name, up to 30 arguments, and the empty entry after the last one.
START_UP_DATA char* arguments[1 + arguments_max + 1];
// The command tail holds at most 127 characters; the copy ends every word with a NUL.
START_UP_DATA char words[128 + 1];
START_UP_DATA char empty_entry[1];

}  // namespace

// The program's path, for argv[0]: from program_name.cpp, when the program links the library
// dos_program_name; otherwise argv[0] is empty and the path is never looked for.
extern "C" [[gnu::weak]] char* dos_program_name();

extern "C" void (*__init_array_start[])();
extern "C" void (*__init_array_end[])();

extern "C" {

int dos_argc;
char** dos_argv;

START_UP_CODE void dos_start() {
    for (void (**constructor)() = __init_array_start; constructor != __init_array_end; ++constructor)
        (*constructor)();

    arguments[0] = dos_program_name != nullptr ? dos_program_name() : empty_entry;
    int count = 1;

    int length = dos_psp[psp_tail_length_at];
    if (length > 127) length = 127;
    char* out = words;
    bool in_word = false;
    for (int i = 0; i < length; ++i) {
        char c = char(dos_psp[psp_tail_at + i]);
        if (c == '\r') break;
        if (c == ' ' || c == '\t') {
            if (in_word) *out++ = 0;
            in_word = false;
            continue;
        }
        if (!in_word) {
            // Words past the thirtieth are dropped.
            if (count > arguments_max) break;
            arguments[count++] = out;
            in_word = true;
        }
        *out++ = c;
    }
    *out = 0;
    for (int i = count; i <= arguments_max + 1; ++i) arguments[i] = empty_entry;
    dos_argc = count;
    dos_argv = arguments;
}
}
