// The DOS file functions that the C library has no name for.
#pragma once

#include <stdint.h>

// The attribute bits of a directory entry.
constexpr uint16_t read_only_attribute = 0x01;
constexpr uint16_t hidden_attribute = 0x02;
constexpr uint16_t system_attribute = 0x04;
constexpr uint16_t volume_attribute = 0x08;
constexpr uint16_t directory_attribute = 0x10;

// The name made whole, as DOS would take it now: the drive, the directories from the root and
// the name, in whole, which holds 128 bytes. DOS 3 and later make it themselves (function 60h:
// capitals, "." and ".." resolved); on DOS 2 the current drive and its current directory are put
// in front of a name that does not give them. False when the drive does not exist or the name
// is too long.
bool dos_whole_name(const char* name, char* whole);

// The attributes of the file or directory (function 43h), or -1 when there is none of that name;
// a device has none.
int dos_attributes(const char* name);

// Whether the name opens a character device (IOCTL 4400h).
bool dos_is_device(const char* name);
