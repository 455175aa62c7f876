// The terminal renderer's choices: what the terminal draws with, the frame's size, its colours.
// Drawing on a real terminal is tested in tests/terminal.
#include "view/terminal_renderer.hpp"

#include <chafa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bios/video.hpp"
#include "tests/host/screen.hpp"

namespace {

// The strings come by value, so this function owns writable copies whose characters can be handed
// out as plain char pointers. Those pointers stay valid until it returns, which covers the call
// they are needed for.
terminal_graphics detect(std::vector<std::string> variables) {
    std::vector<char*> environment;
    for (std::string& variable : variables) environment.push_back(variable.data());
    // An environment block has no count, only a null pointer after its last entry, as in environ.
    // Without it the walk over the variables would run off the array.
    environment.push_back(nullptr);
    return detect_terminal_graphics(environment.data());
}

}  // namespace

TEST(TerminalView, DrawsWithWhatTheTerminalHas) {
    using p = picture_protocol;
    using c = terminal_colours;
    using s = cell_shapes;
    struct {
        // The whole environment of the row, nothing added from the test's own. A variable left out
        // is unset: the rows with no LC_ALL, LC_CTYPE or LANG expect no Unicode, and so blocks.
        std::vector<std::string> environment;
        picture_protocol protocol;
        terminal_colours colours;
        bool unicode;
        cell_shapes shapes;
    } cases[] = {
        {{"TERM=xterm-kitty", "LANG=en_GB.UTF-8"}, p::kitty, c::direct, true, s::sextants},
        {{"TERM=xterm-256color", "TERM_PROGRAM=iTerm.app"}, p::iterm2, c::direct, false, s::blocks},
        {{"TERM=mlterm"}, p::sixels, c::indexed_240, false, s::blocks},
        {{"TERM=foot"}, p::sixels, c::indexed_240, false, s::blocks},
        {{"TERM=xterm-256color"}, p::symbols, c::direct, false, s::blocks},
        {{"TERM=screen"}, p::symbols, c::indexed_240, false, s::blocks},
        {{"TERM=linux"}, p::symbols, c::indexed_16, false, s::blocks},
        // The character set: the first of LC_ALL, LC_CTYPE and LANG that is set and not empty.
        {{"TERM=xterm", "LC_ALL=C", "LANG=C.UTF-8"}, p::symbols, c::indexed_240, false, s::blocks},
        {{"TERM=xterm", "LC_ALL=", "LC_CTYPE=de_DE.utf8", "LANG=C"},
         p::symbols,
         c::indexed_240,
         true,
         s::quadrants},
        // The shapes in UTF-8: sextants where the terminal draws them itself, halves on the console.
        {{"TERM=screen", "LANG=C.UTF-8"}, p::symbols, c::indexed_240, true, s::quadrants},
        {{"TERM=linux", "LANG=C.UTF-8"}, p::symbols, c::indexed_16, true, s::halves},
        {{"TERM=xterm-256color", "VTE_VERSION=7006", "LANG=C.UTF-8"},
         p::symbols,
         c::direct,
         true,
         s::sextants},
        {{"TERM=xterm-256color", "VTE_VERSION=6203", "LANG=C.UTF-8"},
         p::symbols,
         c::direct,
         true,
         s::quadrants},
        // xterm started from a VTE terminal inherits its VTE_VERSION.
        {{"TERM=xterm", "VTE_VERSION=7006", "LANG=C.UTF-8"}, p::symbols, c::direct, true, s::quadrants},
    };
    for (const auto& k : cases) {
        std::string label;
        // Joins the row's variables into the failure message, as the rows have no names of their
        // own.
        for (const std::string& variable : k.environment) label += variable + " ";
        terminal_graphics found = detect(k.environment);
        EXPECT_EQ(found.protocol, k.protocol) << label;
        EXPECT_EQ(found.colours, k.colours) << label;
        EXPECT_EQ(found.unicode, k.unicode) << label;
        EXPECT_EQ(found.shapes, k.shapes) << label;
    }
}

