"""A terminal emulator's window, as a person sees it: xterm or kitty on an Xvfb of its own, running
sh (or tmux, and sh in it) in a fresh folder that holds the examples, typed at through XTEST
(xdotool) and read back as screenshots (ImageMagick's import).

    with terminal_window.Window("xterm", ["-ti", "vt340"], {"CGA_VIEW": "sixel"}) as window:
        window.type_line("$RLESHOW testcard.rle")
        shot = window.wait_for_drawn(condition, "picture")
        shot.colours(), shot.box_of({BLACK, WHITE}), shot.narrowest_run(WHITE, box)

The window is 100 x 40 cells, in the colours BACKGROUND and FOREGROUND (neither of them a
picture's), the shell's prompt "ready$ ", and $RLESHOW names the program. With passthrough True
or False, the window runs tmux (without its status line) with that allow-passthrough, and sh in
it. A window that cannot be had (no Xvfb, the emulator or its tools, or it does not start) skips
the test with the reason."""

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
EXAMPLES = Path(os.environ["EXAMPLES"])
BLACK, WHITE = (0, 0, 0), (255, 255, 255)
BACKGROUND, FOREGROUND = (0x20, 0x40, 0x80), (0xFF, 0xFF, 0x00)
COLUMNS, ROWS = 100, 40


def _hex(colour):
    return "#%02x%02x%02x" % colour


def _emulator_command(program, arguments, shell):
    """The command line that opens the window, and the variables that it needs."""
    if program == "xterm":
        return ["xterm", *arguments, "-geometry", f"{COLUMNS}x{ROWS}+0+0", "-bg", _hex(BACKGROUND),
                "-fg", _hex(FOREGROUND), "-e", *shell], {}
    # kitty draws with OpenGL, which Xvfb has in software; its cursor in the text's colour.
    options = {"initial_window_width": f"{COLUMNS}c", "initial_window_height": f"{ROWS}c",
               "remember_window_size": "no", "background": _hex(BACKGROUND), "foreground": _hex(FOREGROUND),
               "cursor": _hex(FOREGROUND), "cursor_blink_interval": "0", "window_padding_width": "0"}
    settings = [word for name, value in options.items() for word in ("-o", f"{name}={value}")]
    return ["kitty", "--config", "NONE", *settings, *arguments, *shell], {"LIBGL_ALWAYS_SOFTWARE": "1"}


def missing_programs(program):
    """The programs that a window of this emulator needs and that are not installed."""
    return [name for name in ("Xvfb", program, "xdotool", "import") if not shutil.which(name)]


