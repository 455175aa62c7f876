"""rleshow in a real terminal emulator, as a person sees it: xterm under Xvfb, typed at through
XTEST (xdotool) and read back as screenshots (ImageMagick's import). xterm started as a VT340
speaks sixel, which CGA_VIEW=sixel chooses although its TERM is xterm; as itself it gets symbols.
Either way the test card must show in its own two colours, and Return must give back the shell.

Skipped, with the reason, where xterm, Xvfb, xdotool or import is missing or xterm does not
start; never failed for that."""

import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest
from collections import Counter
from pathlib import Path

from waiting import WAIT_SECONDS, wait_until

RLESHOW = os.environ["RLESHOW"]
TESTCARD = Path(os.environ["EXAMPLES"]) / "testcard.rle"
BLACK, WHITE = (0, 0, 0), (255, 255, 255)
# The terminal's own colours, neither of them the picture's.
BACKGROUND, FOREGROUND = (0x20, 0x40, 0x80), (0xFF, 0xFF, 0x00)


class Screenshot:
    """A window's pixels, as (red, green, blue) tuples, row by row."""

    def __init__(self, ppm):
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
        assert header, ppm[:20]
        self.width, self.height = int(header[1]), int(header[2])
        data = ppm[header.end():]
        self.pixels = [tuple(data[i:i + 3]) for i in range(0, 3 * self.width * self.height, 3)]

    def colours(self):
        return Counter(self.pixels)

    def box_of(self, colours):
        """The smallest box (left, top, right, bottom) that holds every pixel of these colours."""
        points = [(i % self.width, i // self.width) for i, p in enumerate(self.pixels) if p in colours]
        if not points:
            return None
        xs, ys = [x for x, _ in points], [y for _, y in points]
        return min(xs), min(ys), max(xs) + 1, max(ys) + 1


class Xterm:
    """An xterm of its own on an Xvfb of its own, running sh in a folder that holds testcard.rle."""

    def __init__(self, arguments, environment):
        self.arguments = arguments
        self.environment = environment
        self.processes = []

    def __enter__(self):
        self.folder = Path(tempfile.mkdtemp(prefix="rle-xterm-"))
        (self.folder / "testcard.rle").write_bytes(TESTCARD.read_bytes())
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start(self):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                                 "-nolisten", "tcp"], pass_fds=[write_end], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.processes.append(xvfb)
        os.close(write_end)
        with os.fdopen(read_end) as display_number:
            number = display_number.readline().strip()
        if not number:
            raise unittest.SkipTest("Xvfb did not start")
        self.display = ":" + number
        variables = {"PATH": os.environ["PATH"], "DISPLAY": self.display, "HOME": str(self.folder),
                     "LANG": "C.UTF-8", "PS1": "ready$ ", "RLESHOW": RLESHOW, **self.environment}
        colours = ["-bg", "#%02x%02x%02x" % BACKGROUND, "-fg", "#%02x%02x%02x" % FOREGROUND]
        self.xterm = subprocess.Popen(["xterm", *self.arguments, "-geometry", "100x40+0+0", *colours, "-e", "sh"],
                                      cwd=self.folder, env=variables, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.PIPE)
        self.processes.append(self.xterm)
        windows = []
        deadline = time.monotonic() + WAIT_SECONDS
        while not windows and self.xterm.poll() is None and time.monotonic() < deadline:
            time.sleep(0.1)
            windows = self._x(["xdotool", "search", "--onlyvisible", "--pid", str(self.xterm.pid)],
                              check=False).stdout.split()
        if not windows:
            self.xterm.kill()
            raise unittest.SkipTest(f"xterm did not start under Xvfb: {self.xterm.stderr.read().decode()!r}")
        self.window = windows[0].decode()
        # The pointer over the window gives it the keyboard (no window manager here).
        self._x(["xdotool", "mousemove", "--window", self.window, "20", "20"])
        self.wait_for(lambda shot: FOREGROUND in shot.colours(), "the shell's prompt")

    def __exit__(self, *exception):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.kill()
            process.wait()
            if process.stderr:
                process.stderr.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def _x(self, command, check=True):
        return subprocess.run(command, env={**os.environ, "DISPLAY": self.display}, capture_output=True,
                              check=check, timeout=WAIT_SECONDS)

    def type_line(self, text):
        self._x(["xdotool", "type", "--delay", "5", text])
        self.press_return()

    def press_return(self):
        self._x(["xdotool", "key", "Return"])

    def screenshot(self):
        return Screenshot(self._x(["import", "-window", self.window, "-depth", "8", "ppm:-"]).stdout)

    def wait_for(self, condition, what):
        return wait_until(self.screenshot, condition,
                          lambda shot: f"no {what} within {WAIT_SECONDS} s; the window's colours:"
                                       f" {shot.colours().most_common(8)}", interval=0.1)

    def wait_for_drawn(self, condition, what):
        """The first screenshot that meets the condition and repeats the one before it pixel for
        pixel: xterm draws a picture as its bytes come, so a single screenshot may hold part of
        it."""
        shots = [None]

        def look():
            shots.append(self.screenshot())
            return shots[-2], shots[-1]

        def drawn(pair):
            earlier, shot = pair
            return earlier is not None and earlier.pixels == shot.pixels and condition(shot)

        return wait_until(look, drawn, lambda pair: f"no {what} at rest within {WAIT_SECONDS} s;"
                          f" the window's colours: {pair[1].colours().most_common(8)}", interval=0.1)[1]

    def wait_for_file(self, name):
        path = self.folder / name
        return wait_until(lambda: path.read_text() if path.exists() else "", lambda text: text.endswith("\n"),
                          lambda _: f"no {name} within {WAIT_SECONDS} s", interval=0.1)


def showing(shot):
    colours = shot.colours()
    return colours[BLACK] > 10000 and colours[WHITE] > 1000


class RleshowInXterm(unittest.TestCase):
    def setUp(self):
        missing = [program for program in ("Xvfb", "xterm", "xdotool", "import") if not shutil.which(program)]
        if missing:
            self.skipTest(f"not found: {', '.join(missing)}")

    def test_the_test_card_in_its_two_colours_and_then_the_shell_again(self):
        cases = [
            ("sixels in a VT340", ["-ti", "vt340"], {"CGA_VIEW": "sixel"}),
            ("symbols", [], {}),
        ]
        for name, arguments, environment in cases:
            with self.subTest(name), Xterm(arguments, environment) as xterm:
                xterm.type_line("$RLESHOW testcard.rle")
                shot = xterm.wait_for_drawn(showing, "picture")
                # Only the picture's black and white, and the terminal's own two colours (the
                # prompt below it): no colour between them.
                self.assertLessEqual(set(shot.colours()), {BLACK, WHITE, BACKGROUND, FOREGROUND},
                                     shot.colours().most_common(8))
                # The frame at the top left, 4:3 to within a character cell (xterm's are 6 x 13).
                left, top, right, bottom = shot.box_of({BLACK, WHITE})
                self.assertLess(max(left, top), 20)
                self.assertAlmostEqual((right - left) / (bottom - top), 4 / 3, delta=0.05)
                # Return: the picture is gone and the shell takes the next line.
                xterm.press_return()
                xterm.wait_for(lambda s: s.box_of({BLACK, WHITE}) is None, "main screen without the picture")
                xterm.type_line("echo $? > status")
                self.assertEqual(xterm.wait_for_file("status"), "0\n")


if __name__ == "__main__":
    unittest.main()
