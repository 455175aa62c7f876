// The vectors of the print-screen hook (interrupt_entry.S), put in place before the nested shell
// and given back after it, and the routine that DOS's terminate address leads through while they
// are in place, which gives them back on every end of the program.

#include "capture/dos/output_pending.h"
#include "runtime/dos/pc.h"

    .code16

    .equ print_screen_slot, PRINT_SCREEN_VECTOR * 4
    .equ keyboard_slot, KEYBOARD_VECTOR * 4
    .equ video_slot, VIDEO_VECTOR * 4
    .equ multiplex_slot, MULTIPLEX_VECTOR * 4
    .equ terminate_slot, TERMINATE_VECTOR * 4

// void hook_vectors(uint16_t vector): points the vector at the entry stub and, for the
// print-screen vector, vector 9 at keyboard_entry, vector 10h at video_entry and vector 2Fh at
// multiplex_entry, each in one store, after keeping what they held and leading DOS's terminate
// address in the prefix through terminate_door (lead_ends_through_door), so that no end of the
// program finds the vectors hooked without the way to put them back. Part of the start-up
// (runtime/lifetime.hpp): it runs before the nested shell.
    .section .start_up.text, "ax"
    .globl hook_vectors
hook_vectors:                   // the vector in AX; DS is the program's segment
    pushw %es
    xorw %dx, %dx
    movw %dx, %es
    movzbl %al, %ecx
    shlw $2, %cx
    movw %cx, hooked_slot
    movb $1, vectors_hooked
    movl %es:(%ecx), %edx
    movl %edx, previous_handler
    movl %es:keyboard_slot, %edx
    movl %edx, previous_keyboard
    movl %es:video_slot, %edx
    movl %edx, previous_video
    movl %es:multiplex_slot, %edx
    movl %edx, previous_multiplex
    calll lead_ends_through_door
    movw %cs, %dx
    shll $16, %edx
    movw $print_screen_stub, %dx
    movl %edx, %es:(%ecx)
    cmpw $print_screen_slot, %cx
    jne 1f
    movw $keyboard_entry, %dx
    movl %edx, %es:keyboard_slot
    movw $video_entry, %dx
    movl %edx, %es:video_slot
    movw $multiplex_entry, %dx
    movl %edx, %es:multiplex_slot
1:  popw %es
    retl

// void lead_ends_through_door(): DOS's terminate address in the prefix where the program started
// leads through terminate_door in this copy of the program, which the first call keeps what the
// prefix held for. Called before anything that an end of the program must undo (a temporary file,
// the vectors), and again once the program has moved into upper memory. Keeps every register but
// the flags.
    .globl lead_ends_through_door
lead_ends_through_door:
    pushw %fs
    pushl %edx
    cmpw $0, prefix_segment     // not moved yet: the prefix is this program's own segment
    jne 1f
    movw %cs, prefix_segment
1:  movw prefix_segment, %fs
    cmpl $0, previous_terminate
    jne 1f
    movl %fs:PSP_TERMINATE_ADDRESS, %edx
    movl %edx, previous_terminate
1:  movw $terminate_door, %fs:PSP_TERMINATE_ADDRESS
    movw %cs, %fs:PSP_TERMINATE_ADDRESS + 2
    popl %edx
    popw %fs
    retl

    .section .after_shell.text, "ax"
// void give_vectors_back(): the vectors as they were before hook_vectors, and DOS's terminate
// vector as the prefix had it (only an end of the program reads it, and DOS sets it again from
// the prefix then). Every register and flag comes back; it runs on whatever stack it is called
// on.
    .globl give_vectors_back
give_vectors_back:
    pushw %ds
    pushl %eax
    pushl %ecx
    xorw %ax, %ax
    movw %ax, %ds
    cmpb $0, %cs:vectors_hooked
    je 1f
    movb $0, %cs:vectors_hooked
    movzwl %cs:hooked_slot, %ecx
    movl %cs:previous_handler, %eax
    movl %eax, (%ecx)           // one store: no request finds half a vector
    cmpw $print_screen_slot, %cx
    jne 1f
    movl %cs:previous_keyboard, %eax
    movl %eax, keyboard_slot
    movl %cs:previous_video, %eax
    movl %eax, video_slot
    movl %cs:previous_multiplex, %eax
    movl %eax, multiplex_slot
