// How rleconv hears from libpng: an error is kept and returns to the caller's jump point, so
// that it becomes one line of rleconv's own; warnings are kept too, since the last one before
// an error often says more than the error.
#pragma once

#include <png.h>
#include <stdio.h>

struct png_failure {
    char message[200];
    char warning[200];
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
