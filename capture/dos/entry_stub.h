// The entry stub of the print-screen hook, as interrupt_entry.S lays it out and the hook's C++
// code fills it in (hook_state.hpp): the offsets of its fields, for both. Only #define lines, so
// that the assembler takes it too.
//
// The vector points at the stub's code, at offset 0: it pushes EBX, loads the stub's own address
// into BX and jumps to the common entry, which reads the fields through CS:BX.
#pragma once

#define STUB_CODE_SIZE 8
#define STUB_HANDLER 8           // the handler, a near 32-bit pointer
#define STUB_STACK_SIZE 12       // the handler stack's size in bytes
#define STUB_DATA_SEGMENT 14     // the program's segment, for DS, ES and SS
#define STUB_INTERRUPTED_ESP 16  // the interrupted SS:SP while the handler runs (ESP whole)
#define STUB_INTERRUPTED_SS 20
#define STUB_BUSY 22  // the handler runs, or the shell has not started: a request is dropped
#define STUB_SIZE 23

// The installed check of a running RLEGRAB, on the multiplex interrupt 2Fh, as resident programs
// answer theirs: AX the check (its number in AH, 00h in AL), BX and CX the question; a running
// RLEGRAB answers AL = FFh and BX the answer. Any other program leaves them, or gives another
// answer.
#define MULTIPLEX_CHECK 0xD200
#define MULTIPLEX_QUESTION_BX 0x4C52  // "RL"
#define MULTIPLEX_QUESTION_CX 0x4745  // "EG"
#define MULTIPLEX_ANSWER_BX 0x4252    // "RB"
