// How rleconv hears from libpng: an error is kept and returns to the caller's jump point, so
// that it becomes one line of rleconv's own; warnings are kept too, since the last one before
// an error often says more than the error. libpng allocates through the same record, so that a
// refusal of memory is told apart from a fault in the file.
#pragma once

#include <png.h>
#include <stdio.h>
#include <stdlib.h>

struct png_failure {
    char message[200];
    char warning[200];
    bool out_of_memory;
};

[[noreturn]] inline void on_png_error(png_structp png, png_const_charp message) {
    auto* failure = static_cast<png_failure*>(png_get_error_ptr(png));
    snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

inline void on_png_warning(png_structp png, png_const_charp message) {
    auto* failure = static_cast<png_failure*>(png_get_error_ptr(png));
    snprintf(failure->warning, sizeof failure->warning, "%s", message);
}

inline png_voidp on_png_malloc(png_structp png, png_alloc_size_t size) {
    void* block = malloc(size);
    if (!block) static_cast<png_failure*>(png_get_mem_ptr(png))->out_of_memory = true;
    return block;
}

inline void on_png_free(png_structp, png_voidp block) { free(block); }
