// The picture file on DOS after the nested shell, chosen and checked by the start-up
// (start_up_output_file.cpp). The picture is written beside the file, in the same directory,
// under the file's base name with the extension $$0 (or $$1 to $$9 when that name is taken, or
// is the file's own name), made anew so that no other file is ever cut. Once it is whole, the
// old file is removed, since DOS renames nothing over a file, and the new one renamed to the
// file's name. Where the rename fails (DOS 2 with a name that it made but cannot rename to, or a
// FAT directory with no spare entry), the picture is written in the file's place from the
// temporary file, which goes.
//
// When the file cannot be begun after the shell (its folder or drive went, or its name is taken
// now), the picture goes to the folder where RLEGRAB started, or else to the root of that drive,
// under the same last part of the name, never replacing a file there (it then keeps the name it
// was written under); output_file_moved_to says where. It is lost only when
// none of these places takes it.
#include "capture/output_file.hpp"

#include <stdio.h>
#include <string.h>

#include "capture/dos/output_file_state.hpp"
#include "capture/dos/output_pending.h"
#include "capture/output_file_platform.hpp"
#include "runtime/dos/dos_call.hpp"
#include "runtime/dos/dos_files.hpp"
#include "runtime/lifetime.hpp"

// The capture state, laid over the start-up (capture/dos/CMakeLists.txt): once the picture is
// in its temporary file, nothing reads it again, and the file can be held there.
extern "C" char __start_up_buffer[];
extern "C" char __start_up_buffer_end[];

using namespace output_file_state;

char output_whole[whole_size];
char output_temporary[whole_size + 8];
volatile uint8_t output_pending;

char output_file_state::given[whole_size];
char output_file_state::started_in[whole_size];
bool output_file_state::is_device;

namespace {

constexpr int refused_attributes =
    read_only_attribute | hidden_attribute | system_attribute | volume_attribute | directory_attribute;

// False for the numbered files: whole, which then holds the numbered name, is never replaced.
bool may_replace = true;
// Where the picture went instead of the named file, or null.
const char* moved_to;

}  // namespace

AFTER_SHELL_CODE char* output_file_state::last_part(char* name) {
    char* part = name;
    for (char* at = name; *at != 0; ++at)
        if (*at == '\\' || *at == '/' || *at == ':') part = at + 1;
    return part;
}

namespace {

AFTER_SHELL_CODE bool same_name(const char* a, const char* b) {
    for (; *a != 0 || *b != 0; ++a, ++b)
        if ((*a | 0x20) != (*b | 0x20)) return false;
    return true;
}

AFTER_SHELL_CODE void name_temporary_file(const char* target, char digit) {
    memcpy(temporary, target, sizeof whole);
    char* end = last_part(temporary);
    for (int i = 0; i < 8 && *end != 0 && *end != '.'; ++i) ++end;
    memcpy(end, ".$$", 3);
    end[3] = digit;
    end[4] = 0;
}

// A new temporary file beside target, whole's place unless an end of the program comes first;
// an end from then on removes it. When the ten names NAME.$$0 to NAME.$$9 are all taken (by
// temporary files that a machine's reset left, or by files of the user's, which are never
// touched), DOS 3 and later make up a name of their own in the directory (function 5Ah).
AFTER_SHELL_CODE FILE* new_temporary_file(const char* target) {
    for (char digit = '0'; digit <= '9'; ++digit) {
        name_temporary_file(target, digit);
        // The temporary file must never be the file itself: its removal at the end would take
        // the picture with it.
        if (same_name(temporary, target)) continue;
        FILE* stream = fopen(temporary, "wbx");
        if (stream != nullptr) {
            output_pending = OUTPUT_DISCARD;
            return stream;
        }
    }
    if (dos_major_version < 3) return nullptr;
    memcpy(temporary, target, sizeof whole);
    *last_part(temporary) = 0;
    dos_registers made = dos_call(dos::create_unique_file, 0, 0, dos_offset(temporary));
    if (made.failed) return nullptr;
    output_pending = OUTPUT_DISCARD;
    dos_call(dos::close_file, made.ax);
    return fopen(temporary, "wb");
}

}  // namespace

