// Interrupt time: the VGA's registers that a capture's read-pixel calls change, kept and put
// back (interrupt_time_screen.cpp says why). Called from C++: 32-bit near calls, the argument
// in EAX; every register but EAX comes back.

#include "runtime/dos/pc.h"

    .code16

    .equ graphics_port, 0x3CE
    .equ read_map_select, 4
    .equ graphics_mode, 5
    .equ read_mode_1, 0x08
    .equ sequencer_port, 0x3C4
    .equ memory_mode, 4
    .equ chain_4, 0x08
    .equ start_high, 0x0C
    .equ start_low, 0x0D

    .section .interrupt_time.text, "ax"
// int32_t keep_vga_registers(uint16_t mode): on a VGA (function 1Ah of the video BIOS answers
// 1Ah, display 7 or 8), keeps the graphics controller's index, read map and mode register and the
// sequencer's and CRT controller's indexes, sets read mode 0, and returns the CRT controller's
// start address (0 to FFFFh), or -1 for mode 13h with chain 4 off (mode X); -2 on any other
// adapter, where nothing is kept.
    .globl keep_vga_registers
keep_vga_registers:
    pushl %ebx
    pushl %ecx
    pushl %edx
    pushl %esi
    movw %ax, %si
    movw $0x1A00, %ax
    xorw %bx, %bx
    int $0x10
    movl $-2, %ecx
    cmpb $0x1A, %al
    jne 9f
    subb $7, %bl
    cmpb $1, %bl
    ja 9f
    movb $1, registers_kept
    pushw %es
    movw $BIOS_DATA_SEGMENT, %ax
    movw %ax, %es
    movw %es:BIOS_CRTC_PORT, %cx
    popw %es
    movw %cx, kept_crtc_port
    movw %cx, %dx
    inb %dx, %al
    movb %al, kept_crtc_index
    movw $sequencer_port, %dx
    inb %dx, %al
    movb %al, kept_sequencer_index
    movb $memory_mode, %al
    outb %al, %dx
    incw %dx
    inb %dx, %al
    pushw %ax                   // AL: the memory mode
    movw $graphics_port, %dx
    inb %dx, %al
    movb %al, kept_graphics_index
    movb $read_map_select, %al
    outb %al, %dx
    incw %dx
    inb %dx, %al
    movb %al, kept_read_map
    decw %dx
    movb $graphics_mode, %al
    outb %al, %dx
    incw %dx
    inb %dx, %al
    movb %al, kept_mode
    andb $~read_mode_1, %al
    outb %al, %dx
    movw %cx, %dx
    movb $start_high, %al
    outb %al, %dx
    incw %dx
    inb %dx, %al
    movb %al, %ah
    decw %dx
    movb $start_low, %al
    outb %al, %dx
    incw %dx
    inb %dx, %al                // AX: the start address
    popw %dx                    // DL: the memory mode
    movzwl %ax, %ecx
    cmpw $0x13, %si
    jne 9f
    testb $chain_4, %dl
    jnz 9f
    orl $-1, %ecx
9:  movl %ecx, %eax
    popl %esi
    popl %edx
    popl %ecx
    popl %ebx
    retl

// void give_vga_registers_back(): what keep_vga_registers kept, as it was; nothing when it kept
// nothing.
    .globl give_vga_registers_back
give_vga_registers_back:
    cmpb $0, registers_kept
    je 1f
    movb $0, registers_kept
    pushw %dx
    movw $graphics_port, %dx
    movb $read_map_select, %al
    outb %al, %dx
    incw %dx
    movb kept_read_map, %al
    outb %al, %dx
    decw %dx
    movb $graphics_mode, %al
    outb %al, %dx
    incw %dx
    movb kept_mode, %al
    outb %al, %dx
    decw %dx
    movb kept_graphics_index, %al
    outb %al, %dx
    movw $sequencer_port, %dx
    movb kept_sequencer_index, %al
    outb %al, %dx
    movw kept_crtc_port, %dx
    movb kept_crtc_index, %al
    outb %al, %dx
    popw %dx
1:  retl

    .bss
kept_crtc_port:
    .word 0
registers_kept:
    .byte 0
kept_graphics_index:
    .byte 0
kept_read_map:
    .byte 0
kept_mode:
    .byte 0
kept_sequencer_index:
    .byte 0
kept_crtc_index:
    .byte 0
