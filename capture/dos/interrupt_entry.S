// What the print-screen hook needs below C++: the entry stub and the common entry of the
// handler, the keyboard handler that raises the print-screen interrupt where the keyboard BIOS
// does not, the vector writes, and the routine that DOS's terminate address leads through while
// the hook is in place.

#include "capture/dos/entry_stub.h"
#include "capture/dos/output_pending.h"
#include "runtime/dos/pc.h"

    .code16

    .equ print_screen_slot, PRINT_SCREEN_VECTOR * 4
    .equ keyboard_slot, KEYBOARD_VECTOR * 4
    .equ video_slot, VIDEO_VECTOR * 4
    .equ multiplex_slot, MULTIPLEX_VECTOR * 4
    .equ terminate_slot, TERMINATE_VECTOR * 4

// The print-screen key's scan code, and the prefix of the enhanced keyboard's own keys.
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
// The handler runs with interrupts enabled, as the PC BIOS's own print-screen routine does: the
// timer keeps time, and the keyboard sees every press and release. One stub serves one
// activation at a time: a request that comes while its handler runs is dropped at once, never
// held. The running capture keeps the interrupted program waiting, so the screen cannot change
// before it ends: a held request would only capture the same screen again.
//
// A request that comes while the interrupted program is inside a video BIOS call (video_depth,
// counted by video_entry) must not call the BIOS inside itself: it waits (wait_for_video_call),
// and video_entry raises it again once that call has returned.
    .text
    .globl interrupt_entry
interrupt_entry:
    movw $0, %cs:print_screen_key   // the key, if it was one, has had its request
    cmpb $0, %cs:STUB_BUSY(%bx)
    jne 9f
    cmpb $0, %cs:video_depth
    je 1f
    movw $video_exit_to_request, %cs:video_exit
    jmp 9f
1:  movb $1, %cs:STUB_BUSY(%bx)
    movw $video_exit_plain, %cs:video_exit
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
    calll bypass_video_hook
    sti
    calll *STUB_HANDLER(%bx)
    cli                         // back to the interrupted stack with no request in between
    calll restore_video_hook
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

// The video BIOS interrupt, while the hook is in place: the BIOS's call counted in video_depth,
// and a request that waited for its end raised once it has returned. Every program in the nested
// shell pays this for each of its video calls, so it is kept to its least: the count up, the
// BIOS called as the interrupt calls it (the flags, then a far call), the count down, and the
// return, with the caller's flags as they were. The BIOS gets every register, BP included, and
// the caller gets back every register that the BIOS returned; the flags are the caller's own,
// as a BIOS's video functions give them back (none returns anything in the flags). Beyond the
// interrupt's 6 bytes, the caller's stack carries 6 while the BIOS runs, and the request's 14
// when one is raised.
//
// The return is a word of code that interrupt_entry changes while a request waits
// (video_exit_plain: IRET; video_exit_to_request: a jump to raise_waiting_request), so that the
// call that nothing waits for pays no test for it. Nothing can run between the count down and
// that word: the BIOS's IRET has given back the flags pushed here, with interrupts disabled.
video_entry:
    incb %cs:video_depth
    pushfw
    lcallw *%cs:previous_video
    decb %cs:video_depth
video_exit:
    iretw
    nop
    .equ video_exit_plain, 0x90CF   // IRET, NOP
    .equ video_exit_to_request, 0xEB | (raise_waiting_request - video_exit - 2) << 8

// The return of the outermost call while a request waits: the request is raised, and the return
// is IRET again; the calls inside another wait for that one's return.
raise_waiting_request:
    cmpb $0, %cs:video_depth
    jne 1f
    movw $video_exit_plain, %cs:video_exit
    int $5
1:  iretw

// While a capture runs, its own read-pixel calls go straight to the BIOS: the interrupted program
// waits, so none of its calls can begin, and the capture pays nothing for the count. Only a
// vector that still points at video_entry is changed, and changed back only while it still
// points at the BIOS: a program that hooked the video interrupt later keeps its hook. ES is the
// program's segment; every other register comes back.
bypass_video_hook:
    pushl %eax
    pushw %es
    xorw %ax, %ax
    movw %ax, %es
    movb $0, %cs:video_bypassed
    movw %cs, %ax
    shll $16, %eax
    movw $video_entry, %ax
    cmpl %es:video_slot, %eax
    jne 1f
    movl %cs:previous_video, %eax
    movl %eax, %es:video_slot
    movb $1, %cs:video_bypassed
1:  popw %es
    popl %eax
    retl

