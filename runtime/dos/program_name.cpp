// argv[0] as the program's path, for a program that links the library dos_program_name
// (start.cpp asks for it only then): DOS 3 and later put the path behind the environment, after
// the empty entry that ends it and a word count; DOS 2 gives none, and argv[0] is empty.
#include <stdint.h>

#include "runtime/dos/dos_memory.hpp"
#include "runtime/lifetime.hpp"

namespace {

START_UP_DATA char program_name[128];

}  // namespace

extern "C" START_UP_CODE char* dos_program_name() {
    int32_t end = environment_end();
    if (end < 0 || dos_major_version < 3) return program_name;
    uint16_t environment = environment_segment();
    uint16_t at = uint16_t(end + 3);
    for (unsigned i = 0; i + 1 < sizeof program_name; ++i, ++at) {
        program_name[i] = char(far_byte(environment, at));
        if (program_name[i] == 0) break;
    }
    return program_name;
}
