/*
 * Each function puts its question to DOS through dos_call and turns the failed flag into its own
 * result; only on DOS 2 is a whole name pieced together here.
 */
#include "runtime/dos/dos_files.hpp"

#include <string.h>

#include "runtime/dos/dos_call.hpp"

constexpr size_t whole_name_size = 128;

bool dos_whole_name(const char* name, char* whole) {
    if (dos_major_version >= 3)
        return !dos_call(dos::whole_name, 0, 0, 0, dos_offset(name), dos_offset(whole)).failed;
    // Drive 1 is A:.
    uint8_t drive;
    if (name[0] != 0 && name[1] == ':') {
        // Bit 20h folds the case: "C:" and "c:" both give 3, written back below as 'C'.
        drive = uint8_t((name[0] | 0x20) - 'a' + 1);
        name += 2;
    } else {
        drive = uint8_t(dos_call(dos::current_drive).ax + 1);
    }
    char* at = whole;
    *at++ = char('A' + drive - 1);
    *at++ = ':';
    if (*name != '\\' && *name != '/') {
        *at++ = '\\';
        // Function 47h writes at most 64 bytes: the directory without the drive and the first
        // backslash, empty at the root.
        if (dos_call(dos::current_directory, 0, 0, drive, dos_offset(at), 0).failed) return false;
        at += strlen(at);
        // At the root DOS adds nothing, so at[-1] is the backslash put there above and needs no
        // second.
        if (at[-1] != '\\') *at++ = '\\';
    }
    size_t length = strlen(name);
    // Equality fails too, as the NUL needs the last byte: 127 characters at most.
    if (size_t(at - whole) + length >= whole_name_size) return false;
    memcpy(at, name, length + 1);
    return true;
}

int dos_attributes(const char* name) {
    dos_registers r = dos_call(dos::file_attributes, 0, 0, dos_offset(name));
    return r.failed ? -1 : r.cx;
}

bool dos_is_device(const char* name) {
    dos_registers opened = dos_call(dos::open_for_reading, 0, 0, dos_offset(name));
    if (opened.failed) return false;
    dos_registers information = dos_call(dos::device_information, opened.ax);
    // Closed before the answer is looked at, so a failed query keeps no handle open.
    dos_call(dos::close_file, opened.ax);
    return !information.failed && (information.dx & 0x80) != 0;
}
