#include "bios/video.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "bios/host/adapter_model.hpp"
#include "tests/host/screen.hpp"

namespace {

struct pixel_call {
    int function, row, column;  // AH; DX and CX as signed 16-bit values
    bool operator==(const pixel_call&) const = default;
};

std::vector<pixel_call> calls;

// Sees every call of interrupt 10h that the model answered.
void record(const registers* asked) {
    if (asked->h.ah == 0x0C || asked->h.ah == 0x0D)
        calls.push_back({asked->h.ah, int16_t(asked->x.dx), int16_t(asked->x.cx)});
}

}  // namespace

TEST(VideoOperations, OnlyPositionsOnTheRasterOfTheCurrentModeReachTheBios) {
    struct {
        int mode, row, column;
        bool on_raster;
    } cases[] = {
        // 320 x 200: the corners, one past each edge, and rows and columns past 32767 (negative)
        {4, 0, 0, true},
        {4, 199, 319, true},
        {4, 200, 0, false},
        {4, 0, 320, false},
        {4, 199, 639, false},
        {4, -1, 0, false},
        {4, 0, -1, false},
        {4, -32768, 5, false},
        {5, 199, 319, true},
        {5, 0, 320, false},
        {5, 32767, 0, false},
        // 640 x 200
        {6, 0, 0, true},
        {6, 199, 639, true},
        {6, 0, 640, false},
        {6, 200, 639, false},
        {6, 0, -32768, false},
        {6, 0, 32767, false},
        // the text modes: no raster
        {0, 0, 0, false},
        {1, 5, 5, false},
        {2, 0, 0, false},
        {3, 10, 10, false},
        {7, 0, 0, false},
        // the EGA, VGA and MCGA modes, which other programs set: each its own rows and columns
        {0x0D, 199, 319, true},
        {0x0D, 200, 0, false},
        {0x0D, 0, 320, false},
        {0x0E, 199, 639, true},
        {0x0E, 200, 639, false},
        {0x0F, 349, 639, true},
        {0x10, 349, 639, true},
        {0x10, 350, 0, false},
        {0x10, 0, 640, false},
        {0x11, 479, 639, true},
        {0x12, 479, 639, true},
        {0x12, 480, 0, false},
        {0x12, -1, 0, false},
        {0x13, 199, 319, true},
        {0x13, 200, 0, false},
        {0x13, 0, 320, false},
        // the Tandy and PCjr modes, those between, and modes past the table: no raster,
        // whatever their low bits
        {0x08, 0, 0, false},
        {0x09, 0, 0, false},
        {0x0A, 0, 0, false},
        {0x0C, 0, 0, false},
        {0x14, 0, 0, false},
        {0x6A, 0, 0, false},
    };
    for (auto c : cases) {
        adapter_use_process_memory();
        raw_mode_set(uint8_t(c.mode));
        calls.clear();
        adapter_set_presenter(record);
        plot_pixel(int16_t(c.row), int16_t(c.column), 3);
        int16_t read = read_pixel(int16_t(c.row), int16_t(c.column));
        adapter_set_presenter(nullptr);
        if (c.on_raster) {
            EXPECT_EQ(read, c.mode == 6 ? 1 : 3) << c.mode << " " << c.row << "," << c.column;
            EXPECT_EQ(calls, (std::vector<pixel_call>{{0x0C, c.row, c.column}, {0x0D, c.row, c.column}}))
                << c.mode << " " << c.row << "," << c.column;
        } else {
            EXPECT_EQ(read, 0) << c.mode << " " << c.row << "," << c.column;
            EXPECT_TRUE(calls.empty()) << c.mode << " " << c.row << "," << c.column;
        }
    }
}