// The size is worked out in pixels and then turned back into cells. In 80 x 24 with cells of 10 x
// 20, two lines stay free, 22 rows are 440 pixels high, 4:3 asks for 586 across, and 58 whole
// columns fit. In 100 x 40 the width is the limit: 1000 pixels ask for 750 down, 37.5 rows, and 38
// are expected. A frame that has any room gets at least one row, as in 1 x 3; one with none is 0 x
// 0.
TEST(TerminalView, TheFrameFitsAboveTwoFreeLinesAtFourToThree) {
    struct {
        int columns, rows, cell_width, cell_height;
        frame_size frame;
    } cases[] = {
        {80, 24, 10, 20, {58, 22}},                                 // as high as the terminal allows
        {100, 40, 10, 20, {100, 38}}, {40, 100, 10, 20, {40, 15}},  // as wide
        {200, 12, 10, 20, {26, 10}},  {80, 24, 9, 18, {58, 22}},    // cell sizes that the terminal reports
        {80, 24, 8, 8, {29, 22}},     {3, 4, 10, 20, {3, 1}},      {80, 2, 10, 20, {0, 0}},  // no room
        {0, 24, 10, 20, {0, 0}},      {1, 3, 10, 20, {1, 1}},
    };
    for (auto c : cases) {
        frame_size frame = fit_frame(c.columns, c.rows, c.cell_width, c.cell_height);
        std::string label = std::to_string(c.columns) + "x" + std::to_string(c.rows) + " cells " +
                            std::to_string(c.cell_width) + "x" + std::to_string(c.cell_height);
        EXPECT_EQ(frame.columns, c.frame.columns) << label;
        EXPECT_EQ(frame.rows, c.frame.rows) << label;
        // An empty frame has no proportions, so the limits below say nothing about it.
        if (frame.columns == 0) continue;
        EXPECT_LE(frame.columns, c.columns) << label;
        EXPECT_LE(frame.rows, c.rows - 2) << label;
        // 4:3 to within a cell either way.
        double width = frame.columns * c.cell_width, height = frame.rows * c.cell_height;
        // Both limits allow one cell of rounding in height or width. For 100 x 38 cells of 10 x
        // 20, the 1000 pixels across must be at most 780 * 4 / 3 = 1040, and 1010 must be at least
        // 740 * 4 / 3, about 987. The arithmetic is in doubles, so the division by 3 drops
        // nothing.
        EXPECT_LE(width, (height + c.cell_height) * 4 / 3) << label;
        EXPECT_GE(width + c.cell_width, (height - c.cell_height) * 4 / 3) << label;
    }
}

