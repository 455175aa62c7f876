/*
 * Checks how numbered file names are built, how a number is read back from a directory entry, and
 * what happens when another file takes the chosen name during a write. The first test works on
 * strings alone, with DOS and POSIX separators and with and without a limit on the base name. The
 * second uses a fresh directory and follows the calls in the order they need: choose the
 * numbering, select a number, begin the file, finish it.
 */
#include "capture/file_numbers.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "capture/output_file.hpp"
#include "tests/host/files.hpp"

namespace {

// The numbered name of the number, or "<none>" when the name has none.
std::string numbered(const std::string& name, const char* separators, int longest_base, int16_t number,
                     size_t room = 64) {
    // The name is edited in place, so the string is first stretched to the full room, padded with
    // zero bytes. Returning c_str() cuts the padding off again.
    std::string text = name;
    text.resize(room);
    char* digits = make_numbered_name(text.data(), room, separators, longest_base);
    if (digits == nullptr) return "<none>";
    set_file_number(digits, number);
    return text.c_str();
}

}  // namespace

TEST(FileNumbers, NamesTheFilesAndReadsTheirNumbersBack) {
    const char* dos = "\\/:";
    const char* posix = "/";
    struct {
        std::string name;
        const char* separators;
        int longest_base;
        int16_t number;
        std::string expected;
    } cases[] = {
        {"C:\\PIC.RLE", dos, 5, 1, "C:\\PIC001.RLE"},
        {"C:\\PICTURES.RLE", dos, 5, 12, "C:\\PICTU012.RLE"},
        {"C:\\DIR.X\\PICTURES", dos, 5, 999, "C:\\DIR.X\\PICTU999"},
        {"A:PIC.", dos, 5, 3, "A:PIC003."},
        {"shots/pic.rle", posix, no_base_limit, 1, "shots/pic001.rle"},
        {"a.long.base.name.rle", posix, no_base_limit, 42, "a.long.base.name042.rle"},
        {"shots.d/pic", posix, no_base_limit, 7, "shots.d/pic007"},
        {".rle", posix, no_base_limit, 1, ".rle001"},
        // No base name to number.
        {"C:\\", dos, 5, 1, "<none>"},
        {"shots/", posix, no_base_limit, 1, "<none>"},
        {"", posix, no_base_limit, 1, "<none>"},
    };
    for (auto& c : cases) EXPECT_EQ(numbered(c.name, c.separators, c.longest_base, c.number), c.expected) << c.name;
    // The digits need room; the exact fit is enough.
    EXPECT_EQ(numbered("pic.rle", posix, no_base_limit, 1, 11), "pic001.rle");
    // pic.rle has 7 characters; three digits make 10, and the terminating zero needs the eleventh
    // byte.
    EXPECT_EQ(numbered("pic.rle", posix, no_base_limit, 1, 10), "<none>");

    char name[] = "C:\\PICTU000.RLE\0";
    char* part = last_part_of(name, dos);
    // The digits of PICTU000.RLE start after the five letters of PICTU. An entry has to match the
    // text before and after them and hold exactly three digits there; otherwise the number is -1,
    // which keeps it apart from a real 0.
    char* digits = part + 5;
    struct {
        const char* entry;
        bool fold_case;
        int16_t number;
    } entries[] = {
        {"PICTU002.RLE", true, 2},  {"pictu017.rle", true, 17}, {"pictu017.rle", false, -1},
        {"PICTU000.RLE", true, 0},  {"PICTU.RLE", true, -1},    {"PICTU02.RLE", true, -1},
        {"PICTU0020.RLE", true, -1}, {"PICTU0A2.RLE", true, -1}, {"PICTU002.RLX", true, -1},
        {"PICTU002.RLE2", true, -1}, {"PICTU002", true, -1},     {"", true, -1},
    };
    for (auto& e : entries) EXPECT_EQ(file_number_of(e.entry, part, digits, e.fold_case), e.number) << e.entry;
}

TEST(FileNumbers, AFileThatTakesTheNameWhileItsPictureIsWrittenStays) {
    temp_dir dir;
    const std::string name = dir / "pic.rle";
    // In an empty directory the first free number is 1.
    ASSERT_EQ(choose_numbered_files(name.c_str()), 1);
    use_numbered_file(1);
    FILE* stream = begin_output_file();
    ASSERT_NE(stream, nullptr);
    fputs("the picture", stream);
    // The name is taken after the output has begun and before it is finished, so a check made only
    // at the start would miss it. Finishing must report failure and leave these bytes alone.
    write_file(dir / "pic001.rle", "mine");
    EXPECT_FALSE(finish_output_file(stream));
    EXPECT_EQ(read_file(dir / "pic001.rle"), "mine");
    // Nothing is left beside it.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) entries += entry.exists();
    EXPECT_EQ(entries, 1);
}
