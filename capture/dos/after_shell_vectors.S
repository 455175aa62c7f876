// The print-screen hook's vectors after the nested shell: given back as they were before
// start_up_vectors.S hooked them, and the routine that DOS's terminate address leads through
// while they are in place, which gives them back on every end of the program.

#include "capture/dos/output_pending.h"
#include "capture/dos/vector_slots.h"

    .code16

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
    cmpw $PRINT_SCREEN_SLOT, %cx
    jne 1f
    movl %cs:previous_keyboard, %eax
    movl %eax, KEYBOARD_SLOT
    movl %cs:previous_video, %eax
    movl %eax, VIDEO_SLOT
    movl %cs:previous_multiplex, %eax
    movl %eax, MULTIPLEX_SLOT
1:  movl %cs:previous_terminate, %eax
    movl %eax, TERMINATE_SLOT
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
    .globl terminate_door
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
// (after_shell_output_file.cpp, which keeps output_pending): one that is not whole yet goes; a whole one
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

// What the vectors' two halves share: start_up_vectors.S writes it when it hooks them.
    .bss
    .globl previous_terminate, hooked_slot, vectors_hooked
    .p2align 2
previous_terminate:             // the terminate address that DOS put in the prefix
    .long 0
hooked_slot:                    // where the hooked vector lies in the vector table
    .word 0
vectors_hooked:                 // hook_vectors has hooked them, give_vectors_back not yet
    .byte 0
