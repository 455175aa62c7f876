// The software-interrupt instructions behind int86: each loads the eight words of a register
// block (AX, BX, CX, DX, SI, DI, DS, ES), issues its interrupt and stores the eight words back.
// The instruction takes its number as an immediate, so every interrupt has its own entry.
//
// Called from C++ with the block as the one argument: a 32-bit near call, the argument in EAX.
// The words lie at offsets 0 (AX) to 14 (ES), as int86.cpp checks.
// Every register comes back as it was, DS and ES too. Nothing is assumed of what the interrupt
// leaves in BP or the direction flag: the block's address is fetched again from the stack, and
// the direction flag is cleared before the return.

    .code16
    .text

    .macro software_interrupt name, number
    .globl \name
\name:
    pushal                      // one instruction for the registers that C++ code keeps
    pushw %ds
    pushw %es
    movl %eax, %ebx             // the block, in SS: the program's data segment
    movw 14(%bx), %es
    movw 0(%bx), %ax
    movw 4(%bx), %cx
    movw 6(%bx), %dx
    movw 8(%bx), %si
    movw 10(%bx), %di
    movw 12(%bx), %ds           // from here the block is reached through SS
    movw %ss:2(%bx), %bx
    int $\number
    pushw %bx
    movl 34(%esp), %ebx         // the block again: EAX as pushal left it, under BX, ES, DS
    movw %ax, %ss:0(%bx)
    popw %ss:2(%bx)
    movw %cx, %ss:4(%bx)
    movw %dx, %ss:6(%bx)
    movw %si, %ss:8(%bx)
    movw %di, %ss:10(%bx)
    movw %ds, %ss:12(%bx)
    movw %es, %ss:14(%bx)
    cld
    popw %es
    popw %ds
    popal
    retl
    .endm

    software_interrupt issue_video_interrupt, 0x10
