// The start-up's part of the print-screen hook's vectors (interrupt_entry.S): it puts them in
// place before the nested shell, and leads DOS's terminate address through the routine that gives
// them back on every end of the program (after_shell_vectors.S, which keeps what they held).

#include "capture/dos/vector_slots.h"

    .code16

// void hook_vectors(uint16_t vector): points the vector at the entry stub and, for the
// print-screen vector, vector 9 at keyboard_entry, vector 10h at video_entry and vector 2Fh at
// multiplex_entry, each in one store, after keeping what they held and leading DOS's terminate
// address in the prefix through terminate_door (lead_ends_through_door), so that no end of the
// program finds the vectors hooked without the way to put them back.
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
    movl %es:KEYBOARD_SLOT, %edx
    movl %edx, previous_keyboard
    movl %es:VIDEO_SLOT, %edx
    movl %edx, previous_video
    movl %es:MULTIPLEX_SLOT, %edx
    movl %edx, previous_multiplex
    calll lead_ends_through_door
    movw %cs, %dx
    shll $16, %edx
    movw $print_screen_stub, %dx
    movl %edx, %es:(%ecx)
    cmpw $PRINT_SCREEN_SLOT, %cx
    jne 1f
    movw $keyboard_entry, %dx
    movl %edx, %es:KEYBOARD_SLOT
    movw $video_entry, %dx
    movl %edx, %es:VIDEO_SLOT
    movw $multiplex_entry, %dx
    movl %edx, %es:MULTIPLEX_SLOT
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

