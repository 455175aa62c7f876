/*
 * Both search calls point DOS at the caller's entry, whose state bytes dos_find_next needs
 * unchanged from the call before.
 */
#include "runtime/dos/dos_find.hpp"

#include "runtime/dos/dos_call.hpp"

bool dos_find_first(const char* pattern, uint16_t attributes, dos_found_entry& found) {
    dos_call(dos::set_transfer_area, 0, 0, dos_offset(&found));
    return !dos_call(dos::find_first, 0, attributes, dos_offset(pattern)).failed;
}

bool dos_find_next(dos_found_entry& found) {
    dos_call(dos::set_transfer_area, 0, 0, dos_offset(&found));
    return !dos_call(dos::find_next).failed;
}

// To be asked before dos_find_first, which puts found in its place.
uint16_t dos_transfer_area() { return dos_call(dos::transfer_area).bx; }

void dos_give_transfer_area_back(uint16_t offset) { dos_call(dos::set_transfer_area, 0, 0, offset); }
