// Interrupt 23h, while a handler of SIGINT is set (signal.cpp). DOS raises it when it finds
// Ctrl-C or Ctrl-Break during a call that checks for them, with every register as the program
// made the call and on the program's own stack, and takes an IRET as "go on with the call".

    .code16
    .text
    .globl break_entry
break_entry:
    cmpl $0, %cs:dos_break_handler
    je 1f
    pushal
    pushw %ds
    pushw %es
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    cld
    movl $2, %eax               // SIGINT, in EAX as C++ takes its first argument
    calll *dos_break_handler
    popw %es
    popw %ds
    popal
    iretw
1:  ljmpw *%cs:previous_break   // SIG_DFL: DOS's own handler

    .bss
    .globl previous_break
    .p2align 2
previous_break:
    .long 0
