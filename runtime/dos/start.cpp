// The C++ half of the start-up: constructors of static objects, then the command tail split
// into the argument list that main receives. start.S has done the rest.
#include <stdint.h>

#include "runtime/dos/dos_call.hpp"

// The program segment prefix: the first 256 bytes of the program's segment (com.ld).
extern "C" const volatile uint8_t dos_psp[256];

namespace {

constexpr uint16_t tail_length_at = 0x80;
constexpr uint16_t tail_at = 0x81;
constexpr uint16_t environment_at = 0x2C;

constexpr int arguments_max = 30;
// The program name, up to 30 arguments, and the empty entry after the last one.
char* arguments[1 + arguments_max + 1];
// The command tail holds at most 127 characters; the copy ends every word with a NUL.
char words[128 + 1];
// The path that DOS 3 and later put behind the environment; DOS 2 gives none.
char program_name[128];
char empty_entry[1];


void find_program_name() {
    uint16_t environment = uint16_t(dos_psp[environment_at] | dos_psp[environment_at + 1] << 8);
    if (environment == 0) return;
    uint8_t major = uint8_t(dos_call(0x3000).ax);
    if (major < 3) return;
    // The environment: NUL-terminated entries, an empty one, a word count, then the path.
    // An environment holds at most 32 KB.
    uint16_t at = 0;
    while (at < 0x8000 && (far_byte(environment, at) != 0 || far_byte(environment, uint16_t(at + 1)) != 0))
        ++at;
    if (at >= 0x8000) return;
    at = uint16_t(at + 4);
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

void dos_start() {
    for (void (**constructor)() = __init_array_start; constructor != __init_array_end; ++constructor)
        (*constructor)();

    find_program_name();
    arguments[0] = program_name;
    int count = 1;

    int length = dos_psp[tail_length_at];
    if (length > 127) length = 127;
    char* out = words;
    bool in_word = false;
    for (int i = 0; i < length; ++i) {
        char c = char(dos_psp[tail_at + i]);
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
