#include "tools/example_pictures.hpp"

#include <cmath>
#include <cstdlib>

#include "format/picture_stream.hpp"

namespace {

// The pictures are shown in mode 5, whose 320 x 200 pixels fill a 4:3 screen: a pixel is 5 wide
// to 6 high. A length of n rows is as long as n * 6 / 5 columns.
constexpr double columns_per_row = 6.0 / 5.0;

pixel_setter current_setter = nullptr;

void set(int row, int column) {
    if (row < 0 || row >= picture_rows || column < 0 || column >= picture_columns) return;
    current_setter(row, column);
}

void line(int r0, int c0, int r1, int c1) {
    int dr = std::abs(r1 - r0), dc = std::abs(c1 - c0);
    int sr = r0 < r1 ? 1 : -1, sc = c0 < c1 ? 1 : -1;
    int error = dc - dr;
    for (;;) {
        set(r0, c0);
        if (r0 == r1 && c0 == c1) return;
        int twice = 2 * error;
        if (twice > -dr) error -= dr, c0 += sc;
        if (twice < dc) error += dc, r0 += sr;
    }
}

// A circle on the screen: `radius` rows high, and 6/5 as many columns wide.
void circle(int row, int column, int radius) {
    double across = radius * columns_per_row;
    int steps = int(8 * across);
    for (int step = 0; step < steps; ++step) {
        double angle = step * 2 * M_PI / steps;
        set(row + int(std::lround(radius * std::sin(angle))),
            column + int(std::lround(across * std::cos(angle))));
    }
}

void box(int r0, int c0, int r1, int c1) {
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) set(r, c);
}

// String art: lines from each edge to the next, the classic curve of straight lines.
void draw_lines() {
    const int last_row = picture_rows - 1, last_column = picture_columns - 1;
    for (int i = 0; i <= 16; ++i) {
        int r = i * last_row / 16, c = i * last_column / 16;
        line(0, c, r, last_column);
        line(r, last_column, last_row, last_column - c);
        line(last_row, last_column - c, last_row - r, 0);
        line(last_row - r, 0, 0, c);
    }
}

// A test card: border, a grid of squares, grey steps by ordered dithering, resolution bars, and
// two circles with a cross, centred on a crossing of the grid, each circle touching grid lines.
void draw_testcard() {
    const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // The grid's squares are 30 rows high and 36 columns wide.
    const int centre_row = 72, centre_column = 128, square_rows = 30, square_columns = 36;
    for (int c = 0; c < picture_columns; ++c) set(0, c), set(picture_rows - 1, c);
    for (int r = 0; r < picture_rows; ++r) set(r, 0), set(r, picture_columns - 1);
    for (int r = centre_row % square_rows; r < picture_rows; r += square_rows)
        for (int c = 4; c < picture_columns - 4; c += 2) set(r, c);
    for (int c = centre_column % square_columns; c < picture_columns; c += square_columns)
        for (int r = 4; r < picture_rows - 4; r += 2) set(r, c);
    for (int step = 0; step < 8; ++step)
        for (int r = 136; r < 160; ++r)
            for (int c = 16 + step * 28; c < 44 + step * 28; ++c)
                if (bayer[r % 4][c % 4] < step * 16 / 7) set(r, c);
    for (int width = 1; width <= 4; ++width)
        for (int c = 0; c < 40; ++c)
            if ((c / width) % 2 == 0) box(168, 24 + (width - 1) * 56 + c, 180, 24 + (width - 1) * 56 + c);
    circle(centre_row, centre_column, 2 * square_rows);
    circle(centre_row, centre_column, square_rows);
    // Each bar as thick as 5 rows (6 columns) and as long as 65 rows (78 columns); so the cross
    // lies half a column left of the circles' centre.
    box(centre_row - 2, centre_column - 39, centre_row + 2, centre_column + 38);
    box(centre_row - 32, centre_column - 3, centre_row + 32, centre_column + 2);
}

// The Mandelbrot set: a pixel is set when its point stays bounded. A row is a longer step of the
// plane than a column, so that the set's round bulbs are round on the screen.
void draw_fractal() {
    const double step = 3.0 / picture_columns, row_step = step * columns_per_row;
    for (int r = 0; r < picture_rows; ++r)
        for (int c = 0; c < picture_columns; ++c) {
            double re0 = -2.2 + c * step, im0 = (r - picture_rows / 2) * row_step;
            double re = 0, im = 0;
            int n = 0;
            while (n < 64 && re * re + im * im <= 4) {
                double t = re * re - im * im + re0;
                im = 2 * re * im + im0;
                re = t;
                ++n;
            }
            if (n == 64) set(r, c);
        }
}

// Sierpinski's triangle, from Pascal's triangle modulo 2.
void draw_triangle() {
    for (int r = 0; r < 128; ++r)
        for (int c = 0; c <= r; ++c)
            if ((c & (r - c)) == 0) set(r + 40, 128 - r + 2 * c), set(r + 40, 129 - r + 2 * c);
}

}  // namespace

const example_picture example_pictures[] = {
    {"lines.rle", draw_lines},
    {"testcard.rle", draw_testcard},
    {"fractal.rle", draw_fractal},
    {"triangle.rle", draw_triangle},
};
const int example_picture_count = int(sizeof example_pictures / sizeof example_pictures[0]);

void draw_example(const example_picture& picture, pixel_setter set) {
    current_setter = set;
    picture.draw();
    current_setter = nullptr;
}
