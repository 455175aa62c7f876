// What the print-screen hook needs below C++: the entry stub and the common entry of the
// handler, the keyboard handler that raises the print-screen interrupt where the keyboard BIOS
// does not, the vector writes, and the routine that DOS's terminate address leads through while
// the hook is in place.

#include "capture/dos/entry_stub.h"

    .code16

    .equ print_screen_slot, 5 * 4
    .equ keyboard_slot, 9 * 4
    .equ terminate_slot, 0x22 * 4
    .equ terminate_address_at, 0x0A     // in the program segment prefix

// The BIOS's keyboard data, in segment 40h.
    .equ bios_data, 0x40
    .equ shift_state, 0x17      // bits 0 and 1: a Shift key is down; bit 2: Ctrl
    .equ buffer_tail, 0x1C      // where the next key goes into the keyboard buffer
    .equ keyboard_port, 0x60
    .equ print_screen_code, 0x37
    .equ extended_prefix, 0xE0

// The entry stub (entry_stub.h), which hook.cpp fills in before the vector points at it. It
// takes no request until the nested shell starts.
    .data
    .globl print_screen_stub
print_screen_stub:
    pushl %ebx
    movw $print_screen_stub, %bx
    .byte 0xE9                  // jmp interrupt_entry, in its three-byte form
    .word interrupt_entry - . - 2
    .long 0                     // STUB_HANDLER
    .word 0                     // STUB_STACK_SIZE
    .word 0                     // STUB_DATA_SEGMENT
    .long 0                     // STUB_INTERRUPTED_ESP
    .word 0                     // STUB_INTERRUPTED_SS
    .byte 1                     // STUB_BUSY
    .ascii "RLEGRAB\x01"        // STUB_SIGNATURE
    .if . - print_screen_stub - STUB_SIZE
    .error "the entry stub does not have the layout of entry_stub.h"
    .endif

// Entered from a stub with the interrupt's frame and EBX on the interrupted stack, BX the stub,
// interrupts disabled as the interrupt left them. Nothing else of the interrupted program is
// known, DS included, so the stub is reached through CS: the stub, and the program, live in the
// segment that the vector names.
//
// Of the interrupted stack it uses 8 bytes beyond the interrupt's 6 (EBX and EAX); everything
// else goes on the handler stack, which lies just above the heap (__heap_end) and is
// STUB_STACK_SIZE bytes deep. The handler is called as C++ code expects: DS = ES = SS, the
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
    movw $0, %cs:print_screen_key   // the key, if it was one, has had its request
    cmpb $0, %cs:STUB_BUSY(%bx)
    jne 9f
    movb $1, %cs:STUB_BUSY(%bx)
    pushl %eax
    movl %esp, %cs:STUB_INTERRUPTED_ESP(%bx)
    movw %ss, %cs:STUB_INTERRUPTED_SS(%bx)
    movzwl %cs:STUB_STACK_SIZE(%bx), %eax
    addl $__heap_end, %eax
    movw %cs:STUB_DATA_SEGMENT(%bx), %ss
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
    calll *STUB_HANDLER(%bx)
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
    movw %cs:STUB_INTERRUPTED_SS(%bx), %ss
    movl %cs:STUB_INTERRUPTED_ESP(%bx), %esp
    popl %eax
    movb $0, %cs:STUB_BUSY(%bx)
9:  popl %ebx
    iretw

// The keyboard interrupt, while the hook is in place. The handler that it had before runs
// first, so the BIOS and any resident keyboard program see every key as before. The print-screen
// key is scan code 37h while a Shift key is down (Shift+PrtSc on the PC/XT keyboard, and Shift
// with the keypad's * elsewhere), or E0h 37h, the PrtSc key of the enhanced keyboard, unless with
// Ctrl. A PC BIOS raises interrupt 5 for it while it runs; one that does not (DOSBox's) queues
// a character instead. Then the character is taken back out of the keyboard buffer, so that the
// program on the screen never gets it, and interrupt 5 is raised here, after the chained
// handler has sent its end-of-interrupt, as the BIOS would have raised it.
//
// print_screen_key holds, while the chained handler runs, the buffer's tail from before the key
// (never 0), or 0 when the key is another one; interrupt_entry clears it, so that a request
// that the chained handler raised is not raised a second time. Beyond the interrupt's own 6
// bytes, the interrupted stack carries the 4 of this handler and the 6 of the chained call, or
// when it raises interrupt 5, that interrupt's 6 and the 8 of interrupt_entry.
keyboard_entry:
    pushw %ds
    pushw %ax
    movw $bios_data, %ax
    movw %ax, %ds
    inb $keyboard_port, %al     // the BIOS reads the same code after us
    xchgb %al, %cs:previous_code    // AL: the code before this one
    movb shift_state, %ah
    cmpb $print_screen_code, %cs:previous_code
    jne 2f
    cmpb $extended_prefix, %al
    je 1f
    testb $3, %ah
    jnz 3f
