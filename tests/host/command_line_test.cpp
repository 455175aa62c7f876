/*
 * Runs read_command_line over tables of argument lists and compares each setting and the file name
 * with what the table expects. Both tests go through read, which builds an argument array as a
 * program would receive it and copies the results out. The first table covers the order of the
 * options, the defaults and missing arguments; the second covers how the text after -x and -y
 * becomes a number.
 */
#include "capture/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/capture.hpp"

namespace {

struct settings {
    int column_scale, x_offset, y_offset, pair_rule;
    // A string and not a pointer, because the name that the parser returns may point into the
    // words of read, which are gone once read returns.
    std::string file;
    bool numbered = false;
};

// The words are taken by value, so that the argument array can point at writable characters which
// live until the result has been copied.
settings read(std::vector<std::string> words) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("rlegrab"));
    for (std::string& word : words) argv.push_back(word.data());
    int argc = int(argv.size());
    // Nothing after the arguments: a missing argument must not be read from past the list.
    sampling_settings s = {};
    bool numbered = false;
    const char* file = read_command_line(argc, argv.data(), s, numbered);
    return {s.column_scale, s.x_offset, s.y_offset, s.pair_rule, file, numbered};
}

}  // namespace

TEST(CommandLine, OptionsInTheirOrderThenTheFileName) {
    struct {
        std::vector<std::string> arguments;
        settings expected;
    } cases[] = {
        {{}, {1, 32, 5, 0, ""}},
        {{"pic"}, {1, 32, 5, 0, "pic"}},
        {{"-h", "pic"}, {2, 32, 5, 0, "pic"}},
        {{"-hw", "pic"}, {2, 32, 5, 1, "pic"}},
        {{"-hb", "pic"}, {2, 32, 5, 2, "pic"}},
        {{"-h", "-hw", "-hb", "pic"}, {2, 32, 5, 2, "pic"}},
        {{"-h", "-hw", "-hb", "-x", "7", "-y", "9", "pic", "more"}, {2, 7, 9, 2, "pic"}},
        // Out of order, twice, or not quite an option: the file name, and the rest ignored.
        {{"-hw", "-h", "pic"}, {2, 32, 5, 1, "-h"}},
        {{"-y", "3", "-x", "4", "pic"}, {1, 32, 3, 0, "-x"}},
        {{"-x", "3", "-x", "4", "pic"}, {1, 3, 5, 0, "-x"}},
        {{"-x", "3", "-h", "pic"}, {1, 3, 5, 0, "-h"}},
        {{"-H", "pic"}, {1, 32, 5, 0, "-H"}},
        {{"-hx", "pic"}, {1, 32, 5, 0, "-hx"}},
        {{"-h2", "pic"}, {1, 32, 5, 0, "-h2"}},
        // The argument after -x or -y is its value, whatever it holds.
        {{"-x", "-y", "4", "pic"}, {1, 0, 5, 0, "4"}},
        // Missing at the end of the command line: an empty value and an empty name.
        {{"-x"}, {1, 0, 5, 0, ""}},
        {{"-x", "5", "-y"}, {1, 5, 0, 0, ""}},
        {{"-h", "-y", "8"}, {2, 32, 8, 0, ""}},
        // -n comes first of all.
        {{"-n", "pic"}, {1, 32, 5, 0, "pic", true}},
        {{"-n", "-hw", "-x", "7", "-y", "9", "pic"}, {2, 7, 9, 1, "pic", true}},
        {{"-n"}, {1, 32, 5, 0, "", true}},
        {{"-h", "-n", "pic"}, {2, 32, 5, 0, "-n"}},
        {{"-n", "-n", "pic"}, {1, 32, 5, 0, "-n", true}},
        {{"-N", "pic"}, {1, 32, 5, 0, "-N"}},
    };
    // Every field is compared even after one has failed, and the joined arguments in the message
    // tell which row it was. In the rows, a later pair option wins: -hw gives rule 1, and -hb
    // after it gives 2.
    for (auto& c : cases) {
        settings got = read(c.arguments);
        std::string line;
        for (auto& a : c.arguments) line += " " + a;
        EXPECT_EQ(got.column_scale, c.expected.column_scale) << line;
        EXPECT_EQ(got.x_offset, c.expected.x_offset) << line;
        EXPECT_EQ(got.y_offset, c.expected.y_offset) << line;
        EXPECT_EQ(got.pair_rule, c.expected.pair_rule) << line;
        EXPECT_EQ(got.file, c.expected.file) << line;
        EXPECT_EQ(got.numbered, c.expected.numbered) << line;
    }
}

// Digits are read up to the first other character, and the result wraps as a signed 16-bit number:
// 70000 - 65536 = 4464, and 32768 becomes -32768. Text without leading digits gives 0.
TEST(CommandLine, ValuesAreDecimalKeptToTheirLow16Bits) {
    struct {
        const char* text;
        int value;
    } cases[] = {
        {"12abc", 12},     {"abc", 0},      {"", 0},          {"-5", -5},        {"+7", 7},
        {"1-2", 1},        {"65535", -1},   {"32767", 32767}, {"32768", -32768}, {"65536", 0},
        {"-32769", 32767}, {"70000", 4464}, {"007", 7},
    };
    // Both options run through the same table, so a difference in how -x and -y read their values
    // shows up here.
    for (auto& c : cases) {
        EXPECT_EQ(read({"-x", c.text, "pic"}).x_offset, c.value) << "-x " << c.text;
        EXPECT_EQ(read({"-y", c.text, "pic"}).y_offset, c.value) << "-y " << c.text;
    }
}
