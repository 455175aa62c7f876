// The numbered files of rlegrab -n (capture/output_file.hpp): their names, the numbers that go on
// past the highest there, and the check of the first before the shell, once, over each
// platform's names, search and check (capture/output_file_platform.hpp).
#include "capture/file_numbers.hpp"
#include "capture/output_file.hpp"
#include "capture/output_file_platform.hpp"
#include "runtime/lifetime.hpp"

namespace {

// The numbered name, in the platform's room, and where its digits are.
char* numbered;
char* digits;
int16_t highest;
const char* numbered_part;

START_UP_CODE void see_entry(const char* entry) {
    int16_t number = file_number_of(entry, numbered_part, digits, platform_naming.fold_case);
    if (number > highest) highest = number;
}

}  // namespace

START_UP_CODE int16_t choose_numbered_files(const char* name) {
    size_t size = 0;
    char* room = numbered_name_room(name, size);
    if (room == nullptr) return 0;
    digits = make_numbered_name(room, size, platform_naming.separators, platform_naming.longest_base);
    if (digits == nullptr) return 0;
    numbered = room;
    numbered_part = last_part_of(numbered, platform_naming.separators);
    highest = 0;
    see_entries_beside(numbered, digits, see_entry);
    int16_t first = int16_t(highest + 1);
    if (first > last_file_number) return first;
    use_numbered_file(first);
    return output_file_can_begin() ? first : 0;
}

AFTER_SHELL_CODE void use_numbered_file(int16_t number) {
    set_file_number(digits, number);
    write_numbered_name(numbered);
}

AFTER_SHELL_CODE const char* numbered_file_name() { return numbered; }