// Each row sets one pixel and follows it through the frame: the place in colours, row by row at
// the frame's width, gives a palette index, and the palette gives the RGB value. The rows lean to
// corners and edges, where a wrong width, height or row order would show.
TEST(TerminalView, ColoursAndPlacesThePixelsOfEachGraphicsMode) {
    struct {
        int mode, row, column, colour;
        uint32_t rgb;
        int width, height;
    } cases[] = {
        {5, 0, 0, 0, 0x000000, 320, 200},       {5, 0, 1, 1, 0x55FFFF, 320, 200},
        {5, 1, 0, 2, 0xFF5555, 320, 200},       {5, 199, 319, 3, 0xFFFFFF, 320, 200},
        {4, 10, 20, 2, 0xFF55FF, 320, 200},     {4, 10, 21, 3, 0xFFFFFF, 320, 200},
        {6, 0, 639, 1, 0xFFFFFF, 640, 200},     {6, 199, 0, 0, 0x000000, 640, 200},
        // the EGA's and VGA's sixteen colours, each mode its own rows; mode 13h's 256
        {0x0D, 199, 319, 9, 0x5555FF, 320, 200}, {0x0E, 100, 639, 14, 0xFFFF55, 640, 200},
        {0x10, 349, 0, 4, 0xAA0000, 640, 350},  {0x12, 479, 639, 15, 0xFFFFFF, 640, 480},
        {0x13, 199, 0, 2, 0x00AA00, 320, 200},  {0x13, 0, 319, 31, 0xFFFFFF, 320, 200},
    };
    for (auto c : cases) {
        // Goes through draw_screen, whose raw mode set hands the mode number on unchanged in AL.
        // Each row starts from a fresh screen, so no pixel of the row before can be found beside
        // this one.
        draw_screen(c.mode, {{c.row, c.column, c.colour}});
        screen_frame frame = frame_of(adapter_screen());
        EXPECT_EQ(frame.width, c.width);
        EXPECT_EQ(frame.height, c.height);
        uint8_t colour = frame.colours[c.row * frame.width + c.column];
        // An ASSERT, since the next line uses the value as an index into the palette.
        ASSERT_LT(colour, frame.palette_size);
        EXPECT_EQ(frame.palette[colour], c.rgb) << "mode " << c.mode << " colour " << c.colour;
        // The pixel beside it is background.
        uint8_t beside = frame.colours[c.row * frame.width + (c.column == 0 ? 1 : c.column - 1)];
        EXPECT_EQ(frame.palette[beside], 0u) << "mode " << c.mode;
    }
    // A text mode (another program's, on a shared screen) shows a black frame.
    set_video_mode(2);
    screen_frame frame = frame_of(adapter_screen());
    EXPECT_EQ(frame.width * frame.height, 320 * 200);
    // ASSERT stops at the first pixel that is not black, where EXPECT could print 64000 failures.
    // The check is on the RGB value, so any index that leads to black will do.
    for (int i = 0; i < frame.width * frame.height; ++i) ASSERT_EQ(frame.palette[frame.colours[i]], 0u) << i;
}

namespace {

// The parts of a frame's cells that show ink, as (part across, part down).
std::vector<std::pair<int, int>> inked_parts(const std::vector<uint8_t>& patterns, frame_size frame,
                                             int across, int down) {
    // Patterns hold one byte per cell, row by row. Within a cell, bit b is the part at column b %
    // across and row b / across, so in a sextant (2 across, 3 down) bit 5 is the right part of the
    // bottom row. In the cell at column 4, row 2 that is part (9, 8) of the whole frame. Bits from
    // across * down upwards are not looked at.
    std::vector<std::pair<int, int>> parts;
    for (int row = 0; row < frame.rows; ++row)
        for (int column = 0; column < frame.columns; ++column)
            for (int bit = 0; bit < across * down; ++bit)
                if (patterns[size_t(row * frame.columns + column)] >> bit & 1)
                    parts.push_back({column * across + bit % across, row * down + bit / across});
    return parts;
}

}  // namespace

