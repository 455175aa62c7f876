#include "capture/dos/upper_memory.hpp"

#include "capture/dos/vectors.hpp"
#include "runtime/dos/dos_call.hpp"
#include "runtime/dos/dos_memory.hpp"
#include "runtime/lifetime.hpp"

// com.ld: the paragraphs that the program keeps, all of its memory from the prefix on, and its
// end: an upper memory block may hold more beyond it.
extern "C" char __paragraphs_kept[];
extern "C" char __stack_top[];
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

// What DOS's chain of memory blocks says of the upper memory blocks: 1 when the chain from its
// first block runs on into upper memory, as where they are linked, 0 when it ends below 640 KB
// and the chain of the upper memory blocks (from DOS 5's list of lists) is whole on its own, -1
// when either is broken. DOSBox's PCjr names a first upper memory block where there is none, a
// header that is no header: linking the blocks there, and unlinking them again, breaks the chain
// for good.
START_UP_CODE int16_t chain_state() {
    uint16_t lists, at;
    uint16_t header = first_arena_header(lists, at);
    int16_t state = -1;
    for (uint16_t blocks = 0; blocks < 0x1000; ++blocks) {
        if (header >= upper_memory_start && state < 0) state = 1;
        uint8_t kind = far_byte(header, 0);
        if (kind == arena_last) {
            if (state >= 0) return state;
            // The end of conventional memory: the upper memory blocks are a chain of their own.
            state = 0;
            header = far_word(lists, uint16_t(at + first_upper_block_at));
            if (header == 0xFFFF) return 0;
            continue;
        }
        if (kind != arena_next) return -1;
        uint32_t next = uint32_t(header) + 1 + far_word(header, arena_size_at);
        if (next > 0xFFFF) return -1;
        header = uint16_t(next);
    }
    return -1;
}

// A block in upper memory of at least paragraphs, or 0: with more_room as large as upper memory
// has, up to whole_segment, otherwise of exactly that many; the strategy and the link as found.
// Its size in paragraphs goes to size.
START_UP_CODE uint16_t allocate_upper_block(uint16_t paragraphs, bool more_room, uint16_t& size) {
    dos_registers strategy = dos_call(dos::allocation_strategy);
    dos_registers link = dos_call(dos::upper_memory_link);
    // Where the chain is not as DOS says, the program stays below 640 KB.
    if (strategy.failed || link.failed || chain_state() != (uint8_t(link.ax) != 0 ? 1 : 0)) return 0;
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

START_UP_CODE void move_into_upper_memory(capture_room* more_room) {
    prefix_segment = program_segment();
    if (more_room != nullptr) *more_room = {};
    if (dos_major_version < 5) return;
    uint16_t size = 0;
    uint16_t block = allocate_upper_block(uint16_t(uintptr_t(__paragraphs_kept)), more_room != nullptr, size);
    if (block == 0) return;
    move_program(block);
    upper_block = block;
    // Every end of the program goes through this copy from now on, before the block where DOS
    // loaded the program is cut down.
    lead_ends_through_door();
    // The prefix stays where DOS keeps it; the rest of the block is free for the shell.
    resize_block(prefix_segment, 256 / 16);
    // The block beyond the program, when it is larger.
    char* program_end = __stack_top;
    char* block_end = reinterpret_cast<char*>(uintptr_t(uint16_t(size * 16)));
    if (more_room != nullptr && block_end > program_end) *more_room = {program_end, block_end};
}
