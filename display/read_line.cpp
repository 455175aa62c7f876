/*
 * Collects characters from getchar until a limit, a newline or the end of input.
 */
#include "display/read_line.hpp"

#include <stdio.h>

char* read_line(char* buffer, int16_t size) {
    if (size < 1) return nullptr;
    int16_t count = 0;
    bool ended = false;
    // One place stays free for the NUL: size 1 reads nothing.
    while (count < size - 1) {
        int character = getchar();
        if (character == EOF) {
            ended = true;
            break;
        }
        buffer[count++] = char(character);
        if (character == '\n') break;
    }
    buffer[count] = '\0';
    return (ended && count == 0) ? nullptr : buffer;
}
