#include "bios/host/adapter_model.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "bios/video.hpp"
#include "tests/host/files.hpp"
#include "tests/host/screen.hpp"

namespace {

// The model's own pixel functions, asked directly: the video operations never ask it for a
// position off the raster.
void model_write(int row, int column, uint8_t colour) {
    registers regs = {};
    regs.x = {uint16_t(0x0C00 | colour), 0, uint16_t(column), uint16_t(row), 0, 0, 0, 0};
    adapter_video_interrupt(&regs);
}

uint8_t model_read(int row, int column) {
    registers regs = {};
    regs.x = {0x0D00, 0, uint16_t(column), uint16_t(row), 0, 0, 0, 0};
    adapter_video_interrupt(&regs);
    return regs.h.al;
}

}  // namespace

TEST(CgaModel, PixelsLieInTheAdaptersInterleavedLayout) {
    struct {
        int mode, row, column, colour, offset, byte;
    } cases[] = {
        {4, 0, 0, 3, 0x0000, 0xC0},      // leftmost pixel in the high bits
        {4, 1, 0, 1, 0x2000, 0x40},      // odd rows from 2000h
        {4, 2, 5, 2, 0x0051, 0x20},      // 80 bytes a line pair, four pixels a byte
        {5, 199, 319, 3, 0x3F3F, 0x03},  // the last pixel
        {6, 3, 9, 1, 0x2051, 0x40},      // eight pixels a byte
        {6, 0, 639, 1, 0x004F, 0x01},
    };
    for (auto c : cases) {
        draw_screen(c.mode, {{c.row, c.column, c.colour}});
        EXPECT_EQ(adapter_screen()->memory[c.offset], c.byte) << c.mode << " " << c.row << "," << c.column;
        EXPECT_EQ(read_pixel(int16_t(c.row), int16_t(c.column)), c.colour & (c.mode == 6 ? 1 : 3));
    }
}

TEST(CgaModel, OutsideTheRasterAndInTextModesReadsZeroAndWritesNothing) {
    struct {
        int mode, row, column;
    } cases[] = {{4, 0, 320}, {4, 200, 0}, {4, -1, 0},  {4, 0, -1},
                 {6, 0, 640}, {2, 0, 0},   {3, 10, 10}, {7, 0, 0}};
    for (auto c : cases) {
        draw_screen(c.mode, {});
        model_write(c.row, c.column, 3);
        for (uint8_t byte : adapter_screen()->memory)
            ASSERT_EQ(byte, 0) << c.mode << " " << c.row << "," << c.column;
        EXPECT_EQ(model_read(c.row, c.column), 0);
    }
}

TEST(CgaModel, ModeSetClearsUnlessBitSevenAndTheOperationMasksIt) {
    draw_screen(4, {{10, 10, 3}});
    raw_mode_set(0x80 | 4);
    EXPECT_EQ(read_pixel(10, 10), 3);
    set_video_mode(0x80 | 4);  // masked to 4: clears
    EXPECT_EQ(adapter_screen()->mode, 4);
    EXPECT_EQ(read_pixel(10, 10), 0);
    set_video_mode(13);  // AND 7 gives 5
    EXPECT_EQ(adapter_screen()->mode, 5);
}

TEST(CgaModel, BitSevenOfTheColourCombinesByExclusiveOr) {
    draw_screen(4, {{0, 0, 1}, {0, 0, 0x83}});
    EXPECT_EQ(read_pixel(0, 0), 2);
}

TEST(CgaModel, TheOtherGraphicsModesKeepTheirDepthAndBitSevenAsTheVgaBiosDoes) {
    // A pixel written once, or twice (-1: once); then the pixel beside it and the one below,
    // which must stay blank. Modes 0Dh to 12h keep four bits and combine by exclusive-or under
    // bit 7, all four in modes 0Fh and 11h too; mode 13h keeps the whole byte.
    struct {
        int mode, row, column, first, second, read;
    } cases[] = {
        {0x0D, 0, 0, 0x05, -1, 0x05},     {0x0D, 199, 319, 0x55, -1, 0x05},
        {0x0E, 7, 600, 0x05, 0x83, 0x06}, {0x0F, 349, 639, 0xFF, -1, 0x0F},
        {0x10, 349, 0, 0x0A, 0x8F, 0x05}, {0x11, 479, 639, 0x0F, -1, 0x0F},
        {0x12, 300, 1, 0x0F, 0x8F, 0x00}, {0x12, 479, 639, 0x07, 0x80, 0x07},
        {0x13, 199, 319, 0x55, -1, 0x55}, {0x13, 100, 100, 0x05, 0x83, 0x83},
    };
    for (auto c : cases) {
        adapter_use_process_memory();
        raw_mode_set(uint8_t(c.mode));
        model_write(c.row, c.column, uint8_t(c.first));
        if (c.second >= 0) model_write(c.row, c.column, uint8_t(c.second));
        EXPECT_EQ(model_read(c.row, c.column), c.read) << c.mode << " " << c.row << "," << c.column;
        int beside = c.column == 0 ? 1 : c.column - 1, other_row = c.row == 0 ? 1 : c.row - 1;
        EXPECT_EQ(model_read(c.row, beside) | model_read(other_row, c.column), 0) << c.mode;
        // Past the mode's raster nothing is written; the mode set keeps the store only with bit 7.
        model_write(c.row, 640, 1);
        model_write(480, c.column, 1);
        raw_mode_set(uint8_t(0x80 | c.mode));
        EXPECT_EQ(model_read(c.row, c.column), c.read) << c.mode;
        raw_mode_set(uint8_t(c.mode));
        for (uint8_t byte : adapter_screen()->pixels) ASSERT_EQ(byte, 0) << c.mode;
    }
}