// One pixel is lit on a blank screen at a time, and every inked part must lie near it. This covers
// both directions of scaling: many pixels to a part, where a lone pixel could get lost, and
// several parts to a pixel.
TEST(TerminalView, ATwoColourFrameShowsEveryPixelOfInkWhereItIs) {
    struct {
        int mode;
        frame_size frame;
        cell_shapes shapes;
        int across, down;  // parts of a cell
    } cases[] = {
        {6, {58, 22}, cell_shapes::quadrants, 2, 2},  // parts of several pixels
        {5, {58, 22}, cell_shapes::sextants, 2, 3},
        {4, {26, 10}, cell_shapes::halves, 1, 2},
        {5, {7, 3}, cell_shapes::blocks, 1, 1},
        {5, {300, 150}, cell_shapes::sextants, 2, 3},  // parts smaller than a pixel
        {6, {500, 200}, cell_shapes::halves, 1, 2},
    };
    for (auto c : cases) {
        // Mode 6 is 640 pixels wide and has only colour 1 besides the background; modes 4 and 5
        // are 320 wide and go up to colour 3.
        int width = c.mode == 6 ? 640 : 320, colour = c.mode == 6 ? 1 : 3;
        int parts_across = c.frame.columns * c.across, parts_down = c.frame.rows * c.down;
        // The first and last rows and columns, where rounding could push a pixel off the frame,
        // and some in the middle that fall at uneven places within the parts.
        for (int row : {0, 1, 57, 100, 198, 199}) {
            for (int column : {0, 1, 2, 161, width / 2, width - 2, width - 1}) {
                std::string label = "mode " + std::to_string(c.mode) + " frame " +
                                    std::to_string(c.frame.columns) + "x" + std::to_string(c.frame.rows) +
                                    " pixel " + std::to_string(row) + "," + std::to_string(column);
                draw_screen(c.mode, {{row, column, colour}});
                // Filled with a pattern that is not blank, so that a cell left unwritten shows as
                // stray ink far from the pixel wherever cells have two parts or more.
                std::vector<uint8_t> patterns(size_t(c.frame.columns * c.frame.rows), 0xEE);
                // 9 is no colour of modes 4 to 6, so values that were never filled in fail the
                // checks below.
                two_colour_frame colours{9, 9};
                ASSERT_TRUE(two_colour_cells(frame_of(adapter_screen()), c.frame, c.shapes, patterns.data(), &colours))
                    << label;
                // One pixel against all the others is the less common colour, so it has to be the
                // ink and the background the paper.
                EXPECT_EQ(colours.ink, colour) << label;
                EXPECT_EQ(colours.paper, 0) << label;
                auto parts = inked_parts(patterns, c.frame, c.across, c.down);
                // With no inked part the loop below would check nothing and pass, so a lost pixel
                // has to be caught here.
                ASSERT_FALSE(parts.empty()) << label;
                // Where the pixel's centre falls among the parts, to within a part, or the pixel's
                // own width in parts where parts are smaller than pixels.
                double across = (column + 0.5) * parts_across / width,
                       down = (row + 0.5) * parts_down / 200.0;
                // One part of leeway plus the pixel's own width in parts. In mode 6 with 58
                // columns of quadrants there are 116 parts for 640 pixels: pixel 161 has its
                // centre at 161.5 * 116 / 640 = 29.27 and the leeway is 1.18, so only parts 28 and
                // 29 pass. With 600 parts for 320 pixels the leeway grows to 2.875.
                double room_across = 1 + double(parts_across) / width, room_down = 1 + parts_down / 200.0;
                for (auto [a, d] : parts) {
                    // A part's number is its left edge, so 0.5 is added to compare centre with
                    // centre; the same goes for the rows.
                    EXPECT_LE(std::abs(a + 0.5 - across), room_across) << label << " part " << a << "," << d;
                    EXPECT_LE(std::abs(d + 0.5 - down), room_down) << label << " part " << a << "," << d;
                }
            }
        }
    }
}

