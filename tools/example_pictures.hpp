// The drawings behind the bundled example pictures, in picture coordinates (256 x 192), so that
// make_examples can encode them and a test can hold a decoded file against the drawing itself.
#pragma once

typedef void (*pixel_setter)(int row, int column);

struct example_picture {
    const char* file_name;  // under examples/
    void (*draw)();
};

extern const example_picture example_pictures[];
extern const int example_picture_count;

// Draws the picture through set, which gets only pixels inside the picture, each at least once.
void draw_example(const example_picture& picture, pixel_setter set);
