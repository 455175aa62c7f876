// The host has no upper memory: the program stays where it is, and the captures share the
// capture buffer alone, as on DOS below 640 KB.
#include "capture/upper_memory.hpp"

void move_into_upper_memory(capture_room* more_room) {
    if (more_room != nullptr) *more_room = {};
}