TEST(TerminalView, TheInkIsTheLessCommonColourAndAFrameOfMoreColoursIsNotTwoColour) {
    struct {
        const char* label;
        int mode;
        int background;                  // every pixel but the ones below
        std::vector<screen_pixel> dots;  // drawn over it
        bool two_colour;
        // Compared only when two_colour is true; in the other rows the zeros just fill the place.
        uint8_t ink, paper;
    } cases[] = {
        {"a white frame with a black dot", 5, 3, {{10, 20, 0}}, true, 0, 3},
        {"cyan dots on red", 4, 2, {{10, 20, 1}, {30, 40, 1}}, true, 1, 2},
        {"blank", 5, 0, {}, true, 0, 0},
        {"three colours", 5, 0, {{10, 20, 1}, {30, 40, 2}}, false, 0, 0},
        {"four colours", 4, 0, {{10, 20, 1}, {30, 40, 2}, {50, 60, 3}}, false, 0, 0},
    };
    // As quadrants this is 80 x 40 parts, each exactly 4 x 5 pixels, so a pixel belongs to one
    // part alone. The dots at (10, 20), (30, 40) and (50, 60) fall in parts (5, 2), (10, 6) and
    // (15, 10), all different, which is why the number of inked parts can be compared with the
    // number of dots.
    frame_size frame{40, 20};
    for (const auto& c : cases) {
        adapter_use_process_memory();
        set_video_mode(int16_t(c.mode));
        // A background of 0 needs no drawing, because the mode set has left the screen in that
        // colour. Any other is plotted over all 64000 pixels, and before the dots, which it would
        // otherwise wipe out.
        for (int row = 0; row < 200 && c.background != 0; ++row)
            for (int column = 0; column < 320; ++column)
                plot_pixel(int16_t(row), int16_t(column), int16_t(c.background));
        for (const screen_pixel& dot : c.dots)
            plot_pixel(int16_t(dot.row), int16_t(dot.column), int16_t(dot.colour));
        std::vector<uint8_t> patterns(size_t(frame.columns * frame.rows));
        two_colour_frame colours{9, 9};
        ASSERT_EQ(two_colour_cells(frame_of(adapter_screen()), frame, cell_shapes::quadrants, patterns.data(), &colours),
                  c.two_colour)
            << c.label;
        // Ink and paper mean something only for a frame that was found to have two colours, or
        // one.
        if (!c.two_colour) continue;
        EXPECT_EQ(colours.ink, c.ink) << c.label;
        EXPECT_EQ(colours.paper, c.paper) << c.label;
        EXPECT_EQ(inked_parts(patterns, frame, 2, 2).size(), c.dots.size()) << c.label;
    }
    // Half and half: the higher colour number is the ink.
    adapter_use_process_memory();
    set_video_mode(4);
    // 160 of the 320 columns each make 32000 pixels of either colour, so the count cannot decide
    // between them.
    for (int row = 0; row < 200; ++row)
        for (int column = 0; column < 320; ++column)
            plot_pixel(int16_t(row), int16_t(column), column < 160 ? 1 : 2);
    std::vector<uint8_t> patterns(size_t(frame.columns * frame.rows));
    two_colour_frame colours{9, 9};
    ASSERT_TRUE(two_colour_cells(frame_of(adapter_screen()), frame, cell_shapes::quadrants, patterns.data(), &colours));
    EXPECT_EQ(colours.ink, 2);
    EXPECT_EQ(colours.paper, 1);
}

TEST(TerminalView, EachPatternOfACellHasItsOwnSymbol) {
    struct {
        cell_shapes shapes;
        // Two to the power of the cell's parts: six parts give 64 patterns, four give 16, two give
        // 4 and one gives 2.
        int patterns;
    } sets[] = {{cell_shapes::sextants, 64},
                {cell_shapes::quadrants, 16},
                {cell_shapes::halves, 4},
                {cell_shapes::blocks, 2}};
    for (auto set : sets) {
        // A set drops duplicates, so it reaches the full count only if no two patterns share a
        // symbol. Two that did would look alike on the terminal.
        std::set<uint32_t> symbols;
        for (int pattern = 0; pattern < set.patterns; ++pattern)
            symbols.insert(cell_symbol(set.shapes, unsigned(pattern)));
        EXPECT_EQ(int(symbols.size()), set.patterns);
        EXPECT_EQ(cell_symbol(set.shapes, 0), uint32_t(' '));
    }
    // The sextants run in the order of their patterns (bit 0 the top left part, bit 5 the bottom
    // right one), without the four that older block characters have.
    struct {
        // The four left out are 0x00 (space), 0x15 (left half), 0x2A (right half) and 0x3F (full
        // block), and each one passed moves the code points after it down by one. So the symbol is
        // 0x1FB00 plus the pattern less 1 below 0x15, less 2 between 0x15 and 0x2A, and less 3
        // above: 0x14 gives 0x1FB13, 0x16 gives 0x1FB14, 0x2B gives 0x1FB28. The rows sit on both
        // sides of each gap.
        unsigned pattern;
        uint32_t symbol;
    } sextants[] = {
        {0x01, 0x1FB00}, {0x14, 0x1FB13}, {0x15, 0x258C},  {0x16, 0x1FB14}, {0x29, 0x1FB27},
        {0x2A, 0x2590},  {0x2B, 0x1FB28}, {0x3E, 0x1FB3B}, {0x3F, 0x2588},
    };
    for (auto s : sextants) EXPECT_EQ(cell_symbol(cell_shapes::sextants, s.pattern), s.symbol) << s.pattern;
    EXPECT_EQ(cell_symbol(cell_shapes::quadrants, 0x9), 0x259A);  // upper left and lower right
    EXPECT_EQ(cell_symbol(cell_shapes::halves, 0x2), 0x2584);     // lower half
    // Plain ASCII, since blocks are also the shapes chosen when the terminal's character set is
    // not UTF-8.
    EXPECT_EQ(cell_symbol(cell_shapes::blocks, 0x1), uint32_t('#'));
}

