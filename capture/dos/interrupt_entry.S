// Interrupt time (runtime/lifetime.hpp): what the print-screen hook runs inside the requests, below
// C++: the entry stub and the common entry of the handler, the video BIOS's count, the keyboard
// handler that raises the print-screen interrupt where the keyboard BIOS does not, and the
// answer to the installed check. The vectors are hooked and given back, and DOS's terminate
// address led through the program, by start_up_vectors.S and after_shell_vectors.S.

#include "capture/dos/entry_stub.h"
#include "capture/dos/vector_slots.h"

    .code16

// The print-screen key's scan code, and the prefix of the enhanced keyboard's own keys.
    .equ print_screen_code, 0x37
    .equ extended_prefix, 0xE0

// The entry stub (entry_stub.h), which start_up_hook.cpp fills in before the vector points at it. It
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
// counted by video_entry) must not call the BIOS inside itself: it waits, and video_entry
// raises it again once that call has returned.
    .section .interrupt_time.text, "ax"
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
    .globl video_entry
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
    cmpl %es:VIDEO_SLOT, %eax
    jne 1f
    movl %cs:previous_video, %eax
    movl %eax, %es:VIDEO_SLOT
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
    cmpl %es:VIDEO_SLOT, %eax
    jne 1f
    movw %cs, %ax
    shll $16, %eax
    movw $video_entry, %ax
    movl %eax, %es:VIDEO_SLOT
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
    .globl keyboard_entry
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
    .globl multiplex_entry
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

    .bss
    .p2align 2
    .globl previous_handler, previous_keyboard, previous_video, previous_multiplex
previous_handler:               // the handlers that the hooked vector and vector 9 had before
    .long 0
previous_keyboard:
    .long 0
previous_video:
    .long 0
previous_multiplex:
    .long 0
print_screen_key:               // see keyboard_entry
    .word 0
video_depth:                    // the video BIOS calls under way that video_entry passed on
    .byte 0
video_bypassed:                 // bypass_video_hook changed the vector
    .byte 0
previous_code:                  // the scan code that the keyboard sent last
    .byte 0
