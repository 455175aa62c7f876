// DOS EXEC for the nested shell, with the caller's registers kept across it.

#include "runtime/dos/pc.h"

    .code16
    .section .after_shell.text, "ax"     // it returns once the program has ended
// exec_program (exec_program.hpp). Early DOS versions give back no register but CS and IP, so
// the stack is found again through CS, and everything that the caller keeps is restored from it.
    .globl exec_program
exec_program:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    movl %ecx, %ebx             // the parameter block, in ES
    movw %ax, %ds               // the program's name at DS:DX
    movl %esp, %cs:exec_saved_esp
    movw %ss, %cs:exec_saved_ss
    movw $DOS_EXECUTE_PROGRAM, %ax
    int $0x21
    movw %cs:exec_saved_ss, %ss
    movl %cs:exec_saved_esp, %esp
    popw %gs                    // the carry flag that DOS set survives up to the jc below
    popw %fs
    popw %es
    popw %ds
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    cld
    jc 1f
    xorl %eax, %eax
1:  movzwl %ax, %eax
    retl

    .bss
    .p2align 2
exec_saved_esp:
    .long 0
exec_saved_ss:
    .word 0
