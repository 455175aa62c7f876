// The numbers of DOS and of the PC that the C++ code and the assembly share: DOS's functions,
// the interrupt vectors, the BIOS's data area, the program segment prefix's terminate address.
// Only #define lines, so that the assembler takes it too; C++ code names the functions through
// dos_call.hpp (dos::write_file) and the rest through dos_memory.hpp.
#pragma once

// The interrupt vectors.
#define PRINT_SCREEN_VECTOR 0x05
#define KEYBOARD_VECTOR 0x09
#define VIDEO_VECTOR 0x10
#define DOS_VECTOR 0x21
#define TERMINATE_VECTOR 0x22
#define BREAK_VECTOR 0x23
#define MULTIPLEX_VECTOR 0x2F

// The BIOS's data area, in its segment.
#define BIOS_DATA_SEGMENT 0x40
#define BIOS_SHIFT_STATE 0x17            // bits 0 and 1: a Shift key is down; bit 2: Ctrl
#define BIOS_KEYBOARD_TAIL 0x1C          // where the next key goes into the keyboard buffer
#define BIOS_VIDEO_MODE 0x49             // the mode that the BIOS was last set to
#define BIOS_PAGE_SIZE 0x4C              // the bytes of a display page in that mode
#define BIOS_ACTIVE_PAGE 0x62            // the display page that the BIOS shows
#define BIOS_CRTC_PORT 0x63              // the CRT controller's index port: 3D4h, or 3B4h
#define BIOS_TIMER_TICKS 0x6C            // the timer's ticks since midnight, a double word

// The keyboard controller's data port: the scan code of the last key.
#define KEYBOARD_PORT 0x60

// In the program segment prefix: the terminate address, the copy of vector 22h that DOS leaves
// the program through.
#define PSP_TERMINATE_ADDRESS 0x0A

// DOS's functions (interrupt 21h), each by the value of AX that asks for it: the function in AH
// and, where it takes one, the subfunction or the access mode in AL.
#define DOS_WRITE_TEXT 0x0900                   // DS:DX a text that ends at a $
#define DOS_SET_DRIVE 0x0E00             // DL: the drive, 0 for A:
#define DOS_CURRENT_DRIVE 0x1900         // AL: the drive, 0 for A:
#define DOS_SET_TRANSFER_AREA 0x1A00     // DS:DX the disk transfer area, where a search puts what it finds
#define DOS_SET_VECTOR 0x2500            // with the vector in AL; DS:DX the handler
#define DOS_TRANSFER_AREA 0x2F00         // ES:BX the disk transfer area
#define DOS_VERSION 0x3000               // AL: the major version, 0 on DOS 1
#define DOS_GET_VECTOR 0x3500            // with the vector in AL; ES:BX the handler
#define DOS_MAKE_DIRECTORY 0x3900        // DS:DX the name
#define DOS_REMOVE_DIRECTORY 0x3A00      // DS:DX the name
#define DOS_CHANGE_DIRECTORY 0x3B00      // DS:DX the name
#define DOS_CREATE_FILE 0x3C00           // DS:DX the name, CX the attributes; AX the handle
#define DOS_OPEN_FOR_READING 0x3D00      // DS:DX the name; AX the handle
#define DOS_OPEN_FOR_UPDATE 0x3D02       // DS:DX the name; AX the handle
#define DOS_CLOSE_FILE 0x3E00            // BX the handle
#define DOS_READ_FILE 0x3F00             // BX the handle, CX the bytes, DS:DX the buffer; AX the bytes read
#define DOS_WRITE_FILE 0x4000            // BX the handle, CX the bytes, DS:DX the bytes; AX the bytes written
#define DOS_REMOVE_FILE 0x4100           // DS:DX the name
#define DOS_SEEK_FROM_HERE 0x4201        // BX the handle, CX:DX the distance
#define DOS_FILE_ATTRIBUTES 0x4300       // DS:DX the name; CX the attributes
#define DOS_DEVICE_INFORMATION 0x4400    // BX the handle; DX bit 7: a device
#define DOS_CURRENT_DIRECTORY 0x4700     // DL the drive (0 the current one, 1 A:), DS:SI 64 bytes
#define DOS_ALLOCATE_MEMORY 0x4800       // BX paragraphs; AX the block, or BX the largest free one
#define DOS_FREE_MEMORY 0x4900           // ES the block
#define DOS_RESIZE_MEMORY 0x4A00         // ES the block, BX paragraphs
#define DOS_EXECUTE_PROGRAM 0x4B00       // DS:DX the program, ES:BX the parameter block
#define DOS_END_PROGRAM 0x4C00           // with the status in AL
#define DOS_CHILD_STATUS 0x4D00          // AL: the status of the program that ended last
#define DOS_FIND_FIRST 0x4E00            // DS:DX the pattern, CX the attributes searched besides files
#define DOS_FIND_NEXT 0x4F00             // the next match of the search in the disk transfer area
#define DOS_SET_PROGRAM_SEGMENT 0x5000   // BX the program segment prefix that DOS takes as current
#define DOS_LIST_OF_LISTS 0x5200         // ES:BX DOS's list of lists (the first arena header a word below)
#define DOS_ALLOCATION_STRATEGY 0x5800   // AX the strategy (DOS 5: 40h and up take upper memory)
#define DOS_SET_ALLOCATION_STRATEGY 0x5801  // BX the strategy
#define DOS_UPPER_MEMORY_LINK 0x5802     // AL 1 when the upper memory blocks are in DOS's chain
#define DOS_SET_UPPER_MEMORY_LINK 0x5803  // BX 1 to link them, 0 to unlink
#define DOS_RENAME_FILE 0x5600           // DS:DX the old name, ES:DI the new one
#define DOS_CREATE_UNIQUE_FILE 0x5A00    // DS:DX a directory ending in a backslash, to which DOS adds
                                         // the name it makes up; CX the attributes; AX the handle
#define DOS_CREATE_NEW_FILE 0x5B00       // DS:DX the name, CX the attributes; AX the handle
#define DOS_WHOLE_NAME 0x6000            // DS:SI the name, ES:DI 128 bytes for the whole name
