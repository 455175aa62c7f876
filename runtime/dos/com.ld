/* A .COM image: one segment, loaded by DOS at offset 100h behind the program segment prefix.
 * Everything the program has lies in that one segment (CS = DS = ES = SS):
 *
 *   0000h           program segment prefix (command tail at 80h)
 *   0100h           code (the entry first); the code of interrupt time, from __interrupt_time to
 *                   __interrupt_time_end, and of after the shell, from __after_shell to
 *                   __after_shell_end (runtime/lifetime.hpp); read-only data, initialised data
 *   __start_up      the start-up's code and read-only data (runtime/lifetime.hpp), the end of
 *                   the file; then its uninitialised data, cleared by the start-up. A buffer of the
 *                   program may lie over them (below)
 *   __bss_start     uninitialised data, cleared by the start-up
 *   __output_buffer standard output's buffer, __output_buffer_size bytes
 *   __file_buffers  __file_buffer_size bytes for each of the __file_streams files open at once
 *   __heap_start    the heap that malloc hands out, __heap_size bytes
 *   __heap_end      the stack, __stack_size bytes, growing down from __stack_top
 *   __stack_top     the end of the program: DOS keeps __paragraphs_kept paragraphs for it
 *
 * A program may change the sizes with -Wl,--defsym,__heap_size=N (or __stack_size,
 * __file_streams, the number of files open at once, at most 4, __file_buffer_size or
 * __output_buffer_size, at least 1 each: 512 unless set).
 *
 * A program may lay a buffer over the start-up ("A buffer over the start-up" in README.md here):
 * set_dos_program_memory's START_UP_BUFFER writes a script, read before this one, of one output
 * section at __start_up that holds the array and ends at __start_up_buffer_end.
 */
/* ELF, so that the linker can drop unused sections; the build copies the loaded bytes out as
 * the .COM file. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

__heap_size = DEFINED(__heap_size) ? __heap_size : 2048;
__stack_size = DEFINED(__stack_size) ? __stack_size : 4096;
__file_streams = DEFINED(__file_streams) ? __file_streams : 4;
__file_buffer_size = DEFINED(__file_buffer_size) ? __file_buffer_size : 512;
__output_buffer_size = DEFINED(__output_buffer_size) ? __output_buffer_size : 512;

/* The program segment prefix, as the start-up reads it. */
dos_psp = 0;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.entry))
        *(.text .text.*)
    }
    /* What runs inside a request, and what runs once a nested shell has ended
     * (runtime/lifetime.hpp): each a section of its own, so that the map shows what it keeps. */
    .interrupt_time : {
        __interrupt_time = .;
        *(.interrupt_time.text)
        __interrupt_time_end = .;
    }
    .after_shell : {
        __after_shell = .;
        *(.after_shell.text)
        __after_shell_end = .;
    }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    }
    .data : { *(.data .data.*) }
    /* Aligned as a buffer laid over it may need to be: one that holds pointers. */
    .start_up ALIGN(4) : {
        __start_up = .;
        *(.start_up.text)
        *(.start_up.rodata)
    }
    __image_end = .;
    .start_up_bss (NOLOAD) : {
        __start_up_bss_start = .;
        *(.bss.start_up)
        __start_up_bss_end = .;
    }
    /* The rest comes after a buffer laid over the start-up. */
    . = DEFINED(__start_up_buffer) ? MAX(., __start_up_buffer_end) : .;

    .bss (NOLOAD) : {
        . = ALIGN(4);
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
    }
    /* The buffers of standard output and of the files open at once: uninitialised, not
     * cleared. */
    __output_buffer = .;
    . = . + __output_buffer_size;
    __output_buffer_end = .;
    __file_buffers = .;
    . = . + __file_streams * __file_buffer_size;
    __file_buffers_end = .;
    . = ALIGN(16);
    __heap_start = .;
    . = . + __heap_size;
    __heap_end = .;
    . = . + __stack_size;
    . = ALIGN(16);
    __stack_top = .;
    __paragraphs_kept = __stack_top / 16;

    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) }
}

/* The stack pointer must never wrap: 32-bit addressing through ESP would then leave the
 * segment. */
ASSERT(__stack_top <= 0xFFF0, "the program, its heap and its stack do not fit in one 64 KB segment")
/* A program that sets a goal for the memory that it keeps (-Wl,--defsym,__resident_goal=N) is
 * held to it here: every byte from its prefix up to __stack_top stays below 640 KB wherever no
 * upper memory takes it (RLEGRAB.COM while its nested shell runs). */
ASSERT(DEFINED(__resident_goal) ? __stack_top <= __resident_goal : 1,
       "the program keeps more memory than its goal (__resident_goal)")
ASSERT(__stack_size >= 1024, "the stack must be at least 1 KB")
ASSERT(__file_streams <= 4, "at most four files open at once (FOPEN_MAX in stdio.h)")
ASSERT(__file_buffer_size >= 1 && __output_buffer_size >= 1, "every buffer holds a byte at least")
ASSERT(DEFINED(__start_up_buffer) ? __start_up_buffer == __start_up : 1,
       "the buffer laid over the start-up does not begin where the start-up does")
ASSERT(DEFINED(__start_up_buffer) ? __start_up_buffer_end >= __start_up_bss_end : 1,
       "the start-up does not fit in the buffer laid over it")
