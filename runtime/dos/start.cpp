// The C++ half of the start-up: constructors of static objects, then the command tail split
// into the argument list that main receives. start.S has done the rest.
//
// The argument list is data of the start-up (start_up.hpp): a program that lays a buffer over
// the start-up has no arguments once it writes the buffer.
#include <stdint.h>

#include "runtime/dos/dos_memory.hpp"
#include "runtime/dos/start_up.hpp"

namespace {

constexpr int arguments_max = 30;
// The program name, up to 30 arguments, and the empty entry after the last one.
START_UP_DATA char* arguments[1 + arguments_max + 1];
// The command tail holds at most 127 characters; the copy ends every word with a NUL.
START_UP_DATA char words[128 + 1];
// The path that DOS 3 and later put behind the environment; DOS 2 gives none.
START_UP_DATA char program_name[128];
START_UP_DATA char empty_entry[1];

void find_program_name() {
    // After the empty entry that ends the environment, a word count, then the path.
    int32_t end = environment_end();
    if (end < 0 || dos_major_version < 3) return;
    uint16_t environment = environment_segment();
    uint16_t at = uint16_t(end + 3);
    for (unsigned i = 0; i + 1 < sizeof program_name; ++i, ++at) {
        program_name[i] = char(far_byte(environment, at));
        if (program_name[i] == 0) return;
    }
}

}  // namespace

extern "C" void (*__init_array_start[])();
extern "C" void (*__init_array_end[])();

extern "C" {

int dos_argc;
char** dos_argv;

START_UP_CODE void dos_start() {
    for (void (**constructor)() = __init_array_start; constructor != __init_array_end; ++constructor)
        (*constructor)();

    find_program_name();
    arguments[0] = program_name;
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
