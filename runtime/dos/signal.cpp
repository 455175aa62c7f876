#include <signal.h>
#include <stdint.h>

#include "runtime/dos/break_key.hpp"
#include "runtime/dos/dos_call.hpp"

// break_entry.S
extern "C" void break_entry();
extern "C" uint32_t previous_break;

namespace {

// DOS raises it on Ctrl-C and Ctrl-Break.
constexpr uint16_t break_vector = BREAK_VECTOR;

}  // namespace

extern "C" {

void (*dos_break_handler)(int) = SIG_DFL;

void (*signal(int number, void (*handler)(int)))(int) {
    if (number != SIGINT) return SIG_ERR;
    // DOS puts interrupt 23h back from the program segment prefix when the program ends, so
    // the hook needs no undoing.
    static bool hooked = false;
    if (!hooked) {
        // Function 35h gives the vector in ES:BX.
        uint16_t segment = 0;
        uint16_t bx = dos_call_with_segment(dos::get_vector | break_vector, 0, 0, 0, segment).bx;
        previous_break = uint32_t(segment) << 16 | bx;
        dos_call(dos::set_vector | break_vector, 0, 0,
                 dos_offset(reinterpret_cast<const void*>(&break_entry)));
        hooked = true;
    }
    void (*previous)(int) = dos_break_handler;
    dos_break_handler = handler;
    return previous;
}
}
