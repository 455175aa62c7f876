// What the print-screen hook needs below C++: the common entry of the interrupt handlers, and
// the routine that DOS's terminate address leads through while a vector is hooked.

    .code16

// The entry stub (struct entry_stub in hook.cpp, which checks these offsets). Its code, at
// offset 0, pushes EBX, loads the stub's own address into BX and jumps to interrupt_entry.
    .equ stub_handler, 8
    .equ stub_stack_size, 12
    .equ stub_data_segment, 14
    .equ stub_interrupted_esp, 16
    .equ stub_interrupted_ss, 20
    .equ stub_busy, 22

// Entered from a stub with the interrupt's frame and EBX on the interrupted stack, BX the stub,
// interrupts disabled as the interrupt left them. Nothing else of the interrupted program is
// known, DS included, so the stub is reached through CS: the stub, and the program, live in the
// segment that the vector names.
//
// Of the interrupted stack it uses 8 bytes beyond the interrupt's 6 (EBX and EAX); everything
// else goes on the handler stack, which lies just above the heap (__heap_end) and is
// stub_stack_size bytes deep. The handler is called as C++ code expects: DS = ES = SS, the
// direction flag clear, ESP's upper half zero. Every register comes back as it was, the 32-bit
// ones whole and FS and GS too; IRET gives back the flags. No end-of-interrupt is sent.
//
// One stub serves one activation at a time: a request that comes while its handler runs (a
// BIOS call in it may enable interrupts) is dropped at once. The running capture keeps the
// interrupted program waiting, so the screen cannot change before it ends: a held request
// would only capture the same screen again.
    .text
    .globl interrupt_entry
interrupt_entry:
    cmpb $0, %cs:stub_busy(%bx)
    jne 9f
    movb $1, %cs:stub_busy(%bx)
    pushl %eax
    movl %esp, %cs:stub_interrupted_esp(%bx)
    movw %ss, %cs:stub_interrupted_ss(%bx)
    movzwl %cs:stub_stack_size(%bx), %eax
    addl $__heap_end, %eax
    movw %cs:stub_data_segment(%bx), %ss
    movl %eax, %esp             // the instruction after a load of SS cannot be interrupted
    pushl %ecx
    pushl %edx
    pushl %esi
    pushl %edi
    pushl %ebp
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    pushl %ebx
    movw %ss, %ax
    movw %ax, %ds
    movw %ax, %es
    cld
    calll *stub_handler(%bx)
    cli                         // back to the interrupted stack with no request in between
    popl %ebx
    popw %gs
    popw %fs
    popw %es
    popw %ds
    popl %ebp
    popl %edi
    popl %esi
    popl %edx
    popl %ecx
    movw %cs:stub_interrupted_ss(%bx), %ss
    movl %cs:stub_interrupted_esp(%bx), %esp
    popl %eax
    movb $0, %cs:stub_busy(%bx)
9:  popl %ebx
    iretw

// DOS leaves every program through the terminate address in its program segment prefix (the
// copy of interrupt 22h at offset 0Ah): the end through function 4Ch, and the ends that DOS
// makes itself on Ctrl-C or Ctrl-Break and after "Abort" on a critical error. While a vector is
// hooked, that address leads here. DOS has given the program's memory back by now but nothing
// has used it yet: this runs on the parent's stack, puts the previous handler back in the
// hooked vector and DOS's terminate vector back to the parent, and goes where DOS meant to go,
// with every register and flag as DOS left them.
    .globl terminate_door
terminate_door:
    pushw %ds
    pushl %eax
    pushl %ebx
    pushw $0                    // the interrupt vector table
    popw %ds
    movw %cs:hooked_vector_slot, %bx
    movl %cs:hooked_previous_vector, %eax
    movl %eax, (%bx)            // one store: no request finds half a vector
    movl %cs:previous_terminate, %eax
    movl %eax, 0x22 * 4
    popl %ebx
    popl %eax
    popw %ds
    ljmpw *%cs:previous_terminate

    .bss
    .globl hooked_vector_slot, hooked_previous_vector, previous_terminate
    .p2align 2
hooked_previous_vector:         // the handler that the hooked vector had before
    .long 0
previous_terminate:             // the terminate address that DOS put in the prefix
    .long 0
hooked_vector_slot:             // the hooked vector's offset in the table: 4 x its number
    .word 0
