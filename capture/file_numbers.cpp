/*
 * Builds the name of a numbered file in the caller's own buffer and reads the number back out of
 * directory entries. make_numbered_name opens a gap for the digits and returns its address, which
 * set_file_number then overwrites for each number and file_number_of uses to tell number from
 * name.
 */
#include "capture/file_numbers.hpp"

#include <string.h>

#include "runtime/lifetime.hpp"

namespace {

char folded(char c, bool fold_case) { return fold_case && c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

}  // namespace

char* last_part_of(char* name, const char* separators) {
    char* part = name;
    for (char* at = name; *at != 0; ++at)
        for (const char* separator = separators; *separator != 0; ++separator)
            if (*at == *separator) part = at + 1;
    return part;
}

char* make_numbered_name(char* name, size_t size, const char* separators, int longest_base) {
    char* part = last_part_of(name, separators);
    if (*part == 0) return nullptr;
    size_t length = strlen(name);
    char* extension = name + length;
    // Starting one past the first character keeps a leading dot in the base name.
    for (char* at = part + 1; *at != 0; ++at)
        if (*at == '.') extension = at;
    char* digits = extension - part > longest_base ? part + longest_base : extension;
    if (digits == part) return nullptr;
    // What stays after the digits: the extension and the NUL.
    size_t rest = size_t(name + length - extension) + 1;
    // Checked before anything moves, so a name that does not fit is left unchanged.
    if (size_t(digits - name) + file_number_digits + rest > size) return nullptr;
    // The ranges can overlap, hence memmove: with PIC.RLE the five bytes from offset 3 go to
    // offset 6.
    memmove(digits + file_number_digits, extension, rest);
    set_file_number(digits, 0);
    return digits;
}

AFTER_SHELL_CODE void set_file_number(char* digits, int16_t number) {
    for (int at = file_number_digits - 1; at >= 0; --at) {
        digits[at] = char('0' + number % 10);
        number = int16_t(number / 10);
    }
}

int16_t file_number_of(const char* entry, const char* numbered_part, const char* digits, bool fold_case) {
    const size_t digits_at = size_t(digits - numbered_part);
    int16_t number = 0;
    for (size_t at = 0;; ++at) {
        char seen = entry[at];
        // The numbered name's own digits are never compared, so they may hold wildcards; an entry
        // that ends here fails on its NUL.
        if (at >= digits_at && at < digits_at + file_number_digits) {
            if (seen < '0' || seen > '9') return -1;
            number = int16_t(number * 10 + (seen - '0'));
            continue;
        }
        if (folded(seen, fold_case) != folded(numbered_part[at], fold_case)) return -1;
        if (seen == 0) return number;
    }
}