AFTER_SHELL_CODE FILE* output_file_state::begin_writing(const char* target, bool keep) {
    const char* part = last_part(const_cast<char*>(target));
    if (*part == 0 || *part == '.') return nullptr;
    for (const char* at = target; *at != 0; ++at)
        if (*at == '*' || *at == '?') return nullptr;
    is_device = dos_is_device(target);
    if (is_device) return fopen(target, "wb");
    int attributes = keep ? -1 : dos_attributes(target);
    if (attributes != -1 && (!may_replace || (attributes & refused_attributes) != 0)) return nullptr;
    return new_temporary_file(target);
}

namespace {

// Makes the file name anew with the first size bytes of the capture buffer; false when that
// fails, and then there is no such file.
AFTER_SHELL_CODE bool write_from_buffer(const char* name, uint16_t size) {
    dos_registers made = dos_call(dos::create_file, 0, 0, dos_offset(name));
    if (made.failed) return false;
    dos_registers written = dos_call(dos::write_file, made.ax, size, dos_offset(__start_up_buffer));
    bool whole = !written.failed && written.ax == size;
    if (dos_call(dos::close_file, made.ax).failed || !whole) {
        remove(name);
        return false;
    }
    return true;
}

// Writes the picture in the file's place from the temporary file where the rename failed. The
// temporary file goes first, as its directory entry may be the one that the file needs. False
// when the picture is then still (or again) under the temporary name only.
AFTER_SHELL_CODE bool write_in_place() {
    dos_registers source = dos_call(dos::open_for_reading, 0, 0, dos_offset(temporary));
    if (source.failed) return false;
    // The whole capture state is free now, and larger than any picture file.
    uint16_t room = uint16_t(__start_up_buffer_end - __start_up_buffer);
    dos_registers read = dos_call(dos::read_file, source.ax, room, dos_offset(__start_up_buffer));
    dos_call(dos::close_file, source.ax);
    if (read.failed || read.ax == room || remove(temporary) != 0) return false;
    if (write_from_buffer(whole, read.ax)) return true;
    write_from_buffer(temporary, read.ax);
    return false;
}

}  // namespace

AFTER_SHELL_CODE FILE* begin_output_file() {
    FILE* stream = begin_writing(whole, false);
    if (stream != nullptr || !may_replace || started_in[0] == 0) return stream;
    // The named place cannot take the picture (its folder or drive is gone, or a folder or a
    // file that may not be replaced took the name): the same last part in the folder where
    // RLEGRAB started, then in the root of its drive, then beside the named place, never
    // replacing what is there.
    char* part = last_part(started_in);
    for (int place = 0; place < 3; ++place) {
        if (place == 1) memmove(started_in + 3, part, strlen(part) + 1);  // "C:\" and the part
        const char* target = place == 2 ? whole : started_in;
        stream = begin_writing(target, true);
        if (stream != nullptr) {
            if (target != whole) memcpy(whole, target, sizeof whole);
            moved_to = whole;
            return stream;
        }
    }
    return nullptr;
}

AFTER_SHELL_CODE bool finish_output_file(FILE* stream) {
    bool written = fclose(stream) == 0;
    if (is_device) return written;
    if (written) {
        // DOS renames nothing over a file: a numbered file that came while the picture was
        // written stays, and so does what is in the place that took the picture instead of the
        // named one, which is no file the user named; the picture then keeps its own name.
        bool elsewhere = moved_to != nullptr;
        bool replacing = may_replace && !elsewhere;
        // The old file goes only where the picture takes its name: an end of the program
        // between the two finishes what they began (output_pending.h).
        output_pending = replacing ? OUTPUT_REPLACE : OUTPUT_RENAME;
        if (replacing) remove(whole);
        bool renamed = rename(temporary, whole) == 0;
        output_pending = OUTPUT_SETTLED;
        if (renamed) return true;
        if (!may_replace) {
            remove(temporary);
            return false;
        }
        if (!elsewhere && write_in_place()) return true;
        // No place takes the picture under its name: it stays under the temporary one, if the
        // disk takes it at all.
        if (dos_attributes(temporary) == -1) return false;
        moved_to = temporary;
        return true;
    }
    remove(temporary);
    output_pending = OUTPUT_SETTLED;
    return false;
}

AFTER_SHELL_CODE const char* output_file_moved_to() { return moved_to; }

AFTER_SHELL_CODE const char* output_file_name() { return given; }

AFTER_SHELL_CODE bool output_file_exists() { return !is_device && dos_attributes(whole) != -1; }

// whole holds the numbered name already.
AFTER_SHELL_CODE void write_numbered_name(const char*) { may_replace = false; }
