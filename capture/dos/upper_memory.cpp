#include "capture/dos/upper_memory.hpp"

#include "runtime/dos/dos_call.hpp"
#include "runtime/dos/dos_memory.hpp"
#include "runtime/dos/start_up.hpp"

// com.ld: the paragraphs that the program keeps, all of its memory from the prefix on.
extern "C" char __paragraphs_kept[];
// upper_memory.S
extern "C" void move_program(uint16_t segment);

uint16_t prefix_segment;
uint16_t upper_block;

namespace {

// The strategy that takes upper memory only, the smallest block that fits.
constexpr uint16_t upper_only_best_fit = 0x41;

// Function 4Ah for a block other than the program's own: ES the block, BX its paragraphs.
START_UP_CODE void resize_block(uint16_t segment, uint16_t paragraphs) {
    dos_call_with_segment(dos::resize_memory, paragraphs, 0, 0, segment);
}

// A block of that many paragraphs in upper memory, or 0; the strategy and the link as found.
START_UP_CODE uint16_t allocate_upper_block(uint16_t paragraphs) {
    dos_registers strategy = dos_call(dos::allocation_strategy);
    dos_registers link = dos_call(dos::upper_memory_link);
    if (strategy.failed || link.failed) return 0;
    dos_call(dos::set_upper_memory_link, 1);
    dos_call(dos::set_allocation_strategy, upper_only_best_fit);
    dos_registers block = dos_call(dos::allocate_memory, paragraphs);
    dos_call(dos::set_allocation_strategy, strategy.ax);
    dos_call(dos::set_upper_memory_link, uint8_t(link.ax));
    if (block.failed) return 0;
    // A DOS that took the strategy for another would hand out conventional memory.
    if (block.ax < upper_memory_start) {
        free_memory(block.ax);
        return 0;
    }
    return block.ax;
}

}  // namespace

START_UP_CODE bool move_into_upper_memory() {
    prefix_segment = program_segment();
    if (dos_major_version < 5) return false;
    uint16_t paragraphs = uint16_t(uintptr_t(__paragraphs_kept));
    uint16_t block = allocate_upper_block(paragraphs);
    if (block == 0) return false;
    move_program(block);
    upper_block = block;
    // The prefix stays where DOS keeps it; the rest of the block is free for the shell.
    resize_block(prefix_segment, 256 / 16);
    return true;
}
