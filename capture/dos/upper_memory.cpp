#include "capture/dos/upper_memory.hpp"

#include "runtime/dos/dos_call.hpp"
#include "runtime/dos/dos_memory.hpp"
#include "runtime/start_up.hpp"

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

// The most paragraphs that the program's segment holds, its offsets below 0FFF0h, where the
// stack pointer never wraps (com.ld).
constexpr uint16_t whole_segment = 0xFFF;

// A block in upper memory of at least paragraphs, or 0: with more_room as large as upper memory
// has, up to whole_segment, otherwise of exactly that many; the strategy and the link as found.
// Its size in paragraphs goes to size.
START_UP_CODE uint16_t allocate_upper_block(uint16_t paragraphs, bool more_room, uint16_t& size) {
    dos_registers strategy = dos_call(dos::allocation_strategy);
    dos_registers link = dos_call(dos::upper_memory_link);
    if (strategy.failed || link.failed) return 0;
    dos_call(dos::set_upper_memory_link, 1);
    dos_call(dos::set_allocation_strategy, upper_only_best_fit);
    // Asked for more than there is, DOS says how much its largest block holds.
    if (more_room) {
        dos_registers largest = dos_call(dos::allocate_memory, 0xFFFF);
        uint16_t most = largest.failed ? largest.bx : whole_segment;
        if (!largest.failed) free_memory(largest.ax);
        if (most > whole_segment) most = whole_segment;
        if (most > paragraphs) paragraphs = most;
    }
    size = paragraphs;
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

START_UP_CODE uint16_t move_into_upper_memory(bool more_room) {
    prefix_segment = program_segment();
    if (dos_major_version < 5) return 0;
    uint16_t size = 0;
    uint16_t block = allocate_upper_block(uint16_t(uintptr_t(__paragraphs_kept)), more_room, size);
    if (block == 0) return 0;
    move_program(block);
    upper_block = block;
    // The prefix stays where DOS keeps it; the rest of the block is free for the shell.
    resize_block(prefix_segment, 256 / 16);
    return uint16_t(size * 16);
}
