// The DOS functions (interrupt 21h) as the run time and the programs call them: four register
// words in, the same four out, and the carry flag, which DOS sets on an error (AX then holds the
// error code).
#pragma once

#include <stdint.h>

#include "runtime/dos/pc.h"

// The functions, by name, each the value of AX that asks for it (pc.h).
namespace dos {
enum function : uint16_t {
    set_drive = DOS_SET_DRIVE,
    current_drive = DOS_CURRENT_DRIVE,
    set_transfer_area = DOS_SET_TRANSFER_AREA,
    set_vector = DOS_SET_VECTOR,
    transfer_area = DOS_TRANSFER_AREA,
    version = DOS_VERSION,
    get_vector = DOS_GET_VECTOR,
    make_directory = DOS_MAKE_DIRECTORY,
    remove_directory = DOS_REMOVE_DIRECTORY,
    change_directory = DOS_CHANGE_DIRECTORY,
    create_file = DOS_CREATE_FILE,
    open_for_reading = DOS_OPEN_FOR_READING,
    open_for_update = DOS_OPEN_FOR_UPDATE,
    close_file = DOS_CLOSE_FILE,
    read_file = DOS_READ_FILE,
    write_file = DOS_WRITE_FILE,
    remove_file = DOS_REMOVE_FILE,
    seek_from_here = DOS_SEEK_FROM_HERE,
    file_attributes = DOS_FILE_ATTRIBUTES,
    device_information = DOS_DEVICE_INFORMATION,
    current_directory = DOS_CURRENT_DIRECTORY,
    allocate_memory = DOS_ALLOCATE_MEMORY,
    free_memory = DOS_FREE_MEMORY,
    resize_memory = DOS_RESIZE_MEMORY,
    execute_program = DOS_EXECUTE_PROGRAM,
    end_program = DOS_END_PROGRAM,
    child_status = DOS_CHILD_STATUS,
    find_first = DOS_FIND_FIRST,
    find_next = DOS_FIND_NEXT,
    set_program_segment = DOS_SET_PROGRAM_SEGMENT,
    list_of_lists = DOS_LIST_OF_LISTS,
    allocation_strategy = DOS_ALLOCATION_STRATEGY,
    set_allocation_strategy = DOS_SET_ALLOCATION_STRATEGY,
    upper_memory_link = DOS_UPPER_MEMORY_LINK,
    set_upper_memory_link = DOS_SET_UPPER_MEMORY_LINK,
    rename_file = DOS_RENAME_FILE,
    create_unique_file = DOS_CREATE_UNIQUE_FILE,
    create_new_file = DOS_CREATE_NEW_FILE,
    whole_name = DOS_WHOLE_NAME,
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
