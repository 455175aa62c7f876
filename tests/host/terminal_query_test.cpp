// The terminal's answers taken out of its input, keys typed meanwhile kept as they came. Asking
// a terminal is tested in tests/terminal.
#include "view/terminal_query.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct scanned {
    std::string passed;  // what went on as typed keys
    terminal_answers answers;
    int last_answer_at;  // the byte after which the device attributes were complete; -1 for none
};

scanned scan(const std::string& input, bool release_at_end) {
    scanned result{"", {}, -1};
    answer_scanner scanner;
    reset_answer_scanner(&scanner);
    for (size_t i = 0; i < input.size(); ++i) {
        char pass[answer_room];
        int count = 0;
        if (scan_answer_byte(&scanner, input[i], pass, &count, &result.answers))
            result.last_answer_at = int(i);
        EXPECT_LE(count, answer_room);
        result.passed.append(pass, size_t(count));
    }
    if (release_at_end) {
        char pass[answer_room];
        int count = 0;
        release_held_answer(&scanner, pass, &count);
        result.passed.append(pass, size_t(count));
    }
    return result;
}

}  // namespace

TEST(TerminalQuery, TheAnswersAreTakenOutAndEveryKeyGoesOnAsItCame) {
    const std::string kitty_ok = "\033_Gi=31;OK\033\\";
    const std::string version = "\033P>|XTerm(379)\033\\";
    const std::string vt340 = "\033[?63;1;2;4;6;9;15;16;22;28c";
    const std::string long_name(100, 'n');
    struct {
        const char* what;
        std::string input;
        std::string passed;
        bool attributes, sixels, kitty;
        std::string version;
    } cases[] = {
        {"all three", kitty_ok + version + vt340, "", true, true, true, "XTerm(379)"},
        {"keys before, between and after", "a" + version + "b" + vt340 + "c", "abc", true, true, false,
         "XTerm(379)"},
        {"attributes without sixels", "\033[?64;1;2;6;9;15;16;17;18;21;22;28c", "", true, false, false, ""},
        {"4 as the terminal's class is no sixels", "\033[?4;6c", "", true, false, false, ""},
        {"a kitty error", "\033_Gi=31;ENOTSUPPORTED:no\033\\\033[?62;c", "", true, false, false, ""},
        // Keys whose sequences begin as answers do.
        {"an arrow key", "\033[A" + vt340, "\033[A", true, true, false, ""},
        {"Escape twice", "\033\033" + vt340, "\033\033", true, true, false, ""},
        {"Alt-P and Alt-_", "\033Px\033_y", "\033Px\033_y", false, false, false, ""},
        {"a line end in a name", "\033P>|na\nme\033\\", "\033P>|na\nme\033\\", false, false, false, ""},
        {"a cursor report is not asked for", "\033[?12;5R", "\033[?12;5R", false, false, false, ""},
        // A name longer than the answers' room is cut to it; a string longer than the room that
        // holds them is no answer.
        {"a long name", "\033P>|" + long_name + "\033\\", "", false, false, false, std::string(63, 'n')},
        {"a string past the room", "\033P>|" + std::string(200, 'n') + "\033\\",
         "\033P>|" + std::string(200, 'n') + "\033\\", false, false, false, ""},
    };
    for (const auto& c : cases) {
        scanned result = scan(c.input, true);
        EXPECT_EQ(result.passed, c.passed) << c.what;
        EXPECT_EQ(result.answers.attributes, c.attributes) << c.what;
        EXPECT_EQ(result.answers.sixels, c.sixels) << c.what;
        EXPECT_EQ(result.answers.kitty_images, c.kitty) << c.what;
        EXPECT_EQ(std::string(result.answers.version), c.version) << c.what;
    }
}

TEST(TerminalQuery, TheAttributesEndTheAnswersAndAStartIsHeldUntilItIsKnown) {
    const std::string answers = "\033P>|tmux 3.3a\033\\\033[?1;2c";
    scanned whole = scan(answers + "x", false);
    EXPECT_EQ(whole.last_answer_at, int(answers.size()) - 1);
    EXPECT_EQ(whole.passed, "x");
    // Cut short: held, and passed on as it came when nothing more comes.
    EXPECT_EQ(scan("\033[?63;1", false).passed, "");
    EXPECT_EQ(scan("\033[?63;1", true).passed, "\033[?63;1");
}

TEST(TerminalQuery, TmuxPassesOnWhatIsInItsStringWithTheEscapesDoubled) {
    EXPECT_EQ(tmux_passthrough("\033[>q\033[c"), "\033Ptmux;\033\033[>q\033\033[c\033\\");
}