TEST(TerminalView, PartsSmallerThanAPixelShowThePixelUnderThem) {
    // A box of ink, 10 x 10 pixels, in parts of about half a pixel: every part over it is ink.
    screen_pixel box[100];
    // Rows 50 to 59 and columns 100 to 109, from the tens and the units of i.
    for (int i = 0; i < 100; ++i) box[i] = {50 + i / 10, 100 + i % 10, 3};
    adapter_use_process_memory();
    set_video_mode(5);
    for (const screen_pixel& p : box) plot_pixel(int16_t(p.row), int16_t(p.column), int16_t(p.colour));
    // As sextants 600 x 450 parts for 320 x 200 pixels, each about 0.53 pixels wide and 0.44 high.
    frame_size frame{300, 150};
    std::vector<uint8_t> patterns(size_t(frame.columns * frame.rows));
    two_colour_frame colours;
    ASSERT_TRUE(two_colour_cells(frame_of(adapter_screen()), frame, cell_shapes::sextants, patterns.data(), &colours));
    int inside = 0, inked_inside = 0, inked_outside = 0;
    for (auto [across, down] : inked_parts(patterns, frame, 2, 3)) {
        // The way back from a part to the screen: its centre, in pixels. The count that goes up
        // depends on whether that centre lies in the box.
        double column = (across + 0.5) * 320 / 600, row = (down + 0.5) * 200 / 450;
        (column >= 100 && column < 110 && row >= 50 && row < 60 ? inked_inside : inked_outside) += 1;
    }
    // Counts the parts that ought to be ink by the same rule, over the whole grid. Across, parts
    // 187 to 205 have their centres in the box, 187 exactly on its edge at 187.5 * 320 / 600 =
    // 100; down, it is parts 112 to 134. That makes 19 * 23 = 437.
    for (int down = 0; down < 450; ++down)
        for (int across = 0; across < 600; ++across) {
            double column = (across + 0.5) * 320 / 600, row = (down + 0.5) * 200 / 450;
            inside += column >= 100 && column < 110 && row >= 50 && row < 60;
        }
    // The two checks belong together: as many inked parts inside as there are parts, and none
    // outside, so the ink is exactly the box.
    EXPECT_EQ(inked_inside, inside);
    EXPECT_EQ(inked_outside, 0);
}

TEST(TerminalView, AFrameLargerThanAnyTerminalIsNotDrawn) {
    std::string variables[] = {"TERM=xterm", "LANG=C.UTF-8"};
    char* environment[] = {variables[0].data(), variables[1].data(), nullptr};
    draw_screen(5, {{10, 20, 3}});
    struct {
        view_choice choice;
        frame_size frame;
        // With sixels the cell size counts as much as the frame: 100 x 38 cells of 10 x 20 are
        // 1000 x 760 pixels, but at 655 x 1724 they are 65500 x 65512.
        int cell_width, cell_height;
        bool drawn;
    } cases[] = {
        {view_choice::symbols, {100, 38}, 10, 20, true},
        {view_choice::symbols, {65535, 24575}, 10, 20, false},  // the cells of a 65535 x 65535 terminal
        {view_choice::sixels, {100, 38}, 10, 20, true},
        {view_choice::sixels, {100, 38}, 655, 1724, false},  // cells of a terminal's own pixel size
    };
    for (auto c : cases) {
        terminal_renderer renderer = make_terminal_renderer(environment, c.choice, terminal_report{});
        // A frame that is refused comes back as an empty string, so whether anything was drawn is
        // read from that alone.
        EXPECT_EQ(!render_frame(renderer, frame_of(adapter_screen()), c.frame, c.cell_width, c.cell_height).empty(),
                  c.drawn)
            << c.frame.columns << "x" << c.frame.rows;
        // The renderer carries a reference to chafa's terminal description; it is dropped once per
        // renderer, after the last use.
        chafa_term_info_unref(renderer.sequences);
    }
}

