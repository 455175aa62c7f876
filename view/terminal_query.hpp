// What the terminal says it draws, asked of the terminal itself: the environment's variables
// name the terminal that set them, and ssh, su or a terminal started from another's carry them
// wrongly or not at all.
//
// Three questions go to the terminal, each answered by a reply on its input: the kitty graphics
// query (a picture of one pixel that is only checked, not shown: kitty and the terminals that
// speak its protocol answer OK), XTVERSION (the terminal's name and version: "XTerm(379)",
// "tmux 3.3a") and last the primary device attributes, which every terminal answers, a 4 among
// them where it draws sixels. Terminals answer in the order asked, so the attributes are the last
// answer: once they are in, nothing more comes.
//
// Inside tmux the answers are tmux's own. tmux passes a sequence on to the terminal outside it,
// wrapped in its passthrough string, when its option allow-passthrough is on (tmux 3.3 and later;
// earlier ones always pass it on); the questions are then asked of that terminal again through
// tmux, and its answers come back through tmux. tmux is asked for the option's value (its own
// client, `tmux display-message`) where the pane names its server (TMUX and TMUX_PANE); where it
// does not (tmux on another machine, reached by ssh), the questions go through anyway, and no
// answer in time means no passthrough.
//
// The input is the user's, so the asking keeps to it:
// - It is asked only when standard input is the same terminal as standard output, the program is
//   in its foreground, and no typed key waits: a key typed ahead is never read by the view.
// - While the view waits, the terminal neither echoes nor edits lines. The answers are taken out
//   of what comes; a key typed meanwhile is kept and read by the program before anything else on
//   standard input.
// - An answer waited for longest_answer_wait and more is not waited for: the terminal is taken
//   for one that does not answer. Until the answer does come (a slow link may bring it late), the
//   terminal does not echo, and the program's reads of standard input go through the view, which
//   takes the answer out; at the view's end (give_input_back) it is waited for once more, up to
//   twice the wait after the question, so that it reaches neither the program's line nor the
//   shell after it.
#pragma once

#include <stddef.h>

#include <string>

// What one terminal answered.
struct terminal_answers {
    bool attributes;    // its primary device attributes came: it answered everything it would
    bool sixels;        // and they include sixel graphics
    bool kitty_images;  // it took the kitty graphics query
    char version[64];   // its XTVERSION, printable ASCII; empty when it gave none
};

// What the terminal was found to draw with, as ask_terminal found it out.
struct terminal_report {
    bool asked;                 // the questions went out (see above for when they do not)
    terminal_answers terminal;  // the answers of the terminal on standard output (tmux's in tmux)
    bool through_tmux;          // tmux passes sequences on to the terminal outside it...
    terminal_answers outside;   // ...and that terminal answered this
};

// Asks the terminal on standard input and output, as described above, unless there is no terminal
// to ask. For the program's thread, with the signals that end the program blocked: the terminal's
// modes are not its own while it waits.
terminal_report ask_terminal(char** environment);

// The terminal's input as it was before the asking, with a late answer still awaited read away
// first (see above). For every end of the view: a text mode, the program's end, a signal that ends
// it or stops it.
void give_input_back();
// The same, without the wait: for a signal handler.
void give_input_back_at_once();
// After a stop: the input as the asking left it again, while an answer is still awaited.
void take_input_again();

// Sequences for the terminal outside tmux, as tmux passes them on: in its passthrough string,
// every escape character doubled.
std::string tmux_passthrough(const std::string& sequences);
// The answers are tmux's own: its XTVERSION is "tmux VERSION".
bool is_tmux(const terminal_answers& answers);

// Everything to the terminal on standard output, waiting while it takes no more (it may be
// non-blocking); false when it fails.
bool write_to_terminal(const char* bytes, size_t size);

// The value of a variable in the environment; nullptr when it is not there.
const char* environment_value(char** environment, const char* name);

// Reads a terminal's input byte by byte and takes the answers out of it: the device attributes
// (CSI ? ... c), XTVERSION (DCS > | ... ST) and the kitty graphics answer (APC G ... ST). Every
// other byte, a typed key, goes on unchanged and in order; the start of a sequence is held until
// it is complete or turns out to be something else (a key's sequence, such as an arrow's).
constexpr int answer_room = 128;  // the longest answer held; a longer sequence is no answer
struct answer_scanner {
    char held[answer_room];
    int held_count;
    int state;
};
void reset_answer_scanner(answer_scanner* scanner);
// Takes one byte. The bytes that go on now (at most answer_room) are appended to pass at
// *pass_count; an answer that the byte completes is entered in answers. True when the byte
// completes the device attributes, the last answer.
bool scan_answer_byte(answer_scanner* scanner, char byte, char* pass, int* pass_count,
                      terminal_answers* answers);
// Passes on what is held, as it came: for when the input ends or nothing more is awaited.
void release_held_answer(answer_scanner* scanner, char* pass, int* pass_count);
