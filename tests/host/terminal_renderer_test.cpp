// The terminal renderer's choices: what the terminal draws with, the frame's size, its colours.
// Drawing on a real terminal is tested in tests/terminal.
#include "view/terminal_renderer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bios/video.hpp"
#include "tests/host/screen.hpp"

namespace {

terminal_graphics detect(std::vector<std::string> variables) {
    std::vector<char*> environment;
    for (std::string& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);
    return detect_terminal_graphics(environment.data());
}

}  // namespace

TEST(TerminalView, DrawsWithWhatTheTerminalHas) {
    using p = picture_protocol;
    using c = terminal_colours;
    struct {
        std::vector<std::string> environment;
        picture_protocol protocol;
        terminal_colours colours;
        bool unicode;
    } cases[] = {
        {{"TERM=xterm-kitty", "LANG=en_GB.UTF-8"}, p::kitty, c::direct, true},
        {{"TERM=xterm-256color", "TERM_PROGRAM=iTerm.app"}, p::iterm2, c::direct, false},
        {{"TERM=mlterm"}, p::sixels, c::indexed_240, false},
        {{"TERM=foot"}, p::sixels, c::indexed_240, false},
        {{"TERM=xterm-256color"}, p::symbols, c::direct, false},
        {{"TERM=screen"}, p::symbols, c::indexed_240, false},
        {{"TERM=linux"}, p::symbols, c::indexed_16, false},
        // The character set: the first of LC_ALL, LC_CTYPE and LANG that is set and not empty.
        {{"TERM=xterm", "LC_ALL=C", "LANG=C.UTF-8"}, p::symbols, c::indexed_240, false},
        {{"TERM=xterm", "LC_ALL=", "LC_CTYPE=de_DE.utf8", "LANG=C"}, p::symbols, c::indexed_240, true},
    };
    for (const auto& k : cases) {
        std::string label = k.environment[0] + (k.environment.size() > 1 ? " " + k.environment[1] : "");
        terminal_graphics found = detect(k.environment);
        EXPECT_EQ(found.protocol, k.protocol) << label;
        EXPECT_EQ(found.colours, k.colours) << label;
        EXPECT_EQ(found.unicode, k.unicode) << label;
    }
}

TEST(TerminalView, TheFrameFitsAboveTwoFreeLinesAtFourToThree) {
    struct {
        int columns, rows, cell_width, cell_height;
        frame_size frame;
    } cases[] = {
        {80, 24, 10, 20, {58, 22}},   // as high as the terminal allows
        {100, 40, 10, 20, {100, 38}},
        {40, 100, 10, 20, {40, 15}},  // as wide
        {200, 12, 10, 20, {26, 10}},
        {80, 24, 9, 18, {58, 22}},    // cell sizes that the terminal reports
        {80, 24, 8, 8, {29, 22}},
        {3, 4, 10, 20, {3, 1}},
        {80, 2, 10, 20, {0, 0}},      // no room
        {0, 24, 10, 20, {0, 0}},
        {1, 3, 10, 20, {1, 1}},
    };
    for (auto c : cases) {
        frame_size frame = fit_frame(c.columns, c.rows, c.cell_width, c.cell_height);
        std::string label = std::to_string(c.columns) + "x" + std::to_string(c.rows) + " cells " +
                            std::to_string(c.cell_width) + "x" + std::to_string(c.cell_height);
        EXPECT_EQ(frame.columns, c.frame.columns) << label;
        EXPECT_EQ(frame.rows, c.frame.rows) << label;
        if (frame.columns == 0) continue;
        EXPECT_LE(frame.columns, c.columns) << label;
        EXPECT_LE(frame.rows, c.rows - 2) << label;
        // 4:3 to within a cell either way.
        double width = frame.columns * c.cell_width, height = frame.rows * c.cell_height;
        EXPECT_LE(width, (height + c.cell_height) * 4 / 3) << label;
        EXPECT_GE(width + c.cell_width, (height - c.cell_height) * 4 / 3) << label;
    }
}

TEST(TerminalView, ColoursAndPlacesThePixelsOfEachGraphicsMode) {
    static uint8_t rgba[frame_pixels_room];
    struct {
        int mode, row, column, colour;
        uint32_t rgb;
        int width;
    } cases[] = {
        {5, 0, 0, 0, 0x000000, 320},  {5, 0, 1, 1, 0x55FFFF, 320},    {5, 1, 0, 2, 0xFF5555, 320},
        {5, 199, 319, 3, 0xFFFFFF, 320}, {4, 10, 20, 2, 0xFF55FF, 320}, {4, 10, 21, 3, 0xFFFFFF, 320},
        {6, 0, 639, 1, 0xFFFFFF, 640},  {6, 199, 0, 0, 0x000000, 640},
    };
    for (auto c : cases) {
        draw_screen(c.mode, {{c.row, c.column, c.colour}});
        int width = 0, height = 0;
        ASSERT_TRUE(frame_pixels(cga_screen(), rgba, &width, &height)) << c.mode;
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, 200);
        const uint8_t* pixel = rgba + 4 * (c.row * width + c.column);
        uint32_t rgb = uint32_t(pixel[0]) << 16 | uint32_t(pixel[1]) << 8 | pixel[2];
        EXPECT_EQ(rgb, c.rgb) << "mode " << c.mode << " colour " << c.colour;
        EXPECT_EQ(pixel[3], 255);
        // The pixel beside it is background.
        const uint8_t* beside = rgba + 4 * (c.row * width + (c.column == 0 ? 1 : c.column - 1));
        EXPECT_EQ(beside[0] | beside[1] | beside[2], 0) << "mode " << c.mode;
    }
    set_video_mode(2);
    int width = -1, height = -1;
    EXPECT_FALSE(frame_pixels(cga_screen(), rgba, &width, &height));
    EXPECT_EQ(width, -1);
}
