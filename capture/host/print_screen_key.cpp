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
enum number { key, modifiers, event };

// The three numbers in turn: how many digits each may have, and the byte that leads on to the
// next one (none after the event type).
struct number_rule {
    int most_digits;
    char next;
};
constexpr number_rule number_rules[] = {{5, ';'}, {3, ':'}, {1, '\0'}};

void hold(key_scanner* scanner, char byte, int next_phase) {
    scanner->held[scanner->held_count++] = byte;
    scanner->phase = next_phase;
}

bool is_the_key(const key_scanner* scanner) {
    if (scanner->numbers[key] == print_screen_code) return true;
    long bits = scanner->numbers[modifiers] - 1;  // the protocol sends 1 + the modifier bits
    return scanner->numbers[key] == backslash_code && (bits & ~lock_bits) == control_bit;
}

}  // namespace

void reset_key_scanner(key_scanner* scanner) {
    scanner->held_count = 0;
    scanner->phase = idle;
    // A number left out has the protocol's default: no modifiers, a press.
    scanner->numbers[key] = 0;
    scanner->numbers[modifiers] = 1;
    scanner->numbers[event] = 1;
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
        case in_modifiers:
        case in_event: {
            int field = scanner->phase - in_key;
            const number_rule& rule = number_rules[field];
            if (byte >= '0' && byte <= '9' && scanner->digits < rule.most_digits) {
                long* value = &scanner->numbers[field];
                *value = (scanner->digits == 0 ? 0 : *value * 10) + (byte - '0');
                ++scanner->digits;
                hold(scanner, byte, scanner->phase);
                return false;
            }
            if (scanner->digits == 0) break;
            if (rule.next != '\0' && byte == rule.next) {
                scanner->digits = 0;
                hold(scanner, byte, scanner->phase + 1);
                return false;
            }
            if (byte == 'u') goto complete;
            break;
        }
    }
    // Not the key after all: what was held goes on as it came, and the byte starts afresh.
    release_held_bytes(scanner, pass, pass_count);
    return scan_key_byte(scanner, byte, pass, pass_count);

complete:
    if (is_the_key(scanner)) {
        bool pressed = scanner->numbers[event] != release_event;
        reset_key_scanner(scanner);
        return pressed;
    }
    release_held_bytes(scanner, pass, pass_count);
    pass[(*pass_count)++] = byte;
    return false;
}
