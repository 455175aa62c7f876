/*
 * Implements the C string and memory functions a byte at a time, each on its own without calling
 * another. The memory functions accept a size of 0 and then touch no byte.
 */
#include <stdint.h>
#include <string.h>

extern "C" {

// Bytes compare as unsigned, so 0x80 ranks above 'a'. A string ranks above its own prefix: "ab"
// against "a" gives 0x62 - 0.
int strcmp(const char* left, const char* right) {
    const unsigned char* a = reinterpret_cast<const unsigned char*>(left);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(right);
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return int(*a) - int(*b);
}

size_t strlen(const char* text) {
    const char* end = text;
    while (*end != 0) ++end;
    return size_t(end - text);
}

void* memset(void* destination, int value, size_t size) {
    unsigned char* d = static_cast<unsigned char*>(destination);
    while (size-- != 0) *d++ = uint8_t(value);
    return destination;
}

void* memcpy(void* destination, const void* source, size_t size) {
    unsigned char* d = static_cast<unsigned char*>(destination);
    const unsigned char* s = static_cast<const unsigned char*>(source);
    while (size-- != 0) *d++ = *s++;
    return destination;
}

// Copies upwards when the destination lies below the source, and otherwise downwards from the last
// byte, so that overlapping source bytes are read before they are overwritten.
void* memmove(void* destination, const void* source, size_t size) {
    unsigned char* d = static_cast<unsigned char*>(destination);
    const unsigned char* s = static_cast<const unsigned char*>(source);
    if (d < s) {
        while (size-- != 0) *d++ = *s++;
    } else {
        while (size-- != 0) d[size] = s[size];
    }
    return destination;
}

int memcmp(const void* left, const void* right, size_t size) {
    const unsigned char* a = static_cast<const unsigned char*>(left);
    const unsigned char* b = static_cast<const unsigned char*>(right);
    for (; size != 0; --size, ++a, ++b)
        if (*a != *b) return int(*a) - int(*b);
    return 0;
}
}
