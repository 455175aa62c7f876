// The software-interrupt instructions behind int86: each loads the eight words of a register
// block (AX, BX, CX, DX, SI, DI, DS, ES), issues its interrupt and stores the eight words back.
// The instruction takes its number as an immediate, so every interrupt has its own entry.
//
// Called from C++ with the block as the one argument: a 32-bit near call, the argument in EAX;
// EBX, ESI, EDI, EBP, DS and ES are kept. Nothing is assumed of what the interrupt
// leaves in BP or the direction flag: the block's address is fetched again from the stack, and
// the direction flag is cleared before the return.

    .code16
    .text

    .macro interrupt_entry name, number
    .globl \name
\name:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %ds
    pushw %es
    movl %eax, %ebx             // the block
    pushl %ebx                  // found again here after the interrupt
    movw 14(%bx), %es
    movw 0(%bx), %ax
    movw 4(%bx), %cx
    movw 6(%bx), %dx
    movw 8(%bx), %si
    movw 10(%bx), %di
    pushw 12(%bx)               // DS last: after it, the block is out of reach
    movw 2(%bx), %bx
    popw %ds
    int $\number
    pushw %ds
    pushw %bx
    movw %ss, %bx               // SS is the program's data segment
    movw %bx, %ds
    movl 4(%esp), %ebx
    movw %ax, 0(%bx)
    popw 2(%bx)
    movw %cx, 4(%bx)
    movw %dx, 6(%bx)
    movw %si, 8(%bx)
    movw %di, 10(%bx)
    popw 12(%bx)
    movw %es, 14(%bx)
    addl $4, %esp
    cld
    popw %es
    popw %ds
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
    .endm

    interrupt_entry issue_video_interrupt, 0x10
