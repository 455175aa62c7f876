// The picture file on DOS as the start-up chooses it (after_shell_output_file.cpp writes it).
// Its name is made whole (drive and directory) before the nested shell starts: DOS keeps one
// current drive and directory for the whole machine, so a cd in the shell would otherwise move
// the file.
//
// What the check before the shell asks is exactly what the write at the end needs, as it is the
// same code (begin_writing): a name that is no pattern, an existing file that DOS lets go (no
// directory, no read-only, hidden or system attribute; the attribute is read, as DOSBox's own FAT
// code ignores it), and a new file made in its directory (which fails on a read-only drive, where
// DOSBox silently turns an open for writing into a read-only one).
#include "capture/output_file.hpp"

#include <stdio.h>
#include <string.h>

#include "capture/dos/output_file_state.hpp"
#include "capture/dos/output_pending.h"
#include "capture/dos/vectors.hpp"
#include "capture/file_numbers.hpp"
#include "capture/output_file_platform.hpp"
#include "runtime/dos/dos_files.hpp"
#include "runtime/dos/dos_find.hpp"
#include "runtime/lifetime.hpp"

using namespace output_file_state;

namespace {

// The one caller of dos_whole_name, so that it stays with the start-up.
START_UP_CODE bool make_whole(const char* name, char* made) { return dos_whole_name(name, made); }

}  // namespace

START_UP_CODE bool choose_output_file(const char* name) {
    // From here on an end of the program, whatever makes it, takes the temporary file away.
    lead_ends_through_door();
    size_t length = strlen(name);
    if (length >= sizeof given) length = sizeof given - 1;
    memcpy(given, name, length);
    given[length] = 0;
    if (!make_whole(name, whole)) return false;
    if (!make_whole(last_part(whole), started_in)) started_in[0] = 0;
    FILE* stream = begin_writing(whole, false);
    if (stream == nullptr) return false;
    fclose(stream);
    if (!is_device) remove(temporary);
    output_pending = OUTPUT_SETTLED;
    return true;
}

// Eight characters hold the base name and the digits of a numbered file; DOS's names have one
// case.
const file_naming platform_naming = {"\\/:", 8 - file_number_digits, true};

namespace {

START_UP_DATA dos_found_entry found;

}  // namespace

START_UP_CODE char* numbered_name_room(const char* name, size_t& size) {
    lead_ends_through_door();
    size = sizeof whole;
    return make_whole(name, whole) ? whole : nullptr;
}

// The search takes hidden and system files and directories too; the numbered name holds the
// pattern while it runs. The disk transfer area that the search uses lies in the capture buffer,
// so the one before is given back.
START_UP_CODE void see_entries_beside(char* numbered, char* digits, void (*see)(const char* entry)) {
    memset(digits, '?', file_number_digits);
    uint16_t transfer_area = dos_transfer_area();
    for (bool more = dos_find_first(numbered, hidden_attribute | system_attribute | directory_attribute, found);
         more; more = dos_find_next(found))
        see(found.name);
    dos_give_transfer_area_back(transfer_area);
}

START_UP_CODE bool output_file_can_begin() {
    FILE* stream = begin_output_file();
    if (stream == nullptr) return false;
    fclose(stream);
    if (is_device) return false;
    remove(temporary);
    output_pending = OUTPUT_SETTLED;
    return true;
}
