// The picture file on DOS. Its name is made whole (drive and directory) before the nested shell
// starts: DOS keeps one current drive and directory for the whole machine, so a cd in the shell
// would otherwise move the file. The picture is written beside the file, in the same directory,
// under the file's base name with the extension $$0 (or $$1 to $$9 when that name is taken),
// made anew so that no other file is ever cut. Once it is whole, the old file is removed, since
// DOS renames nothing over a file, and the new one renamed to the file's name.
//
// What the check before the shell asks is exactly what the write at the end needs: a name that
// is no pattern, an existing file that DOS lets go (no directory, no read-only, hidden or system
// attribute; the attribute is read, as DOSBox's own FAT code ignores it), and a new file made in
// its directory (which fails on a read-only drive, where DOSBox silently turns an open for
// writing into a read-only one).
#include "capture/output_file.hpp"

#include <stdio.h>
#include <string.h>

#include "capture/file_numbers.hpp"
#include "runtime/dos/dos_files.hpp"
#include "runtime/dos/dos_find.hpp"
#include "runtime/dos/start_up.hpp"

namespace {

constexpr int refused_attributes =
    read_only_attribute | hidden_attribute | system_attribute | volume_attribute | directory_attribute;

char whole[128];
bool is_device;
// False for the numbered files: whole, which then holds the numbered name, is never replaced.
bool may_replace = true;
// The name that the picture is written under before it takes the file's place: the file's base
// name with the extension $$0 to $$9, the first that begin_output_file could make.
char temporary[sizeof whole + 4];

char* last_part(char* name) {
    char* part = name;
    for (char* at = name; *at != 0; ++at)
        if (*at == '\\' || *at == '/' || *at == ':') part = at + 1;
    return part;
}

void name_temporary_file(char digit) {
    memcpy(temporary, whole, sizeof whole);
    char* end = last_part(temporary);
    for (int i = 0; i < 8 && *end != 0 && *end != '.'; ++i) ++end;
    memcpy(end, ".$$", 3);
    end[3] = digit;
    end[4] = 0;
}

}  // namespace

// Part of the start-up (runtime/dos/start_up.hpp): it runs before the nested shell.
START_UP_CODE bool choose_output_file(const char* name) {
    if (!dos_whole_name(name, whole)) return false;
    FILE* stream = begin_output_file();
    if (stream == nullptr) return false;
    fclose(stream);
    if (!is_device) remove(temporary);
    return true;
}

FILE* begin_output_file() {
    char* part = last_part(whole);
    if (*part == 0 || *part == '.') return nullptr;
    for (char* at = whole; *at != 0; ++at)
        if (*at == '*' || *at == '?') return nullptr;
    is_device = dos_is_device(whole);
    if (is_device) return fopen(whole, "wb");
    int attributes = dos_attributes(whole);
    if (attributes != -1 && (!may_replace || (attributes & refused_attributes) != 0)) return nullptr;
    for (char digit = '0'; digit <= '9'; ++digit) {
        name_temporary_file(digit);
        FILE* stream = fopen(temporary, "wbx");
        if (stream != nullptr) return stream;
    }
    return nullptr;
}

bool finish_output_file(FILE* stream) {
    bool written = fclose(stream) == 0;
    if (is_device) return written;
    if (written) {
        // DOS renames nothing over a file: a numbered file that came while the picture was
        // written stays.
        if (may_replace) remove(whole);
        if (rename(temporary, whole) == 0) return true;
        // Should the old file be gone, the new picture stays under its own name.
        if (may_replace && dos_attributes(whole) == -1) return false;
    }
    remove(temporary);
    return false;
}

namespace {

constexpr char separators[] = "\\/:";
// Where the digits of the numbered name in whole are.
char* number_digits;
START_UP_DATA dos_found_entry found;

// The highest number of the numbered files of the name in whole, 0 when there is none. The
// search takes hidden and system files and directories too, since none of their names may be
// taken either; whole holds the pattern while it runs.
START_UP_CODE int16_t highest_numbered_file() {
    memset(number_digits, '?', file_number_digits);
    const char* part = last_part_of(whole, separators);
    int16_t highest = 0;
    for (bool more = dos_find_first(whole, hidden_attribute | system_attribute | directory_attribute, found);
         more; more = dos_find_next(found)) {
        int16_t number = file_number_of(found.name, part, number_digits, true);
        if (number > highest) highest = number;
    }
    return highest;
}

}  // namespace

START_UP_CODE int16_t choose_numbered_files(const char* name) {
    if (!dos_whole_name(name, whole)) return 0;
    // Eight characters hold the base name and the digits.
    number_digits = make_numbered_name(whole, sizeof whole, separators, 8 - file_number_digits);
    if (number_digits == nullptr) return 0;
    int16_t first = int16_t(highest_numbered_file() + 1);
    if (first > last_file_number) return first;
    use_numbered_file(first);
    FILE* stream = begin_output_file();
    if (stream == nullptr || is_device) {
        if (stream != nullptr) fclose(stream);
        return 0;
    }
    fclose(stream);
    remove(temporary);
    return first;
}

void use_numbered_file(int16_t number) {
    may_replace = false;
    set_file_number(number_digits, number);
}

const char* numbered_file_name() { return whole; }
