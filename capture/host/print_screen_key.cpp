#include "capture/host/print_screen_key.hpp"

namespace {

constexpr char control_backslash = 0x1C;
constexpr char escape = 0x1B;

constexpr long print_screen_code = 57361;
constexpr long backslash_code = 92;
constexpr long control_bit = 4;
constexpr long lock_bits = 64 | 128;  // Caps Lock, Num Lock
constexpr long release_event = 3;

// Where in ESC [ key ; modifiers : event u the scanner is.
enum phase { idle, after_escape, in_key, in_modifiers, in_event };

constexpr int most_key_digits = 5;
constexpr int most_modifier_digits = 3;
constexpr int most_event_digits = 1;

void hold(key_scanner* scanner, char byte, int next_phase) {
    scanner->held[scanner->held_count++] = byte;
    scanner->phase = next_phase;
}

bool add_digit(long* number, char byte, int* digits, int most) {
    if (byte < '0' || byte > '9' || *digits == most) return false;
    *number = *number * 10 + (byte - '0');
    ++*digits;
    return true;
}

bool is_the_key(const key_scanner* scanner) {
    if (scanner->key == print_screen_code) return true;
    long bits = scanner->modifiers - 1;  // the protocol sends 1 + the modifier bits
    return scanner->key == backslash_code && (bits & ~lock_bits) == control_bit;
}

}  // namespace

void reset_key_scanner(key_scanner* scanner) {
    scanner->held_count = 0;
    scanner->phase = idle;
    scanner->key = 0;
    scanner->modifiers = 1;
    scanner->event = 1;
    scanner->digits = 0;
}

bool key_scanner_holds(const key_scanner* scanner) { return scanner->held_count > 0; }

void release_held_bytes(key_scanner* scanner, char* pass, int* pass_count) {
    for (int i = 0; i < scanner->held_count; ++i) pass[(*pass_count)++] = scanner->held[i];
    reset_key_scanner(scanner);
}

bool scan_key_byte(key_scanner* scanner, char byte, char* pass, int* pass_count) {
    switch (scanner->phase) {
        case idle:
            if (byte == control_backslash) return true;
            if (byte == escape) {
                hold(scanner, byte, after_escape);
                return false;
            }
            pass[(*pass_count)++] = byte;
            return false;
        case after_escape:
            if (byte == '[') {
                hold(scanner, byte, in_key);
                return false;
            }
            break;
        case in_key:
            if (add_digit(&scanner->key, byte, &scanner->digits, most_key_digits)) {
                hold(scanner, byte, in_key);
                return false;
            }
            if (scanner->digits > 0 && byte == ';') {
                scanner->modifiers = 0;
                scanner->digits = 0;
                hold(scanner, byte, in_modifiers);
                return false;
            }
            if (scanner->digits > 0 && byte == 'u') goto complete;
            break;
        case in_modifiers:
            if (add_digit(&scanner->modifiers, byte, &scanner->digits, most_modifier_digits)) {
                hold(scanner, byte, in_modifiers);
                return false;
            }
            if (scanner->digits > 0 && byte == ':') {
                scanner->event = 0;
                scanner->digits = 0;
                hold(scanner, byte, in_event);
                return false;
            }
            if (scanner->digits > 0 && byte == 'u') goto complete;
            break;
        case in_event:
            if (add_digit(&scanner->event, byte, &scanner->digits, most_event_digits)) {
                hold(scanner, byte, in_event);
                return false;
            }
            if (scanner->digits > 0 && byte == 'u') goto complete;
            break;
    }
    // Not the key after all: what was held goes on as it came, and the byte starts afresh.
    release_held_bytes(scanner, pass, pass_count);
    return scan_key_byte(scanner, byte, pass, pass_count);

complete:
    if (is_the_key(scanner)) {
        bool pressed = scanner->event != release_event;
        reset_key_scanner(scanner);
        return pressed;
    }
    release_held_bytes(scanner, pass, pass_count);
    pass[(*pass_count)++] = byte;
    return false;
}
