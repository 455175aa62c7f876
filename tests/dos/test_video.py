"""The video operations over the real BIOS in DOSBox, through the VIDEO fixture: pixels written
and read back in modes 4, 5 and 6, the register block, what the screen shows, and in every mode
with a raster what a pixel reads after one write or two, as the host's model of the adapter must
answer them."""

import os
import subprocess
import unittest

import dosbox

# mode: raster width, colours, the size of DOSBox's screenshot
MODES = {4: (320, 4, (320, 200)), 5: (320, 4, (320, 200)), 6: (640, 2, (640, 400))}


class RoundTrip(unittest.TestCase):
    def test_pixels_and_registers_in_modes_4_5_6(self):
        result = dosbox.run("VIDEO", ["roundtrip"])
        out = result.stdout.decode().split("\r\n")
        for mode, (width, colours, _) in MODES.items():
            with self.subTest(mode=mode):
                self.assertIn(f"mode {mode}: {35 * colours} pixels, 0 wrong", out)
                # AL, AH and BH as function 0Fh answers them; the other words as they went in.
                self.assertIn(f"mode {mode}: function 0Fh al {mode} ah {width // 8} bh 0 bl ff "
                              "cx 3456 dx 789a si bcde di f012 ds 1357 es 2468", out)
        self.assertEqual(result.status, 0, out)


class Colours(unittest.TestCase):
    def test_the_model_keeps_each_modes_colours_as_the_vga_bios_does(self):
        # DOSBox's default machine, a VGA card: every mode of the raster table, bit 7 of the
        # colour among the writes.
        result = dosbox.run("VIDEO", ["colours"], machine="svga_s3")
        self.assertEqual(result.status, 0)
        bios = result.stdout.decode().split("\r\n")
        model = subprocess.run([os.environ["HOST_VIDEO_PROBE"], "colours"], check=True, capture_output=True,
                               timeout=60).stdout.decode().split("\n")
        self.assertEqual(len([line for line in bios if line.startswith("mode 12 first")]), 14)
        self.assertEqual(model, bios)


class Screen(unittest.TestCase):
    def test_the_screen_shows_exactly_the_plotted_pattern(self):
        order = [5, 4, 6]
        pictures = []
        with dosbox.Session("VIDEO", ["show", *map(str, order)], stdin=None, display=True,
                            timeout=120) as session:
            for index in range(len(order)):
                session.wait_for_file(f"DRAWN{index}.TXT")
                before = pictures[-1].rows if pictures else None
                pictures.append(session.settled_screenshot(lambda picture: picture.rows != before))
                session.press("Return")  # a line from the keyboard: on to the next mode
        self.assertEqual(session.result.status, 0)

        for mode, picture in zip(order, pictures):
            width, colours, size = MODES[mode]
            with self.subTest(mode=mode):
                self.assertEqual((picture.width, picture.height), size)
                lines_per_row = picture.height // 200
                seen = {}
                wrong = 0
                for row in range(200):
                    for column in range(width):
                        colour = (row ^ column) & (colours - 1)
                        rgb = picture.pixel(column, row * lines_per_row)
                        if seen.setdefault(colour, rgb) != rgb:
                            wrong += 1
                self.assertEqual(wrong, 0)
                self.assertEqual(len(set(seen.values())), colours)  # each colour its own
                self.assertEqual(seen[0], (0, 0, 0))


if __name__ == "__main__":
    unittest.main()