namespace {

// The answers of a terminal: its device attributes (the numbers after "?"), its XTVERSION, and
// whether it took the kitty graphics query.
terminal_answers answers(const char* attributes, const char* version = "", bool kitty = false) {
    terminal_answers a{};
    a.attributes = attributes != nullptr;
    // The null test comes first because a std::string must not be built from a null pointer. The 4
    // has to have a semicolon on both sides, so the lists passed in end with one: "62;4;" has
    // sixels, while "64;1;2;6;9;" has none.
    a.sixels = attributes && std::string(attributes).find(";4;") != std::string::npos;
    a.kitty_images = kitty;
    // Cuts a name that is too long to the size of the field and always ends it with a NUL.
    snprintf(a.version, sizeof a.version, "%s", version);
    return a;
}

}  // namespace

TEST(TerminalView, WhatTheTerminalAnswersChoosesThePictures) {
    using p = picture_protocol;
    const terminal_answers none{};
    // This and the next answer with the same name and differ only in the 4 among their attributes,
    // so the name cannot be what tells them apart.
    const terminal_answers vt340 = answers("63;1;2;4;6;9;", "XTerm(379)");
    const terminal_answers xterm = answers("64;1;2;6;9;", "XTerm(379)");
    const terminal_answers kitty = answers("62;", "kitty(0.26.5)", true);
    const terminal_answers iterm = answers("62;4;", "iTerm2 3.5.0");
    const terminal_answers tmux = answers("1;2;", "tmux 3.3a");
    const terminal_answers tmux_with_sixels = answers("61;4;6;", "tmux 3.4");
    struct {
        const char* what;
        std::vector<std::string> environment;
        view_choice choice;
        // In order: whether the terminal was asked, what it answered itself, whether tmux passed
        // the questions on, and what the terminal outside then answered.
        terminal_report report;
        picture_protocol protocol;
        // True only where the pictures are meant for the terminal outside. With symbols, or sixels
        // that tmux draws itself, the output goes to tmux as it is.
        bool through_tmux;
    } cases[] = {
        {"a VT340 as xterm",
         {"TERM=xterm"},
         view_choice::detected,
         {true, vt340, false, none},
         p::sixels,
         false},
        {"kitty, which also answers sixel-less attributes",
         {"TERM=xterm-256color"},
         view_choice::detected,
         {true, kitty, false, none},
         p::kitty,
         false},
        {"iTerm2 by its name, before its sixels",
         {"TERM=xterm-256color"},
         view_choice::detected,
         {true, iterm, false, none},
         p::iterm2,
         false},
        {"answers that show nothing leave the environment's",
         {"TERM=xterm-kitty"},
         view_choice::detected,
         {true, xterm, false, none},
         p::kitty,
         false},
        {"xterm as itself",
         {"TERM=xterm"},
         view_choice::detected,
         {true, xterm, false, none},
         p::symbols,
         false},
        {"no answer in time",
         {"TERM=mlterm"},
         view_choice::detected,
         {true, none, false, none},
         p::sixels,
         false},
        {"not asked", {"TERM=xterm"}, view_choice::detected, {false, none, false, none}, p::symbols, false},
        {"CGA_VIEW decides",
         {"TERM=xterm"},
         view_choice::symbols,
         {true, vt340, false, none},
         p::symbols,
         false},
        // tmux: what the terminal outside answered through it, or symbols.
        {"tmux passing on to a VT340",
         {"TERM=screen"},
         view_choice::detected,
         {true, tmux, true, vt340},
         p::sixels,
         true},
        {"tmux passing on to kitty",
         {"TERM=screen"},
         view_choice::detected,
         {true, tmux, true, kitty},
         p::kitty,
         true},
        {"tmux passing on to xterm",
         {"TERM=screen"},
         view_choice::detected,
         {true, tmux, true, xterm},
         p::symbols,
         false},
        {"tmux that passes nothing on",
         {"TERM=screen"},
         view_choice::detected,
         {true, tmux, false, none},
         p::symbols,
         false},
        {"tmux whose environment says kitty",
         {"TERM=xterm-kitty"},
         view_choice::detected,
         {true, tmux, false, none},
         p::symbols,
         false},
        {"tmux in tmux", {"TERM=screen"}, view_choice::detected, {true, tmux, true, tmux}, p::symbols, false},
        {"tmux drawing sixels itself",
         {"TERM=tmux-256color"},
         view_choice::detected,
         {true, tmux_with_sixels, false, none},
         p::sixels,
         false},
    };
    // Not const, because the variables' data() must give writable pointers. They point into the
    // table, so they outlast the renderer.
    for (auto& c : cases) {
        std::vector<char*> environment;
        for (std::string& variable : c.environment) environment.push_back(variable.data());
        environment.push_back(nullptr);
        terminal_renderer renderer = make_terminal_renderer(environment.data(), c.choice, c.report);
        EXPECT_EQ(renderer.graphics.protocol, c.protocol) << c.what;
        EXPECT_EQ(renderer.through_tmux, c.through_tmux) << c.what;
        chafa_term_info_unref(renderer.sequences);
    }
}

