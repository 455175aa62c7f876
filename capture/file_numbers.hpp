// The numbered files that rlegrab -n writes, one for each capture: the named file's base name,
// then a number of three digits from 001, then the named file's extension, in the named file's
// directory. PIC.RLE gives PIC001.RLE, PIC002.RLE and so on. Where names are short (DOS: eight
// characters and an extension) the base name is cut first, so that it and the digits fit:
// PICTURES.RLE gives PICTU001.RLE.
#pragma once

#include <stddef.h>
#include <stdint.h>

constexpr int16_t first_file_number = 1;
constexpr int16_t last_file_number = 999;
constexpr int file_number_digits = 3;

// The longest base name of a numbered file: as long as the named file's where names are long.
constexpr int no_base_limit = 0x7FFF;

// The last part of a path: what follows the last of the separators in it.
char* last_part_of(char* name, const char* separators);

// Turns name, which has room for size bytes, in place into the numbered name with the number
// 000: the digits go between its base name, cut to longest_base characters, and its extension.
// The extension begins at the last "." of the last part, unless that is its first character; a
// last part without one has none. Returns where the digits are; null when the base name is empty
// or the numbered name needs more room than there is.
char* make_numbered_name(char* name, size_t size, const char* separators, int longest_base);

// Writes the number's three digits where the digits of a numbered name are.
void set_file_number(char* digits, int16_t number);

// The number of the directory entry named entry when it is a numbered file of that numbered
// name, of which numbered_part is the last part and digits its digits: the same characters
// (capitals and small letters alike when fold_case is set), with three decimal digits in the
// place of the number; -1 when it is not one.
int16_t file_number_of(const char* entry, const char* numbered_part, const char* digits, bool fold_case);
