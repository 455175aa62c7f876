// Searching a directory for the entries whose names match a pattern (functions 4Eh and 4Fh).
#pragma once

#include <stdint.h>

// What DOS writes to the disk transfer area for each entry that a search finds. The first bytes
// are DOS's own, where it keeps how far the search has come.
struct [[gnu::packed]] dos_found_entry {
    uint8_t search_state[21];
    uint8_t attributes;
    uint16_t time, date;
    uint32_t size;
    char name[13];  // the name and extension, with the "." between them when there is one
};
static_assert(sizeof(dos_found_entry) == 43);

// The first entry whose name matches pattern (a path whose last part may hold the wildcards ?
// and *), in found: false when there is none. Files with the read-only attribute are always
// among those searched; hidden and system files and directories only when attributes has
// their bits. found is the disk transfer area from here on, set again at every call, so that
// what a program started in between did with it does not matter.
bool dos_find_first(const char* pattern, uint16_t attributes, dos_found_entry& found);

// The next entry of the search that found holds; false when there is none.
bool dos_find_next(dos_found_entry& found);

// The disk transfer area as the search found it, to be given back once the search is done: its
// offset in the program's segment (DOS's own is the command tail at 80h).
uint16_t dos_transfer_area();
void dos_give_transfer_area_back(uint16_t offset);