TEST(TerminalView, ThroughTmuxThePicturesGoInItsPassthroughString) {
    draw_screen(5, {{10, 20, 3}});
    std::string variables[] = {"TERM=screen"};
    char* environment[] = {variables[0].data(), nullptr};
    // tmux itself answers without sixels, and the terminal outside answers as kitty, so the
    // pictures must be kitty's and wrapped for tmux.
    terminal_report report{true, answers("1;2;", "tmux 3.3a"), true, answers("62;", "kitty(0.26.5)", true)};
    terminal_renderer renderer = make_terminal_renderer(environment, view_choice::detected, report);
    std::string sent = render_frame(renderer, frame_of(adapter_screen()), {40, 15}, 10, 20);
    // The erase of one character that takes the terminal's cursor to the pane's, then one string
    // for tmux, each of kitty's escapes doubled inside it, and nothing after it.
    ASSERT_EQ(sent.rfind("\033[X\033Ptmux;\033\033_Ga=T", 0), 0u) << sent.substr(0, 40);
    // The last bytes are kitty's own string end with its escape doubled, then the single one that
    // ends tmux's string. The check above has already made sure that there are five bytes to take.
    ASSERT_EQ(sent.substr(sent.size() - 5), "\033\033\\\033\\");
    // Leaves out the 3 bytes of the erase and the 7 that open tmux's string, 10 in front, and the
    // 2 that close it: 12 in all.
    std::string inside = sent.substr(10, sent.size() - 12);
    for (size_t i = 0; i < inside.size(); ++i) {
        if (inside[i] != '\033') continue;
        ASSERT_EQ(inside[i + 1], '\033') << i;
        // Steps over the second escape of a pair, so that it is not taken for the start of
        // another. An odd one out then fails, even at the very end, where inside[i + 1] is the
        // string's NUL.
        ++i;
    }
    // Clearing moves no cursor, so this string has no erase in front; the wrapping and the
    // doubling are the same.
    EXPECT_EQ(clear_pictures(renderer), "\033Ptmux;\033\033_Ga=d\033\033\\\033\\");
    chafa_term_info_unref(renderer.sequences);
}
