// The module's memory beyond its static data: room for what the page hands over (a message, an
// image's pixels), whose size only the page knows. The memory grows to hold it and never
// shrinks; each job takes its room afresh from the start, so a job's room is all that is kept.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Where the linker ends the static data and the stack: the first byte that is free.
extern "C" unsigned char __heap_base;

struct page_memory {
    uintptr_t next = 0;  // the next free byte of the job under way

    // Forgets the rooms of the job before.
    void begin_job() { next = uintptr_t(&__heap_base); }

    // Room for `size` bytes, aligned for any value; null when the browser grants no more memory.
    uint8_t* room(size_t size) {
        if (next == 0) begin_job();
        const uintptr_t start = (next + 15) & ~uintptr_t(15);
        // Counted in 64 bits: the 32-bit address space holds 65,536 pages of 64 KB at most.
        const uint64_t page = 65536, end = uint64_t(start) + size;
        const uint64_t pages_needed = (end + page - 1) / page;
        if (pages_needed > 65536) return nullptr;
        const uint64_t pages_held = __builtin_wasm_memory_size(0);
        if (pages_needed > pages_held && __builtin_wasm_memory_grow(0, size_t(pages_needed - pages_held)) == SIZE_MAX)
            return nullptr;
        next = uintptr_t(end);
        return reinterpret_cast<uint8_t*>(start);
    }
};