class Screenshot:
    """A window's pixels, as (red, green, blue) tuples, row by row."""

    def __init__(self, ppm):
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
        assert header, ppm[:20]
        self.width, self.height = int(header[1]), int(header[2])
        data = ppm[header.end():]
        self.pixels = [tuple(data[i:i + 3]) for i in range(0, 3 * self.width * self.height, 3)]

    def colours(self, box=None):
        """How many pixels of each colour the window shows, or the box (left, top, right,
        bottom) in it."""
        if box is None:
            return Counter(self.pixels)
        left, top, right, bottom = box
        return Counter(p for y in range(top, bottom) for p in self.pixels[y * self.width + left:y * self.width + right])

    def box_of(self, colours):
        """The smallest box (left, top, right, bottom) that holds every pixel of these colours."""
        points = [(i % self.width, i // self.width) for i, p in enumerate(self.pixels) if p in colours]
        if not points:
            return None
        xs, ys = [x for x, _ in points], [y for _, y in points]
        return min(xs), min(ys), max(xs) + 1, max(ys) + 1

    def narrowest_run(self, colour, box):
        """The fewest pixels side by side in a row, of this colour, within the box."""
        left, top, right, bottom = box
        narrowest = self.width
        for y in range(top, bottom):
            run = 0
            for pixel in self.pixels[y * self.width + left:y * self.width + right] + [None]:
                if pixel == colour:
                    run += 1
                elif run:
                    narrowest, run = min(narrowest, run), 0
        return narrowest


class Window:
    def __init__(self, program, arguments, environment, passthrough=None):
        self.program = program
        self.arguments = arguments
        self.environment = environment
        self.passthrough = passthrough
        self.processes = []

    def __enter__(self):
        self.folder = Path(tempfile.mkdtemp(prefix=f"rle-{self.program}-"))
        for example in EXAMPLES.glob("*.rle"):
            (self.folder / example.name).write_bytes(example.read_bytes())
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start(self):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp"], pass_fds=[write_end], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.processes.append(xvfb)
        os.close(write_end)
        with os.fdopen(read_end) as display_number:
            number = display_number.readline().strip()
        if not number:
            raise unittest.SkipTest("Xvfb did not start")
        self.display = ":" + number
        shell = ["sh"]
        if self.passthrough is not None:
            configuration = self.folder / "tmux.conf"
            configuration.write_text("set -g status off\n"
                                     f"set -g allow-passthrough {'on' if self.passthrough else 'off'}\n")
            self.socket = self.folder / "tmux.socket"
            shell = ["tmux", "-S", str(self.socket), "-f", str(configuration), "new-session", "sh"]
        command, needed = _emulator_command(self.program, self.arguments, shell)
        variables = {"PATH": os.environ["PATH"], "DISPLAY": self.display, "HOME": str(self.folder),
                     "LANG": "C.UTF-8", "PS1": "ready$ ", "RLESHOW": RLESHOW, **needed, **self.environment}
        self.emulator = subprocess.Popen(command, cwd=self.folder, env=variables, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.PIPE)
        self.processes.append(self.emulator)
        windows = []
        deadline = time.monotonic() + WAIT_SECONDS
        while not windows and self.emulator.poll() is None and time.monotonic() < deadline:
            time.sleep(0.1)
            windows = self._x(["xdotool", "search", "--onlyvisible", "--pid", str(self.emulator.pid)],
                              check=False).stdout.split()
        if not windows:
            self.emulator.kill()
            raise unittest.SkipTest(f"{self.program} did not start under Xvfb:"
                                    f" {self.emulator.stderr.read().decode()[-500:]!r}")
        self.window = windows[0].decode()
        # The pointer over the window gives it the keyboard (no window manager here).
        self._x(["xdotool", "mousemove", "--window", self.window, "20", "20"])
        self.wait_for(lambda shot: FOREGROUND in shot.colours(), "the shell's prompt")

    def __exit__(self, *exception):
        if self.passthrough is not None:
            # tmux's server runs apart from the emulator that started it.
            subprocess.run(["tmux", "-S", str(self.socket), "kill-server"], capture_output=True,
                           timeout=WAIT_SECONDS)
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
        if self.passthrough is not None:
            self._wait_for_echo(text)
        self.press_return()

    def _wait_for_echo(self, text):
        """Through tmux, the line is in the pane before Return is pressed. A tmux that has only just
        started may still be talking with the emulator and drop keys typed meanwhile (seen on a
        loaded machine); the line is then typed again, as a person would. rleshow has not started
        yet: the keys are the shell's."""
        for _ in range(3):
            try:
                wait_until(self.tmux_lines, lambda lines: any(text in line for line in lines),
                           lambda lines: "", seconds=10, interval=0.1)
                return
            except AssertionError:
                self._x(["xdotool", "key", "ctrl+u"])
                self._x(["xdotool", "type", "--delay", "5", text])
        raise AssertionError(f"tmux's pane never showed the typed line {text!r}: {self.tmux_lines()[:5]}")

    def press_return(self):
        self._x(["xdotool", "key", "Return"])

    def cell_width(self):
        """The width of a character cell in the window's pixels."""
        return self.screenshot().width // COLUMNS

    def tmux_lines(self):
        """The lines of text that tmux's pane holds."""
        return subprocess.run(["tmux", "-S", str(self.socket), "capture-pane", "-p"], capture_output=True,
                              text=True, check=True, timeout=WAIT_SECONDS).stdout.split("\n")

    def screenshot(self):
        return Screenshot(self._x(["import", "-window", self.window, "-depth", "8", "ppm:-"]).stdout)

    def wait_for(self, condition, what):
        return wait_until(self.screenshot, condition,
                          lambda shot: f"no {what} within {WAIT_SECONDS} s; the window's colours:"
                                       f" {shot.colours().most_common(8)}", interval=0.1)

    def wait_for_drawn(self, condition, what):
        """The first screenshot that meets the condition and repeats the one before it pixel for
        pixel: a terminal draws a picture as its bytes come, so a single screenshot may hold part
        of it."""
        shots = [None]

        def look():
            shots.append(self.screenshot())
            return shots[-2], shots[-1]

        def drawn(pair):
            earlier, shot = pair
            return earlier is not None and earlier.pixels == shot.pixels and condition(shot)

        def failure(pair):
            pane = f"; tmux's pane: {self.tmux_lines()[:5]}" if self.passthrough is not None else ""
            return (f"no {what} at rest within {WAIT_SECONDS} s; the window's colours:"
                    f" {pair[1].colours().most_common(8)}{pane}")

        return wait_until(look, drawn, failure, interval=0.1)[1]

    def wait_for_file(self, name):
        path = self.folder / name
        return wait_until(lambda: path.read_text() if path.exists() else "", lambda text: text.endswith("\n"),
                          lambda _: f"no {name} within {WAIT_SECONDS} s", interval=0.1)


def showing(shot):
    colours = shot.colours()
    return colours[BLACK] > 10000 and colours[WHITE] > 1000


def check_test_card_and_shell(test, window, in_pixels, example="testcard.rle"):
    """rleshow shows the test card (or another example that has lines of one pixel) in the window,
    in pixels or in symbols; Return gives back the shell, and rleshow's status is 0."""
    window.type_line(f"$RLESHOW {example}")
    shot = window.wait_for_drawn(showing, "picture")
    # The frame at the top left, 4:3 to within a character cell, in the picture's black and white
    # only: no colour between them.
    box = shot.box_of({BLACK, WHITE})
    left, top, right, bottom = box
    test.assertLess(max(left, top), 20)
    test.assertAlmostEqual((right - left) / (bottom - top), 4 / 3, delta=0.05)
    test.assertLessEqual(set(shot.colours(box)), {BLACK, WHITE}, shot.colours(box).most_common(8))
    # The test card's lines of one pixel: in pixels narrower than the half cell of a quadrant
    # (the frame is some 2 of the window's pixels for each of the screen's), in symbols as wide.
    half_cell = window.cell_width() // 2
    if in_pixels:
        test.assertLess(shot.narrowest_run(WHITE, box), half_cell)
    else:
        test.assertGreaterEqual(shot.narrowest_run(WHITE, box), half_cell)
    if window.passthrough is not None:
        # tmux holds the symbols in its cells; the pictures that it passed on, it never saw.
        frame_cells = "".join(window.tmux_lines()[:30]).strip()
        test.assertEqual(frame_cells == "", in_pixels, frame_cells[:100])
    # Return: the picture is gone and the shell takes the next line.
    window.press_return()
    window.wait_for(lambda s: s.box_of({BLACK, WHITE}) is None, "the main screen without the picture")
    window.type_line("echo $? > status")
    test.assertEqual(window.wait_for_file("status"), "0\n")
