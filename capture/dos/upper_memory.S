// move_program (upper_memory.cpp): the program's copy of itself in another segment.

    .code16
    .section .start_up.text, "ax"
// void move_program(uint16_t segment): copies the program's memory, from offset 0 up to
// __stack_top, to segment:0 and goes on there, with CS, DS, ES and SS that segment and every
// offset, the stack pointer's too, as it was. Nothing but this changes the memory above the
// stack pointer while it is copied, so the interrupts stay enabled for the copy; they are off
// while SS and SP change.
    .globl move_program
move_program:                   // the segment in AX
    pushl %esi
    pushl %edi
    pushl %ecx
    movw %ax, %es
    xorw %si, %si
    xorw %di, %di
    movw $__stack_top, %cx
    cld
    rep movsb
    cli
    movw %ax, %ss               // the instruction after a load of SS cannot be interrupted
    movw %ax, %ds
    sti
    pushw %ax
    pushw $1f
    lretw                       // on at the same offset in the copy
1:  popl %ecx
    popl %edi
    popl %esi
    retl
