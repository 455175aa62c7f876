// The entry of every .COM program: DOS jumps to 100h with CS = DS = ES = SS = the program
// segment prefix, SP near the top of whatever memory it gave the program, and the upper
// halves of the 32-bit registers undefined.
//
// Before the first C++ call: refuse DOS 1 and a processor older than the 386, make sure the
// block DOS gave reaches the top of the stack, move the stack there with ESP's upper half zero,
// give every paragraph above it back to DOS, and clear the uninitialised data.
//
// The two refusals run on any processor: up to on_a_386 the code is 8086 code (the assembler
// takes no other there), and the first 32-bit instruction comes after it.
//
// Everything from on_a_386 up to the call of main is start-up code (runtime/lifetime.hpp): it
// lies at the end of the image, where a program may lay a buffer over it, so the call of main
// and of exit is back here, in the code that stays.

#include "runtime/dos/pc.h"

    .code16
    .arch i8086
    .section .text.entry, "ax"
    .globl _start
_start:
    movb $DOS_VERSION >> 8, %ah // DOS 1 knows no function 30h and answers AL = 0
    int $0x21
    movw %ax, %si               // kept for dos_major_version until the data is cleared
    movw $old_dos_message, %dx
    cmpb $2, %al
    jae 1f
    movb $DOS_WRITE_TEXT >> 8, %ah
    int $0x21
    int $0x20                   // DOS 1 has no function 4Ch; CS is the prefix, as int 20h wants

    // Bits 12 to 15 of the flags: an 8086 or 8088 (and an 80186) keeps all four set, a 286 in
    // real mode keeps 12 to 14 clear; a 386 takes what is written there, bit 15 aside.
1:  pushfw
    movw $0x7000, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    popfw                       // DOS's flags back
    movw $old_processor_message, %dx
    testb $0x80, %ah
    jnz refuse
    testb $0x70, %ah
    jnz on_a_386

refuse:                         // the message in DX
    movb $DOS_WRITE_TEXT >> 8, %ah
    int $0x21
    movw $DOS_END_PROGRAM | 0xFF, %ax
    int $0x21

    .arch default               // from here on, a 386
on_a_386:
    jmp start_up

run_main:                       // the start-up is done: from here on it may be overwritten
    movl dos_argc, %eax         // the arguments in EAX and EDX (-mregparm=3)
    movl dos_argv, %edx
    calll main
    calll exit                  // the status in EAX; never returns

    .section .start_up.text, "ax"
start_up:
    // The block must reach __stack_top: the prefix's word at 2 is the segment just past it.
    movw $no_memory_message, %dx
    movw %cs, %ax
    addw $__paragraphs_kept, %ax
    jc refuse
    cmpw 2, %ax
    ja refuse

    // The stack moves below the top of what is kept before the rest is given back, so that
    // the memory arena header that DOS writes just above the kept block cannot meet it.
    movl $__stack_top, %esp
    cld

    movw $__paragraphs_kept, %bx
    movb $DOS_RESIZE_MEMORY >> 8, %ah   // ES is still the prefix
    int $0x21
    jc refuse

    xorb %al, %al
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    rep stosb
    movw $__start_up_bss_start, %di
    movw $__start_up_bss_end, %cx
    subw %di, %cx
    rep stosb
    movw %si, %ax
    movb %al, dos_major_version

    calll dos_start             // splits the command tail into dos_argc, dos_argv
    jmp run_main

    .bss
    .globl dos_major_version
dos_major_version:              // the DOS version, asked once here (dos_call.hpp)
    .byte 0

    .section .start_up.rodata, "a"
old_dos_message:
    .ascii "This program needs DOS 2.0 or later.\r\n$"
old_processor_message:
    .ascii "This program needs a 386 or later.\r\n$"
no_memory_message:
    .ascii "Not enough memory to run this program.\r\n$"
