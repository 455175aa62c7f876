// The DOS functions (interrupt 21h) as the run time and the programs call them: four register
// words in, the same four out, and the carry flag, which DOS sets on an error (AX then holds the
// error code).
#pragma once

#include <stdint.h>

// The functions, each by the value of AX that asks for it: the function in AH and, where it
// takes one, the subfunction or the access mode in AL.
namespace dos {
enum function : uint16_t {
    set_drive = 0x0E00,            // DL: the drive, 0 for A:
    current_drive = 0x1900,        // AL: the drive, 0 for A:
    set_transfer_area = 0x1A00,    // DS:DX the disk transfer area, where a search puts what it finds
    set_vector = 0x2500,           // with the vector in AL; DS:DX the handler
    transfer_area = 0x2F00,        // ES:BX the disk transfer area
    version = 0x3000,              // AL: the major version, 0 on DOS 1
    get_vector = 0x3500,           // with the vector in AL; ES:BX the handler
    make_directory = 0x3900,       // DS:DX the name
    remove_directory = 0x3A00,     // DS:DX the name
    change_directory = 0x3B00,     // DS:DX the name
    create_file = 0x3C00,          // DS:DX the name, CX the attributes; AX the handle
    open_for_reading = 0x3D00,     // DS:DX the name; AX the handle
    open_for_update = 0x3D02,      // DS:DX the name; AX the handle
    close_file = 0x3E00,           // BX the handle
    read_file = 0x3F00,            // BX the handle, CX the bytes, DS:DX the buffer; AX the bytes read
    write_file = 0x4000,           // BX the handle, CX the bytes, DS:DX the bytes; AX the bytes written
    remove_file = 0x4100,          // DS:DX the name
    seek_from_here = 0x4201,       // BX the handle, CX:DX the distance
    file_attributes = 0x4300,      // DS:DX the name; CX the attributes
    device_information = 0x4400,   // BX the handle; DX bit 7: a device
    current_directory = 0x4700,    // DL the drive (0 the current one, 1 A:), DS:SI 64 bytes
    allocate_memory = 0x4800,      // BX paragraphs; AX the block, or BX the largest free one
    free_memory = 0x4900,          // ES the block
    resize_memory = 0x4A00,        // ES the block, BX paragraphs
    execute_program = 0x4B00,      // DS:DX the program, ES:BX the parameter block
    end_program = 0x4C00,          // with the status in AL
    child_status = 0x4D00,         // AL: the status of the program that ended last
    find_first = 0x4E00,           // DS:DX the pattern, CX the attributes searched besides files
    find_next = 0x4F00,            // the next match of the search in the disk transfer area
    set_program_segment = 0x5000,  // BX the program segment prefix that DOS takes as current
    list_of_lists = 0x5200,        // ES:BX DOS's list of lists (the first arena header a word below)
    allocation_strategy = 0x5800,  // AX the strategy (DOS 5: 40h and up take upper memory)
    set_allocation_strategy = 0x5801,  // BX the strategy
    upper_memory_link = 0x5802,    // AL 1 when the upper memory blocks are in DOS's chain
    set_upper_memory_link = 0x5803,    // BX 1 to link them, 0 to unlink
    rename_file = 0x5600,          // DS:DX the old name, ES:DI the new one
    create_unique_file = 0x5A00,   // DS:DX a directory ending in a backslash, to which DOS adds
                                   // the name it makes up; CX the attributes; AX the handle
    create_new_file = 0x5B00,      // DS:DX the name, CX the attributes; AX the handle
    whole_name = 0x6000,           // DS:SI the name, ES:DI 128 bytes for the whole name
};
}  // namespace dos

struct dos_registers {
    uint16_t ax, bx, cx, dx;
    bool failed;
};

inline dos_registers dos_call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    bool carry;
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "=@ccc"(carry) : : "memory", "cc");
    return {ax, bx, cx, dx, carry};
}

// The same call with SI and DI too. ES is the program's segment, as C++ code keeps it, so a
// pointer in ES:DI is one into the program's memory.
inline dos_registers dos_call(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, uint16_t si, uint16_t di) {
    bool carry;
    asm volatile("int $0x21"
                 : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), "+D"(di), "=@ccc"(carry)
                 :
                 : "memory", "cc");
    return {ax, bx, cx, dx, carry};
}

// The same call with ES set to segment, for the functions that take a segment there, and with
// segment set to what DOS leaves in ES, for those that give one; ES is the program's segment
// again afterwards.
inline dos_registers dos_call_with_segment(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx,
                                           uint16_t& segment) {
    bool carry;
    asm volatile("pushw %%es\n\tmovw %[segment], %%es\n\tint $0x21\n\tmovw %%es, %[segment]\n\tpopw %%es"
                 : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), [segment] "+r"(segment), "=@ccc"(carry)
                 :
                 : "memory", "cc");
    return {ax, bx, cx, dx, carry};
}

// A near pointer as DOS takes it in DX: an offset in the program's one segment.
inline uint16_t dos_offset(const void* pointer) { return uint16_t(uintptr_t(pointer)); }

// The major DOS version, as the start-up asked for it, once: 2 or more, as DOS 1 is refused.
extern "C" const uint8_t dos_major_version;
