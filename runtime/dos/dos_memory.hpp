// DOS's memory outside the program's one segment, as the programs and their test fixtures reach
// it: bytes and words at segment:offset, the segments, the program segment prefix, the interrupt
// vectors, the BIOS's data, the environment and the memory that DOS hands out.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "runtime/dos/dos_call.hpp"

// FS is the run time's scratch segment register: C++ code never relies on it, and the interrupt
// entries put back the interrupted program's. The offset goes in a 32-bit register with its upper
// half zero, as every address does in this code.
inline uint8_t far_byte(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile("movw %1, %%fs\n\tmovb %%fs:(%2), %0" : "=q"(value) : "r"(segment), "r"(uint32_t(offset)));
    return value;
}

inline uint16_t far_word(uint16_t segment, uint16_t offset) {
    uint16_t value;
    asm volatile("movw %1, %%fs\n\tmovw %%fs:(%2), %0" : "=r"(value) : "r"(segment), "r"(uint32_t(offset)));
    return value;
}

inline void put_far_byte(uint16_t segment, uint16_t offset, uint8_t value) {
    asm volatile("movw %0, %%fs\n\tmovb %1, %%fs:(%2)"
                 :
                 : "r"(segment), "q"(value), "r"(uint32_t(offset))
                 : "memory");
}

// The program's one segment: CS, which is DS, ES and SS too, and the segment of its prefix.
inline uint16_t program_segment() {
    uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

// The program segment prefix: the first 256 bytes of the program's segment (com.ld). A program
// writes only what DOS put there for it to read: the file control blocks and the command tail,
// which a program that starts another may fill with those it hands on (EXEC).
extern "C" volatile uint8_t dos_psp[256];
constexpr uint16_t psp_next_segment_at = 0x02;  // the segment just past the memory DOS gave
constexpr uint16_t psp_parent_at = 0x16;        // the prefix of the program that started this one
constexpr uint16_t psp_environment_at = 0x2C;   // the environment's segment, or 0
constexpr uint16_t psp_fcb_at = 0x5C;           // two file control blocks from the command line
constexpr uint16_t psp_fcb_size = 0x24;         // the room for them, up to the tail
constexpr uint16_t psp_tail_length_at = 0x80;   // the length of the command tail
constexpr uint16_t psp_tail_at = 0x81;          // the command tail, ended by a carriage return

inline uint16_t psp_word(uint16_t offset) { return uint16_t(dos_psp[offset] | dos_psp[offset + 1] << 8); }

// The handler of an interrupt as segment << 16 | offset, read in one load, so that no write of
// the vector between two halves is seen.
inline uint32_t interrupt_vector(uint8_t vector) {
    uint32_t value;
    asm volatile("xorw %%ax, %%ax\n\tmovw %%ax, %%fs\n\tmovl %%fs:(%1), %0"
                 : "=r"(value)
                 : "r"(uint32_t(vector) * 4)
                 : "ax", "memory");
    return value;
}

// The BIOS's data area.
// Where upper memory begins: the adapters' memory at A000h and the ROMs above it.
constexpr uint16_t upper_memory_start = 0xA000;

constexpr uint16_t bios_data_segment = BIOS_DATA_SEGMENT;
constexpr uint16_t bios_video_mode_at = BIOS_VIDEO_MODE;

// The environment: entries NAME=VALUE, each ended by a NUL, and an empty one after the last; at
// most 32 KB. DOS 3 and later put a word and the program's path behind it.
constexpr uint16_t environment_limit = 0x8000;

inline uint16_t environment_segment() { return psp_word(psp_environment_at); }

// Where the value of the entry named name starts (an offset in the environment's segment), or
// -1 when there is none. Names compare exactly, case included.
int32_t environment_value_at(const char* name);

// Copies the value of the entry named name into value, which holds size bytes (at least 1), cut
// to fit and ended by a NUL; "" when there is none. Returns the length of the whole value, or -1
// when there is none.
int32_t environment_value(const char* name, char* value, size_t size);

// Where the empty entry after the last one is, or -1 when the entries run past the end.
int32_t environment_end();

// The memory that DOS hands out, in paragraphs of 16 bytes. Function 48h asked for more than
// there is fails and reports the largest free block in BX.
inline uint16_t largest_free_block() {
    dos_registers r = dos_call(dos::allocate_memory, 0xFFF0);
    return r.failed ? r.bx : 0xFFF0;
}

// The segment of a new block of that many paragraphs, or 0 when DOS has none so large.
inline uint16_t allocate_memory(uint16_t paragraphs) {
    dos_registers r = dos_call(dos::allocate_memory, paragraphs);
    return r.failed ? 0 : r.ax;
}

// DOS's chain of memory blocks: each block begins with an arena header a paragraph below it,
// 'M', or 'Z' for the last of the chain, then the owner's prefix (0 for a free block) and the
// block's size in paragraphs. The first header's segment lies a word below DOS's list of lists.
constexpr uint8_t arena_next = 'M';
constexpr uint8_t arena_last = 'Z';
constexpr uint16_t arena_owner_at = 1;
constexpr uint16_t arena_size_at = 3;
// In DOS 5's list of lists: the first upper memory block's header, FFFFh when there is none.
constexpr uint16_t first_upper_block_at = 0x66;

inline uint16_t first_arena_header(uint16_t& lists, uint16_t& at) {
    lists = 0;
    at = dos_call_with_segment(dos::list_of_lists, 0, 0, 0, lists).bx;
    return far_word(lists, uint16_t(at - 2));
}

// Gives the block back to DOS; false when DOS refuses.
inline bool free_memory(uint16_t segment) {
    return !dos_call_with_segment(dos::free_memory, 0, 0, 0, segment).failed;
}
