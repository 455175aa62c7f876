/*
 * Appends each argument behind a blank, then frames the text once its length is known.
 */
#include "capture/dos/command_tail.hpp"

#include <string.h>

bool build_command_tail(int count, char** arguments, uint8_t (&tail)[command_tail_size]) {
    size_t length = 0;
    for (int i = 0; i < count; ++i) {
        size_t size = strlen(arguments[i]);
        // Two bytes stay for count and carriage return; false can leave tail partly written.
        if (length + 1 + size > command_tail_size - 2) return false;
        tail[1 + length++] = ' ';
        memcpy(tail + 1 + length, arguments[i], size);
        length += size;
    }
    // The count excludes the carriage return.
    tail[0] = uint8_t(length);
    tail[1 + length] = '\r';
    return true;
}