restore_video_hook:
    pushl %eax
    pushw %es
    cmpb $0, %cs:video_bypassed
    je 1f
    xorw %ax, %ax
    movw %ax, %es
    movl %cs:previous_video, %eax
    cmpl %es:video_slot, %eax
    jne 1f
    movw %cs, %ax
    shll $16, %eax
    movw $video_entry, %ax
    movl %eax, %es:video_slot
1:  popw %es
    popl %eax
    retl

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
    movw $BIOS_DATA_SEGMENT, %ax
    movw %ax, %ds
    inb $KEYBOARD_PORT, %al     // the BIOS reads the same code after us
    xchgb %al, %cs:previous_code    // AL: the code before this one
    movb BIOS_SHIFT_STATE, %ah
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
3:  movw BIOS_KEYBOARD_TAIL, %ax
4:  movw %ax, %cs:print_screen_key
    pushfw
    lcallw *%cs:previous_keyboard   // DS and AX come back as they went
    xorw %ax, %ax
    xchgw %ax, %cs:print_screen_key
    testw %ax, %ax
    jz 5f
    movw %ax, BIOS_KEYBOARD_TAIL       // whatever the BIOS queued for the key goes
    int $5
5:  popw %ax
    popw %ds
    iretw

// The multiplex interrupt, while the hook is in place: the answer to the installed check
// (entry_stub.h), by which a RLEGRAB started in the nested shell knows that it would capture
// inside this one, whoever hooked the print-screen vector since; every other call goes on to
// the handler that was there before, untouched.
multiplex_entry:
    cmpw $MULTIPLEX_CHECK, %ax
    jne 1f
    cmpw $MULTIPLEX_QUESTION_BX, %bx
    jne 1f
    cmpw $MULTIPLEX_QUESTION_CX, %cx
    jne 1f
    movb $0xFF, %al
    movw $MULTIPLEX_ANSWER_BX, %bx
    iretw
1:  ljmpw *%cs:previous_multiplex

// void hook_vectors(uint16_t vector): points the vector at the entry stub and, for the
// print-screen vector, vector 9 at keyboard_entry, vector 10h at video_entry and vector 2Fh at
// multiplex_entry, each in one store, after keeping what they held and leading DOS's terminate
// address in the prefix through terminate_door (lead_ends_through_door), so that no end of the
// program finds the vectors hooked without the way to put them back. Part of the start-up
// (runtime/start_up.hpp): it runs before the nested shell.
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
    movl %es:keyboard_slot, %edx
    movl %edx, previous_keyboard
    movl %es:video_slot, %edx
    movl %edx, previous_video
    movl %es:multiplex_slot, %edx
    movl %edx, previous_multiplex
    calll lead_ends_through_door
    movw %cs, %dx
    shll $16, %edx
    movw $print_screen_stub, %dx
    movl %edx, %es:(%ecx)
    cmpw $print_screen_slot, %cx
    jne 1f
    movw $keyboard_entry, %dx
    movl %edx, %es:keyboard_slot
    movw $video_entry, %dx
    movl %edx, %es:video_slot
    movw $multiplex_entry, %dx
    movl %edx, %es:multiplex_slot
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
    cmpb $0, %cs:vectors_hooked
    je 1f
    movb $0, %cs:vectors_hooked
    movzwl %cs:hooked_slot, %ecx
    movl %cs:previous_handler, %eax
    movl %eax, (%ecx)           // one store: no request finds half a vector
    cmpw $print_screen_slot, %cx
    jne 1f
    movl %cs:previous_keyboard, %eax
    movl %eax, keyboard_slot
    movl %cs:previous_video, %eax
    movl %eax, video_slot
    movl %cs:previous_multiplex, %eax
    movl %eax, multiplex_slot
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
// (output_file.cpp, which keeps output_pending): one that is not whole yet goes; a whole one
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

    .bss
    .p2align 2
previous_handler:               // the handlers that the hooked vector and vector 9 had before
    .long 0
previous_keyboard:
    .long 0
previous_video:
    .long 0
previous_multiplex:
    .long 0
previous_terminate:             // the terminate address that DOS put in the prefix
    .long 0
print_screen_key:               // see keyboard_entry
    .word 0
hooked_slot:                    // where the hooked vector lies in the vector table
    .word 0
video_depth:                    // the video BIOS calls under way that video_entry passed on
    .byte 0
video_bypassed:                 // bypass_video_hook changed the vector
    .byte 0
vectors_hooked:                 // hook_vectors has hooked them, give_vectors_back not yet
    .byte 0
previous_code:                  // the scan code that the keyboard sent last
    .byte 0