2:  xorw %ax, %ax               // not the print-screen key
    jmp 4f
1:  testb $4, %ah
    jnz 2b
3:  movw buffer_tail, %ax
4:  movw %ax, %cs:print_screen_key
    pushfw
    lcallw *%cs:previous_keyboard   // DS and AX come back as they went
    xorw %ax, %ax
    xchgw %ax, %cs:print_screen_key
    testw %ax, %ax
    jz 5f
    movw %ax, buffer_tail       // whatever the BIOS queued for the key goes
    int $5
5:  popw %ax
    popw %ds
    iretw

// void hook_vectors(uint16_t vector): points the vector at the entry stub and, for the
// print-screen vector, vector 9 at keyboard_entry, each in one store, after keeping what they
// held and leading DOS's terminate address in the prefix through terminate_door, so that no end
// of the program finds the vectors hooked without the way to put them back. Part of the start-up
// (runtime/dos/start_up.hpp): it runs before the nested shell.
    .section .start_up.text, "ax"
    .globl hook_vectors
hook_vectors:                   // the vector in AX; DS is the program's segment
    pushw %es
    movw prefix_segment, %fs    // the prefix that DOS keeps, where the program started
    xorw %dx, %dx
    movw %dx, %es
    movzbl %al, %ecx
    shlw $2, %cx
    movw %cx, hooked_slot
    movl %fs:terminate_address_at, %edx
    movl %edx, previous_terminate
    movl %es:(%ecx), %edx
    movl %edx, previous_handler
    movl %es:keyboard_slot, %edx
    movl %edx, previous_keyboard
    movw $terminate_door, %fs:terminate_address_at
    movw %cs, %fs:terminate_address_at + 2
    movw %cs, %dx
    shll $16, %edx
    movw $print_screen_stub, %dx
    movl %edx, %es:(%ecx)
    cmpw $print_screen_slot, %cx
    jne 1f
    movw $keyboard_entry, %dx
    movl %edx, %es:keyboard_slot
1:  popw %es
    retl

    .text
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
    movzwl %cs:hooked_slot, %ecx
    movl %cs:previous_handler, %eax
    movl %eax, (%ecx)           // one store: no request finds half a vector
    cmpw $print_screen_slot, %cx
    jne 1f
    movl %cs:previous_keyboard, %eax
    movl %eax, keyboard_slot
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
    pushfw
    pushw %es
    pushw %ax
    pushw %bx
    movw %cs:upper_block, %ax
    testw %ax, %ax
    jz 1f
    movw $0x5802, %ax           // AL: whether the upper memory blocks are linked
    int $0x21
    pushw %ax
    movw $0x5803, %ax           // link them
    movw $1, %bx
    int $0x21
    movw %cs:upper_block, %ax
    movw %ax, %es
    movb $0x49, %ah             // free the block at ES
    int $0x21
    movw $0x4800, %ax           // more than there is: refused, once the free blocks are joined
    movw $0xFFFF, %bx
    int $0x21
    popw %bx                    // the link as it was
    xorb %bh, %bh
    movw $0x5803, %ax
    int $0x21
1:  popw %bx
    popw %ax
    popw %es
    popfw
    ljmpw *%cs:previous_terminate

    .bss
    .p2align 2
previous_handler:               // the handlers that the hooked vector and vector 9 had before
    .long 0
previous_keyboard:
    .long 0
previous_terminate:             // the terminate address that DOS put in the prefix
    .long 0
print_screen_key:               // see keyboard_entry
    .word 0
hooked_slot:                    // where the hooked vector lies in the vector table
    .word 0
previous_code:                  // the scan code that the keyboard sent last
    .byte 0
