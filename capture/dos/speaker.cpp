// The signals of a print-screen request on the PC speaker. The timer's channel 2 makes the tone
// while port 61h lets it reach the speaker; the same channel times the tone and the pause
// between two: its count starts again at every half period of the tone, so the beep lasts a
// known number of half periods whatever the processor's speed, and nothing else of the machine
// (no other channel, no DOS or BIOS call, no interrupt) is needed for it. Interrupts are enabled
// while the signal sounds, as the BIOS's own print-screen routine enables them, and the flags
// are given back as they were. Port 61h is given back exactly as it was found; channel 2 keeps
// the tone's divisor, as after the BIOS's own beep: a program that sounds the speaker sets its
// divisor for each note.
#include "capture/outcome_beep.hpp"

#include "runtime/dos/ports.hpp"
#include "runtime/lifetime.hpp"

namespace {

constexpr uint16_t timer_channel_2 = 0x42;
constexpr uint16_t timer_control = 0x43;
constexpr uint16_t speaker_port = 0x61;
// Port 61h: bit 0 gates channel 2, bit 1 lets its output reach the speaker.
constexpr uint8_t timer_gate = 0x01;
constexpr uint8_t speaker_on = 0x02;
// Channel 2, low byte then high byte, mode 3 (square wave), binary.
constexpr uint8_t channel_2_square_wave = 0xB6;
constexpr uint8_t latch_channel_2 = 0x80;
constexpr uint32_t timer_hertz = 1193182;

// A tone and the time that it lasts, in half periods of its own wave.
struct tone {
    uint16_t divisor;
    uint16_t half_periods;
};
constexpr tone tone_of(uint32_t hertz, uint32_t milliseconds) {
    return {uint16_t(timer_hertz / hertz), uint16_t(hertz * 2 * milliseconds / 1000)};
}
// A capture taken: one short, high beep. Not kept: two long, low ones with a pause between.
constexpr tone taken_beep = tone_of(1200, 60);
constexpr tone not_kept_beep = tone_of(300, 100);
constexpr tone not_kept_pause = tone_of(300, 80);

// Never more reads of the count than this for one half period: a timer that does not count
// ends the wait, and every wait after it, instead of holding the program for ever.
constexpr uint32_t most_reads_a_half_period = 65536;

INTERRUPT_TIME_CODE uint16_t channel_2_count() {
    port_out(timer_control, latch_channel_2);
    uint8_t low = port_in(timer_channel_2);
    uint8_t high = port_in(timer_channel_2);
    return uint16_t(high << 8 | low);
}

// Waits while channel 2 runs through so many half periods: in mode 3 its count falls from the
// divisor and starts again from it at each one. False when the timer did not count.
INTERRUPT_TIME_CODE bool wait_half_periods(uint16_t half_periods) {
    uint16_t before = channel_2_count();
    while (half_periods-- != 0) {
        uint32_t reads = most_reads_a_half_period;
        for (;;) {
            uint16_t now = channel_2_count();
            bool started_again = now > before;
            before = now;
            if (started_again) break;
            if (--reads == 0) return false;
        }
    }
    return true;
}

// Channel 2 at the tone, running, and for the tone's time heard or not; false when the timer did
// not count.
INTERRUPT_TIME_CODE bool sound(uint8_t found, const tone& t, bool heard) {
    port_out(timer_control, channel_2_square_wave);
    port_out(timer_channel_2, uint8_t(t.divisor));
    port_out(timer_channel_2, uint8_t(t.divisor >> 8));
    uint8_t running = uint8_t((found & ~speaker_on) | timer_gate);
    port_out(speaker_port, heard ? uint8_t(running | speaker_on) : running);
    return wait_half_periods(t.half_periods);
}

}  // namespace

INTERRUPT_TIME_CODE void beep_outcome(capture_outcome outcome) {
    uint32_t flags = enable_interrupts();
    uint8_t found = port_in(speaker_port);
    if (outcome != not_kept)
        sound(found, taken_beep, true);
    else
        sound(found, not_kept_beep, true) && sound(found, not_kept_pause, false) && sound(found, not_kept_beep, true);
    port_out(speaker_port, found);
    give_flags_back(flags);
}