TEST(CgaModel, CursorIsKeptPerPage) {
    draw_screen(5, {});
    set_cursor(24, 0, 0);
    set_cursor(3, 7, 2);
    EXPECT_EQ(adapter_screen()->cursor_row[0], 24);
    EXPECT_EQ(adapter_screen()->cursor_column[0], 0);
    EXPECT_EQ(adapter_screen()->cursor_row[2], 3);
    EXPECT_EQ(adapter_screen()->cursor_column[2], 7);
}

TEST(CgaModel, TwoProcessesShareOneScreenFile) {
    temp_dir dir;
    std::string path = dir / "screen";
    pid_t child = fork();
    if (child == 0) {
        char message[256];
        if (!adapter_attach_file(path.c_str(), message, sizeof message)) _exit(1);
        set_video_mode(4);
        plot_pixel(7, 9, 2);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    char message[256];
    ASSERT_TRUE(adapter_attach_file(path.c_str(), message, sizeof message)) << message;
    EXPECT_EQ(read_pixel(7, 9), 2);
    plot_pixel(8, 9, 1);

    child = fork();
    if (child == 0) {
        if (!adapter_attach_file(path.c_str(), message, sizeof message)) _exit(1);
        _exit(read_pixel(8, 9) == 1 ? 0 : 3);
    }
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    adapter_use_process_memory();
}

TEST(CgaModel, AFileThatIsNoScreenIsRefusedWithItsName) {
    temp_dir dir;
    const std::string& directory = dir.path();
    struct {
        std::string name;
        std::string content;
        const char* reason;
    } cases[] = {
        {"short", "hello", "not a screen file"},
        {"foreign", std::string(adapter_file_size, 'x'), "wrong signature"},
        // the first layout: a header and the CGA memory alone; so too a layout yet to come, at
        // this one's size
        {"version 1", std::string("CGASCRN\0\1\0\0\0", 12) + std::string(64 - 12 + 16384, '\0'),
         "layout version 1, which this program does not read"},
        {"version 3", std::string("CGASCRN\0\3\0\0\0", 12) + std::string(adapter_file_size - 12, '\0'),
         "layout version 3"},
        {"", "", "Is a directory"},
        {"missing/screen", "", "No such file"},
    };
    for (auto& c : cases) {
        std::string path = directory + "/" + c.name;
        if (!c.content.empty()) {
            int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_EQ(write(fd, c.content.data(), c.content.size()), ssize_t(c.content.size()));
            close(fd);
        }
        draw_screen(4, {{1, 1, 3}});
        char message[256];
        EXPECT_FALSE(adapter_attach_file(path.c_str(), message, sizeof message)) << path;
        EXPECT_NE(std::string(message).find(path), std::string::npos) << message;
        EXPECT_NE(std::string(message).find(c.reason), std::string::npos) << message;
        EXPECT_EQ(read_pixel(1, 1), 3) << "the screen in use must stay as it was";
        if (!c.content.empty()) {
            struct stat info;
            EXPECT_TRUE(stat(path.c_str(), &info) == 0 && size_t(info.st_size) == c.content.size())
                << "a refused file is left as it was: " << path;
        }
    }
}

TEST(CgaModel, ABadScreenFileStopsTheProgramWithAMessage) {
    temp_dir dir;
    std::string path = dir / "short";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(write(fd, "abc", 3), 3);
    close(fd);
    // The screen named by CGA_SCREEN is opened first thing in a program's main: rleshow's, here,
    // before it looks at its arguments.
    std::string command =
        "CGA_SCREEN=" + path + " " + std::string(RLESHOW_PROGRAM) + " >/dev/null 2>" + path + ".err";
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
    FILE* err = fopen((path + ".err").c_str(), "r");
    ASSERT_NE(err, nullptr);
    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof line, err), nullptr);
    fclose(err);
    EXPECT_EQ(std::string(line), "CGA_SCREEN: " + path + ": not a screen file (3 bytes, a screen file has " +
                                     std::to_string(adapter_file_size) + ")\n");
}
