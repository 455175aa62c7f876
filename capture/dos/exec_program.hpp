// DOS function 4Bh, load and execute (AL = 0), as the nested shell uses it.
#pragma once

#include <stdint.h>

#include "runtime/dos/dos_call.hpp"
#include "runtime/dos/dos_memory.hpp"

struct [[gnu::packed]] exec_parameters {
    uint16_t environment;  // 0: the program gets a copy of the caller's environment
    uint16_t tail_offset, tail_segment;
    uint16_t first_fcb_offset, first_fcb_segment;
    uint16_t second_fcb_offset, second_fcb_segment;
};

// The parameter block of an EXEC that hands the program a copy of the caller's environment, the
// command tail at tail_offset in the caller's segment (its count, its text and a carriage
// return), and as both its file control blocks one with no drive and a blank name. That one is
// written where DOS put the caller's own, in its program segment prefix, which the caller has
// read by then if it reads them at all.
inline exec_parameters exec_block(uint16_t tail_offset) {
    for (uint16_t i = 0; i < psp_fcb_size; ++i) dos_psp[psp_fcb_at + i] = i >= 1 && i <= 11 ? ' ' : 0;
    uint16_t segment = program_segment();
    return {0, tail_offset, segment, psp_fcb_at, segment, psp_fcb_at, segment};
}

// Runs the program named by the NUL-terminated path at name_segment:name_offset and waits until
// it ends: 0 when it ran, otherwise the error code with which DOS refused to start it. Whatever
// DOS leaves in the registers, the caller gets its own back, its stack included.
extern "C" uint16_t exec_program(uint16_t name_segment, uint16_t name_offset,
                                 const exec_parameters* parameters);
