"""DOSBox's screenshots as screens: a screenshot (Ctrl+F5) of a test screen in mode 4, 5 or 6,
turned into a picture stream by rleconv with RLEGRAB's options, is byte for byte the file that
RLEGRAB.COM writes when it captures that screen.

One DOSBox run: RLEGRAB.COM captures each screen in its nested shell (NESTED draws it and raises
the print-screen interrupt), then SCREENS shows the same screens one by one for the
screenshots."""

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
SIZES = {"4": (320, 200), "5": (320, 200), "6": (640, 400)}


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


class Screenshots(unittest.TestCase):
    def test_a_screenshot_through_rleconv_is_rlegrabs_capture(self):
        captures = []
        for index, (screen, grab_options, _) in enumerate(CASES):
            captures += [f"SET ACTIONS={screen} P",
                         " ".join(["RLEGRAB", *grab_options, f"P{index}.RLE"]) + f" >O{index}.TXT"]
        screens = list(dict.fromkeys(screen for screen, _, _ in CASES))
        files = {"NESTED.COM": dosbox.find_program("NESTED"), "RLEGRAB.COM": dosbox.find_program("RLEGRAB")}
        shots = {}
        with dosbox.Session("SCREENS", screens,
                            before=["SET COMSPEC=C:\\NESTED.COM", *captures], stdin=None, files=files,
                            display=True, timeout=240) as session:
            for index, screen in enumerate(screens):
                session.wait_for_file(f"SHOWN{index}.TXT")
                shots[screen] = drawn_screenshot(session, SIZES[screen[0]],
                                                 shots[screens[index - 1]] if index else None)
                session.press("Return")
        self.assertEqual(session.result.status, 0)
        for index, (screen, grab_options, conv_options) in enumerate(CASES):
            with self.subTest(screen=screen, options=grab_options):
                self.assertEqual(session.result.files[f"O{index}.TXT"],
                                 b"Writing file now....end rle generation\r\n")
                captured = session.result.files[f"P{index}.RLE"]
                self.assertGreater(len(captured), 1159)  # not an empty screen
                self.assertEqual(rleconv(conv_options, shots[screen].png), captured)


if __name__ == "__main__":
    unittest.main()
