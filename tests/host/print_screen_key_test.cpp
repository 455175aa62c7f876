// The print-screen key among the bytes from the terminal, over reads that split them anywhere.
#include "capture/host/print_screen_key.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Compared by content with each read, so no case can use this text as real input.
constexpr const char* quiet = "<quiet>";  // between two reads: no more input for a while
constexpr const char* key = "<key>";      // in the result: a press of the print-screen key

// What goes on to the shell, with each press of the key where it came.
std::string scan(const std::vector<std::string>& reads) {
    // One scanner serves all the reads of a case, so a sequence begun in one read can be completed
    // in a later one.
    key_scanner scanner;
    reset_key_scanner(&scanner);
    std::string result;
    for (const std::string& read : reads) {
        char pass[key_sequence_room];
        int count = 0;
        if (read == quiet) {
            // Nothing more is coming, so a held start of a sequence goes on as typing. After
            // "\033[573" and a quiet spell, "61u" is plain text and no press is reported.
            release_held_bytes(&scanner, pass, &count);
            result.append(pass, size_t(count));
            continue;
        }
        for (char byte : read) {
            count = 0;
            bool pressed = scan_key_byte(&scanner, byte, pass, &count);
            EXPECT_LE(count, key_sequence_room);
            result.append(pass, size_t(count));
            if (pressed) result += key;
        }
    }
    // Bytes still held here do not show in the result; a case that wants them must end its reads
    // with quiet.
    return result;
}

}  // namespace

TEST(PrintScreenKey, TakesTheKeyAndPassesEverythingElseAsItCame) {
    struct {
        const char* what;
        // A hex escape swallows every hex digit after it, so "\x1c" followed by c or d needs the
        // literal to end there, as in the case that splits "ab\x1c" from "cd".
        std::vector<std::string> reads;
        // In the kitty cases the number after the semicolon is 1 plus the modifier bits: 5 is
        // Ctrl, 6 adds Shift, and 133 is Ctrl with Num Lock, which must still count as a press.
        std::string result;
    } cases[] = {
        {"typing", {"ls -l\r"}, "ls -l\r"},
        {"Ctrl-\\ among typing", {"ab\x1c", "cd"}, "ab<key>cd"},
        {"Ctrl-\\ twice", {"\x1c\x1c"}, "<key><key>"},
        {"kitty Print Screen", {"\033[57361u"}, "<key>"},
        {"kitty Print Screen, split", {"x\033", "[573", "61", "uy"}, "x<key>y"},
        {"kitty Shift+Print Screen", {"\033[57361;2u"}, "<key>"},
        {"kitty Print Screen, press and repeat", {"\033[57361;1:1u\033[57361;1:2u"}, "<key><key>"},
        {"kitty Print Screen, release dropped", {"\033[57361;1:3u"}, ""},
        {"kitty Ctrl-\\", {"\033[92;5u"}, "<key>"},
        {"kitty Ctrl-\\ with Num Lock", {"\033[92;133u"}, "<key>"},
        {"kitty Ctrl+Shift-\\", {"\033[92;6u"}, "\033[92;6u"},
        {"kitty \\", {"\033[92u"}, "\033[92u"},
        {"kitty Ctrl-a", {"\033[97;5u"}, "\033[97;5u"},
        {"a cursor key", {"\033[A", "\033[1;5A"}, "\033[A\033[1;5A"},
        {"a function key", {"\033[15~"}, "\033[15~"},
        {"the key's code with another ending", {"\033[57361~"}, "\033[57361~"},
        {"a longer code", {"\033[573610u"}, "\033[573610u"},
        {"a mouse report", {"\033[<0;10;5M"}, "\033[<0;10;5M"},
        {"Alt-x", {"\033x"}, "\033x"},
        {"Escape, then the sequence", {"\033\033[57361u"}, "\033<key>"},
        {"Ctrl-\\ inside a sequence", {"\033[5\x1c"}, "\033[5<key>"},
        {"Escape alone, then quiet", {"\033", quiet, "i"}, "\033i"},
        {"a start that goes quiet", {"\033[573", quiet, "61u"}, "\033[57361u"},
    };
    for (const auto& c : cases) EXPECT_EQ(scan(c.reads), c.result) << c.what;
}