1:  movl %cs:previous_terminate, %eax
    movl %eax, terminate_slot
    popl %ecx
    popl %eax
    popw %ds
    retl

// DOS leaves every program through the terminate address in its program segment prefix (the
// copy of interrupt 22h at offset 0Ah): the end through function 4Ch, and the ends that DOS
// makes itself on Ctrl-C or Ctrl-Break and after "Abort" on a critical error. While the hook is
// in place, that address leads here. DOS has given the program's memory back by now but nothing
// has used it yet: this runs on the parent's stack, puts the vectors back, and goes where DOS
// meant to go, with every register and flag as DOS left them. An upper memory block that the
// program lives in (upper_memory.hpp) goes back to DOS here, where DOS's own end is done and the
// parent may call DOS again, should DOS not have freed it with the rest. It is freed with the
// upper memory blocks linked, and then a request for more memory than there is makes DOS join it
// to the free memory beside it, as it was before the program took it (DOS joins free blocks
// when it looks for one); the link is then set back as it was.
terminate_door:
    calll give_vectors_back
    calll settle_output_file
    pushfw
    pushw %es
    pushw %ax
    pushw %bx
    movw %cs:upper_block, %ax
    testw %ax, %ax
    jz 1f
    movw $DOS_UPPER_MEMORY_LINK, %ax        // AL: whether the upper memory blocks are linked
    int $0x21
    pushw %ax
    movw $DOS_SET_UPPER_MEMORY_LINK, %ax    // link them
    movw $1, %bx
    int $0x21
    movw %cs:upper_block, %ax
    movw %ax, %es
    movb $DOS_FREE_MEMORY >> 8, %ah         // the block at ES
    int $0x21
    movw $DOS_ALLOCATE_MEMORY, %ax          // more than there is: refused, once the free blocks are joined
    movw $0xFFFF, %bx
    int $0x21
    popw %bx                    // the link as it was
    xorb %bh, %bh
    movw $DOS_SET_UPPER_MEMORY_LINK, %ax
    int $0x21
1:  popw %bx
    popw %ax
    popw %es
    popfw
    ljmpw *%cs:previous_terminate

// The picture's temporary file, when an end of the program comes while it is there
// (output_file.cpp, which keeps output_pending): one that is not whole yet goes; a whole one
// takes the file's place, as the program was about to make it, so that an end never leaves the
// old file gone and the picture under the temporary name. Every register and flag comes back.
settle_output_file:
    pushfw
    pushal
    pushw %ds
    pushw %es
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movb output_pending, %bl
    movb $OUTPUT_SETTLED, output_pending
    movw $output_temporary, %dx
    cmpb $OUTPUT_DISCARD, %bl
    je 2f
    cmpb $OUTPUT_RENAME, %bl
    je 1f
    cmpb $OUTPUT_REPLACE, %bl
    jne 3f
    movw $output_whole, %dx
    movb $DOS_REMOVE_FILE >> 8, %ah         // the file DS:DX: the old one
    int $0x21
    movw $output_temporary, %dx
1:  movw $output_whole, %di
    movb $DOS_RENAME_FILE >> 8, %ah         // DS:DX to ES:DI
    int $0x21
    jmp 3f
2:  movb $DOS_REMOVE_FILE >> 8, %ah         // the temporary file
    int $0x21
3:  popw %es
    popw %ds
    popal
    popfw
    retl

    .bss
    .p2align 2
previous_terminate:             // the terminate address that DOS put in the prefix
    .long 0
hooked_slot:                    // where the hooked vector lies in the vector table
    .word 0
vectors_hooked:                 // hook_vectors has hooked them, give_vectors_back not yet
    .byte 0
