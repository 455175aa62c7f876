"""DOSBox's screenshots as screens: a screenshot (Ctrl+F5) of a test screen in mode 4, 5 or 6,
and on DOSBox's own default machine, a VGA card, in the EGA, VGA and MCGA modes, turned into a
picture stream by rleconv with RLEGRAB's options, is byte for byte the file that RLEGRAB.COM
writes when it captures that screen.

One DOSBox run for each machine: RLEGRAB.COM captures each screen in its nested shell (NESTED
draws it and raises the print-screen interrupt), then SCREENS shows the same screens one by one
for the screenshots."""

import os
import subprocess
import tempfile
import unittest
from pathlib import Path

import dosbox

# The screen (mode.screen of tests/dos/fixtures/test_screens.hpp), RLEGRAB's options, and the
# options that give rleconv the same window: rleconv needs one sampling option to take an image
# as a screen, so RLEGRAB's default window is given as -x 32 -y 5.
CASES = [
    ("4.1", [], ["-x", "32", "-y", "5"]),
    ("5.1", ["-x", "0", "-y", "0"], ["-x", "0", "-y", "0"]),
    ("5.3", ["-x", "40", "-y", "8"], ["-x", "40", "-y", "8"]),
    ("6.1", ["-h"], ["-h"]),
    ("6.1", ["-hw"], ["-hw"]),
    ("6.1", ["-hb", "-x", "20", "-y", "-3"], ["-hb", "-x", "20", "-y", "-3"]),
    ("6.3", ["-h", "-x", "0", "-y", "0"], ["-h", "-x", "0", "-y", "0"]),
]
# On DOSBox's default machine, the EGA and MCGA modes of 200 rows. Tried in mode 10h, DOSBox
# wrote no screenshot for Ctrl+F5 within 100 s, so the taller modes are left to
# tests/convert/image_input_test.cpp, which holds rleconv's screenshots of them against the
# host's model of the adapter, and the model is held to DOSBox's BIOS by the DOS tests.
VGA_CASES = [
    ("D.1", ["-x", "10", "-y", "3"], ["-x", "10", "-y", "3"]),
    ("E.1", ["-h", "-y", "100"], ["-h", "-y", "100"]),
    ("13.1", [], ["-x", "32", "-y", "5"]),
]
# The size of DOSBox's screenshot of each mode: its raster, with every row twice for the modes
# of 640 x 200.
SIZES = {"4": (320, 200), "5": (320, 200), "6": (640, 400), "D": (320, 200), "E": (640, 400),
         "13": (320, 200)}


def rleconv(options, screenshot):
    """The picture stream that rleconv makes of a screenshot."""
    with tempfile.TemporaryDirectory() as folder:
        shot, out = Path(folder) / "shot.png", Path(folder) / "shot.rle"
        shot.write_bytes(screenshot)
        done = subprocess.run([os.environ["HOST_RLECONV"], *options, str(shot), str(out)],
                              capture_output=True, timeout=60)
        if done.returncode != 0:
            raise AssertionError(f"rleconv {' '.join(options)}: {done.stderr.decode()}")
        return out.read_bytes()


def drawn_screenshot(session, size, before):
    """A screenshot of what the program has drawn: one at rest, at the size of the mode, that
    differs from the screen before (a Picture or None)."""
    return session.settled_screenshot(lambda picture: (picture.width, picture.height) == size
                                      and (before is None or picture.rows != before.rows))


def check_screenshots(test, cases, machine):
    captures = []
    for index, (screen, grab_options, _) in enumerate(cases):
        captures += [f"SET ACTIONS={screen} P",
                     " ".join(["RLEGRAB", *grab_options, f"P{index}.RLE"]) + f" >O{index}.TXT"]
    screens = list(dict.fromkeys(screen for screen, _, _ in cases))
    files = {"NESTED.COM": dosbox.find_program("NESTED"), "RLEGRAB.COM": dosbox.find_program("RLEGRAB")}
    shots = {}
    with dosbox.Session("SCREENS", screens,
                        before=["SET COMSPEC=C:\\NESTED.COM", *captures], stdin=None, files=files,
                        display=True, timeout=240, machine=machine) as session:
        for index, screen in enumerate(screens):
            session.wait_for_file(f"SHOWN{index}.TXT")
            shots[screen] = drawn_screenshot(session, SIZES[screen.split(".")[0]],
                                             shots[screens[index - 1]] if index else None)
            session.press("Return")
    test.assertEqual(session.result.status, 0)
    for index, (screen, grab_options, conv_options) in enumerate(cases):
        with test.subTest(screen=screen, options=grab_options):
            test.assertEqual(session.result.files[f"O{index}.TXT"],
                             b"Writing file now....end rle generation\r\n")
            captured = session.result.files[f"P{index}.RLE"]
            test.assertGreater(len(captured), 1159)  # not an empty screen
            test.assertEqual(rleconv(conv_options, shots[screen].png), captured)


class Screenshots(unittest.TestCase):
    def test_a_screenshot_through_rleconv_is_rlegrabs_capture(self):
        check_screenshots(self, CASES, "cga")

    def test_the_same_in_every_mode_of_a_vga_card(self):
        check_screenshots(self, VGA_CASES, "svga_s3")


if __name__ == "__main__":
    unittest.main()
