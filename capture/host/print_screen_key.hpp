// The print-screen key among the bytes that the user's terminal sends to the nested shell.
//
// The key is
// - Ctrl-\ (byte 1Ch), which is also what the Linux console's Print Screen key sends;
// - under the kitty keyboard protocol, which a program in the nested shell may turn on: the Print
//   Screen key, CSI 57361 u, with any modifiers (CSI 57361 ; m u, and CSI 57361 ; m : e u with an
//   event type), and Ctrl-\ as that protocol reports it, CSI 92 ; 5 u (the Caps Lock and Num Lock
//   bits of the modifiers aside).
// A press or a repeat is the key; a release (event type 3) is dropped, since the press was never
// passed on. Every other byte goes on unchanged and in order. A sequence may come split across
// reads: its start is held until it is complete, or until it turns out to be something else, or
// until the input goes quiet, and is then passed on as it came.
#pragma once

// The longest start of a key sequence that is ever held, plus the byte that completes it.
constexpr int key_sequence_room = 16;

struct key_scanner {
    char held[key_sequence_room];
    int held_count;
    int phase;
    long numbers[3];  // of ESC [ key ; modifiers : event u, in that order
    int digits;       // of the number being read
};

// A scanner that holds nothing.
void reset_key_scanner(key_scanner* scanner);

// Takes the next byte from the terminal. The bytes that go on to the shell now (at most
// key_sequence_room) are appended to pass at *pass_count, which grows by their number. True when
// the byte completes a press of the print-screen key.
bool scan_key_byte(key_scanner* scanner, char byte, char* pass, int* pass_count);

// Whether the start of a sequence is held, waiting for its next byte.
bool key_scanner_holds(const key_scanner* scanner);

// Passes on what is held, as it came: for when no more input comes for a while.
void release_held_bytes(key_scanner* scanner, char* pass, int* pass_count);
