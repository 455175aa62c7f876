// String and memory operations of the DOS run time; the compiler may call the memory ones
// by itself.
#pragma once

#include <stddef.h>

extern "C" {

int strcmp(const char* left, const char* right);
size_t strlen(const char* text);
void* memset(void* destination, int value, size_t size);
void* memcpy(void* destination, const void* source, size_t size);
void* memmove(void* destination, const void* source, size_t size);
int memcmp(const void* left, const void* right, size_t size);
}
