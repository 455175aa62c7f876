"""rleshow in a real terminal: the picture on the alternate screen with the prompt below it, a
redraw to fit a new window size, and the terminal given back as it was on every end and while the
program is stopped; what CGA_VIEW chooses."""

import base64
import fcntl
import os
import re
import signal
import struct
import subprocess
import tempfile
import termios
import time
import unittest
import zlib
from pathlib import Path

import raw_terminal
import tmux
from waiting import wait_until

RLESHOW = os.environ["RLESHOW"]
RLECONV = os.environ["RLECONV"]
CGA_DRAW = os.environ["CGA_DRAW"]
TESTCARD = Path(os.environ["EXAMPLES"]) / "testcard.rle"
PROMPT = "Press return: "
BLACK, WHITE = (0, 0, 0), (255, 255, 255)


def terminal_with_testcard(columns, rows):
    """A terminal whose folder holds testcard.rle, with $RLESHOW naming the program."""
    return tmux.Terminal(columns, rows, environment={"RLESHOW": RLESHOW},
                         files={"testcard.rle": TESTCARD.read_bytes()})


def written_lines(screen):
    lines = list(screen.lines)
    while lines and not lines[-1]:
        lines.pop()
    return lines


def prompt_line(screen):
    return next((index for index, line in enumerate(screen.lines) if line.startswith(PROMPT.rstrip())), None)


def showing(screen):
    """The alternate screen with the prompt, the cursor after it: the view hides the cursor while
    it draws, and puts it back there once the frame is drawn."""
    line = prompt_line(screen)
    return (screen.alternate and line is not None and screen.cursor == (len(PROMPT), line)
            and screen.cursor_visible)


def showing_testcard(rows):
    """showing, with the test card drawn in the frame's rows: its left edge on every row of it."""
    def drawn(screen):
        return showing(screen) and all(line[:1] not in ("", " ") for line in screen.lines[:rows * 192 // 200])
    return drawn


def check_testcard(test, screen, columns, rows):
    """The frame is columns x rows cells at the top, the prompt right below it, the cursor after
    the prompt; the test card's 256 x 192 pixels fill the frame's top left, the rest of the
    320 x 200 frame is background."""
    test.assertEqual(prompt_line(screen), rows, screen)
    test.assertEqual(screen.cursor, (len(PROMPT), rows))
    test.assertTrue(screen.cursor_visible)
    frame = [line.ljust(screen.size[0]) for line in screen.lines[:rows]]
    picture_columns = columns * 256 // 320
    picture_rows = rows * 192 // 200
    # The test card's border: its top line, and its left edge on every row.
    test.assertGreater(sum(cell != " " for cell in frame[0][:picture_columns]), picture_columns * 9 // 10, screen)
    for row in range(picture_rows):
        test.assertNotEqual(frame[row][0], " ", f"row {row} has no left edge:\n{screen}")
    for row in range(rows):
        test.assertEqual(frame[row][picture_columns + 1:].strip(), "", f"row {row} right of the picture:\n{screen}")
    # Painted: the cells have colours.
    test.assertRegex(screen.styled, "\x1b\\[[0-9;]*[34]8;")


class Rleshow(unittest.TestCase):
    def test_shows_the_picture_with_the_prompt_below_and_gives_the_terminal_back(self):
        with terminal_with_testcard(columns=100, rows=40) as terminal:
            terminal.run("echo before")
            before = written_lines(terminal.screen())
            terminal.type_line("$RLESHOW testcard.rle")
            screen = terminal.wait_for(showing_testcard(38), "picture and prompt")
            # No pixel size from tmux: a cell is taken as twice as high as wide.
            check_testcard(self, screen, columns=100, rows=38)

            terminal.press("Enter")
            expected = before[:-1] + [tmux.PROMPT + "$RLESHOW testcard.rle", tmux.PROMPT.rstrip()]
            after = terminal.wait_for(lambda s: not s.alternate and written_lines(s) == expected,
                                      "the main screen as it was, and the prompt")
            self.assertTrue(after.cursor_visible)
            self.assertEqual(after.cursor, (len(tmux.PROMPT), len(expected) - 1))
            self.assertEqual(terminal.run("echo status $?"), "status 0")

    def test_a_new_window_size_redraws_the_frame_to_fit_with_the_prompt_below(self):
        with terminal_with_testcard(columns=100, rows=40) as terminal:
            terminal.type_line("$RLESHOW testcard.rle")
            terminal.wait_for(showing, "picture and prompt")
            terminal.resize(60, 20)
            redrawn = showing_testcard(18)
            screen = terminal.wait_for(lambda s: s.size == (60, 20) and redrawn(s) and prompt_line(s) == 18,
                                       "the picture redrawn")
            check_testcard(self, screen, columns=48, rows=18)
            terminal.press("Enter")
            terminal.wait_for(lambda s: not s.alternate, "the main screen")
            self.assertEqual(terminal.run("echo status $?"), "status 0")

    def test_every_end_gives_the_terminal_back(self):
        cut_short = "CGA_SCREEN: screen: the screen file was cut short while in use"
        cases = [
            ("Ctrl-C", lambda terminal, pid: terminal.press("C-c"), 128 + signal.SIGINT, None),
            ("Ctrl-\\", lambda terminal, pid: terminal.press("C-\\"), 128 + signal.SIGQUIT, None),
            ("SIGTERM", lambda terminal, pid: os.kill(pid, signal.SIGTERM), 128 + signal.SIGTERM, None),
            ("SIGHUP", lambda terminal, pid: os.kill(pid, signal.SIGHUP), 128 + signal.SIGHUP, None),
            ("SIGALRM", lambda terminal, pid: os.kill(pid, signal.SIGALRM), 128 + signal.SIGALRM, None),
            ("its screen file cut short", lambda terminal, pid: os.truncate(terminal.folder / "screen", 0),
             2, cut_short),
        ]
        for name, end, status, said in cases:
            with self.subTest(end=name), terminal_with_testcard(columns=80, rows=24) as terminal:
                terminal.run("ulimit -c 0")
                pid_file = terminal.folder / "pid"
                terminal.type_line("sh -c 'echo $$ > pid; CGA_SCREEN=screen exec $RLESHOW testcard.rle'")
                terminal.wait_for(showing, "picture and prompt")
                end(terminal, int(pid_file.read_text()))
                screen = terminal.wait_for(lambda s: not s.alternate and (not said or said in s.lines),
                                           f"the main screen{', and ' + said if said else ''}")
                self.assertTrue(screen.cursor_visible)
                self.assertEqual(terminal.run("echo status $?"), f"status {status}")

    def test_a_stop_gives_the_terminal_back_until_the_program_goes_on(self):
        # Ctrl-Z; a read of the terminal in the background, where the program was started with &;
        # SIGTTOU, which a write in the background gets with `stty tostop`, sent.
        cases = [
            ("Ctrl-Z", "", lambda terminal, pid: terminal.press("C-z")),
            ("a read in the background", " &", None),
            ("SIGTTOU", "", lambda terminal, pid: os.kill(pid, signal.SIGTTOU)),
        ]
        for name, background, stop in cases:
            with self.subTest(stop=name), terminal_with_testcard(columns=80, rows=24) as terminal:
                pid_file = terminal.folder / "pid"
                terminal.type_line(f"sh -c 'echo $$ > pid; exec $RLESHOW testcard.rle'{background}")
                if stop:
                    terminal.wait_for(showing, "picture and prompt")
                    stop(terminal, int(pid_file.read_text()))
                wait_until(lambda: stopped(pid_file), lambda stop: stop, lambda _: "the program stopped")
                screen = terminal.wait_for(lambda s: not s.alternate, "the main screen")
                self.assertTrue(screen.cursor_visible)
                terminal.type_line("fg")
                screen = terminal.wait_for(showing_testcard(22), "picture and prompt again")
                check_testcard(self, screen, columns=58, rows=22)
                terminal.press("Enter")
                terminal.wait_for(lambda s: not s.alternate, "the main screen")
                self.assertEqual(terminal.run("echo status $?"), "status 0")


def stopped(pid_file):
    """Whether the process whose id the file holds is stopped."""
    try:
        stat = Path(f"/proc/{int(pid_file.read_text())}/stat").read_text()
    except (OSError, ValueError):
        return False
    return stat[stat.rindex(")") + 2] == "T"


def visible_colours(cell):
    """The colours that a cell of a frame shows: a space shows its background, a full block its
    foreground, any other symbol both."""
    character, foreground, background = cell
    if character == " ":
        return {background}
    if character == "\u2588":
        return {foreground}
    return {foreground, background}


def frame_colours(screen, columns, rows):
    """The colours that each cell of the frame at the top left shows, row by row."""
    cells = screen.cells()
    return [[visible_colours(cells[row][column]) for column in range(columns)] for row in range(rows)]


def picture_stream(folder, rows):
    """The picture of the given rows of 256 characters ('#' foreground) as a picture stream, made
    by rleconv from a plain PBM image."""
    image = folder / "picture.pbm"
    pixels = "\n".join(" ".join("1" if c == "#" else "0" for c in row) for row in rows)
    image.write_text(f"P1\n256 192\n{pixels}\n")
    subprocess.run([RLECONV, str(image), str(folder / "picture.rle")], check=True, capture_output=True)
    return (folder / "picture.rle").read_bytes()


class TwoColours(unittest.TestCase):
    # tmux takes the colours of each: 256 colours (TERM=screen, tmux's own), 24-bit colour, and
    # the 16 colours of the Linux console with its block halves.
    TERMINALS = ["screen", "xterm-256color", "linux"]

    def show(self, terminal, term, file_name):
        terminal.type_line(f"TERM={term} $RLESHOW {file_name}")
        return terminal.wait_for(showing, "picture and prompt")

    def test_a_white_on_black_picture_shows_only_black_and_white(self):
        for term in self.TERMINALS:
            with self.subTest(TERM=term), terminal_with_testcard(columns=100, rows=40) as terminal:
                screen = self.show(terminal, term, "testcard.rle")
                colours = frame_colours(screen, columns=100, rows=38)
                shown = set().union(*(cell for row in colours for cell in row))
                self.assertEqual(shown, {BLACK, WHITE}, screen)
                # Cells of both, in the shapes of the picture, not only whole cells.
                self.assertGreater(sum(cell == {BLACK, WHITE} for row in colours for cell in row), 200)
                terminal.press("Enter")
                terminal.wait_for(lambda s: not s.alternate, "the main screen")

    def test_a_region_of_one_pixel_checks_keeps_its_outline(self):
        # Checks on rows 48 to 143, columns 64 to 191 of the picture, the rest background.
        def pixel(r, c):
            return "#" if 48 <= r < 144 and 64 <= c < 192 and (r + c) % 2 == 0 else "."
        rows = ["".join(pixel(r, c) for c in range(256)) for r in range(192)]
        for term in self.TERMINALS:
            with self.subTest(TERM=term), \
                    tmux.Terminal(100, 40, environment={"RLESHOW": RLESHOW}) as terminal:
                (terminal.folder / "checks.rle").write_bytes(picture_stream(terminal.folder, rows))
                screen = self.show(terminal, term, "checks.rle")
                colours = frame_colours(screen, columns=100, rows=38)
                # The frame's 100 x 38 cells hold the 320 x 200 screen: a cell is 3.2 x 5.26 pixels.
                for row in range(38):
                    top, bottom = row * 200 / 38, (row + 1) * 200 / 38
                    for column in range(100):
                        left, right = column * 3.2, (column + 1) * 3.2
                        inside = 48 <= top and bottom <= 144 and 64 <= left and right <= 192
                        outside = bottom <= 47 or top >= 145 or right <= 63 or left >= 193
                        where = f"cell {column},{row}:\n{screen}"
                        if inside:
                            self.assertEqual(colours[row][column], {WHITE}, where)
                        elif outside:
                            self.assertEqual(colours[row][column], {BLACK}, where)
                terminal.press("Enter")
                terminal.wait_for(lambda s: not s.alternate, "the main screen")


# How each graphics protocol begins a picture: a sixel DCS, a kitty APC, an iTerm2 OSC 1337.
PROTOCOLS = {
    "sixel": re.compile(rb"\x1bP[0-9;]*q"),
    "kitty": re.compile(rb"\x1b_Ga=T"),
    "iterm": re.compile(rb"\x1b\]1337;File="),
}
ALTERNATE_SCREEN = b"\x1b[?1049h"
# Where the view draws the frame: the cursor saved, and taken to the top left.
FRAME_DRAWN = re.compile(rb"\x1b7\x1b\[H")


def protocols_in(written):
    return {name for name, start in PROTOCOLS.items() if start.search(written)}


def sixel_colours(written):
    """The colours, in percent, that the sixel pictures draw with: those of the colour registers
    that they select, out of all they define."""
    colours = set()
    for body in re.findall(rb"\x1bP[0-9;]*q(.*?)\x1b\\", written, re.DOTALL):
        defined = {number: tuple(map(int, rgb)) for number, *rgb in
                   re.findall(rb"#(\d+);2;(\d+);(\d+);(\d+)", body)}
        colours |= {defined[number] for number in re.findall(rb"#(\d+)(?![\d;])", body)}
    return colours


def png_colours(png):
    """The colours, as (red, green, blue), of the pixels of a PNG image in a palette, unfiltered,
    as the view writes it."""
    chunks, at = {}, 8
    while at < len(png):
        (length,), kind = struct.unpack(">I", png[at:at + 4]), png[at + 4:at + 8]
        chunks[kind] = chunks.get(kind, b"") + png[at + 8:at + 8 + length]
        at += 12 + length
    width, height, bits, colour_type = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    assert colour_type == 3, colour_type
    palette = [tuple(chunks[b"PLTE"][i:i + 3]) for i in range(0, len(chunks[b"PLTE"]), 3)]
    rows = zlib.decompress(chunks[b"IDAT"])
    stride = (width * bits + 7) // 8
    colours = set()
    for row in range(height):
        line = rows[row * (stride + 1):(row + 1) * (stride + 1)]
        assert line[0] == 0, "a filtered row"
        for x in range(width):
            value = line[1 + x * bits // 8] >> (8 - bits - x * bits % 8) & ((1 << bits) - 1)
            colours.add(palette[value])
    return colours


def kitty_colours(written):
    """The colours of the pixels of the kitty pictures: PNG images sent in pieces of base64, the
    last piece marked m=0."""
    colours, data = set(), b""
    for control, payload in re.findall(rb"\x1b_G([^;\x1b]*);?([A-Za-z0-9+/=]*)\x1b\\", written):
        if control.startswith(b"a=T"):
            data = b""
            assert b"f=100" in control, control
        data += payload
        if (control.startswith(b"a=T") or control.startswith(b"m=")) and b"m=1" not in control:
            colours |= png_colours(base64.b64decode(data))
    return colours


class CgaView(unittest.TestCase):
    # Terminals that detection takes for kitty, sixel and iTerm2 terminals, one that has none of
    # them, one that can show nothing, and no TERM at all.
    TERMINALS = [
        {"TERM": "xterm-kitty"},
        {"TERM": "mlterm"},
        {"TERM": "xterm-256color", "TERM_PROGRAM": "iTerm.app"},
        {"TERM": "xterm-256color"},
        {"TERM": "dumb"},
        {},
    ]

    def rleshow(self, environment):
        written, status = raw_terminal.run([RLESHOW, str(TESTCARD)], {"LANG": "C.UTF-8", **environment})
        self.assertEqual(status, 0)
        return written

    def test_each_value_gives_its_protocol_whatever_term_says(self):
        for view, protocols in [("sixel", {"sixel"}), ("kitty", {"kitty"}), ("iterm", {"iterm"}),
                                ("symbols", set())]:
            for terminal in self.TERMINALS:
                with self.subTest(view=view, terminal=terminal):
                    written = self.rleshow({**terminal, "CGA_VIEW": view})
                    self.assertEqual(protocols_in(written), protocols)
                    self.assertIn(ALTERNATE_SCREEN, written)
                    # Drawn once, when shown; in pixels one picture.
                    self.assertEqual(len(FRAME_DRAWN.findall(written)), 1)
                    self.assertEqual(sum(len(start.findall(written)) for start in PROTOCOLS.values()),
                                     len(protocols))
                    if view == "symbols":
                        self.assertRegex(written, rb"\x1b\[[0-9;]*[34]8;")

    def test_a_picture_in_pixels_holds_the_two_colours_of_the_screen_only(self):
        # Pixels at the size that the terminal shows them, none of them a blend of two.
        for columns, rows in [(80, 24), (100, 40), (57, 33)]:
            with self.subTest(columns=columns, rows=rows):
                environment = {"LANG": "C.UTF-8", "TERM": "xterm"}
                written, _ = raw_terminal.run([RLESHOW, str(TESTCARD)], {**environment, "CGA_VIEW": "sixel"},
                                              columns, rows)
                self.assertEqual(sixel_colours(written), {(0, 0, 0), (100, 100, 100)})
                written, _ = raw_terminal.run([RLESHOW, str(TESTCARD)], {**environment, "CGA_VIEW": "kitty"},
                                              columns, rows)
                self.assertEqual(kitty_colours(written), {BLACK, WHITE})

    def test_the_frame_is_drawn_again_only_for_a_new_size(self):
        def resize(controller, pid, wait_for):
            # The same size again: nothing to draw.
            os.kill(pid, signal.SIGWINCH)
            time.sleep(0.3)
            fcntl.ioctl(controller, termios.TIOCSWINSZ, struct.pack("HHHH", 20, 60, 0, 0))
            os.kill(pid, signal.SIGWINCH)
            wait_for(lambda written: len(PROTOCOLS["kitty"].findall(written)) == 2
                     and written.endswith(b"\x1b8\x1b[?25h"))

        environment = {"LANG": "C.UTF-8", "TERM": "xterm-kitty"}
        written, status = raw_terminal.run([RLESHOW, str(TESTCARD)], environment, 100, 40, at_prompt=resize)
        self.assertEqual(status, 0)
        # 100 x 38 cells, then 48 x 18 with the prompt again below.
        self.assertEqual(re.findall(rb"\x1b_Ga=T,[^;]*c=(\d+),r=(\d+)", written), [(b"100", b"38"), (b"48", b"18")])
        self.assertEqual(len(FRAME_DRAWN.findall(written)), 2)

    def test_a_change_by_another_program_on_a_shared_screen_is_drawn_once_in_any_mode(self):
        # Another program sets a mode and draws on rleshow's screen file: a VGA mode (its own store
        # of pixels), its pixels, then a CGA mode.
        steps = [["mode", "19"], ["checkerboard"], ["mode", "6"]]

        def draw_elsewhere(controller, pid, wait_for):
            for number, command in enumerate(steps, start=2):
                subprocess.run([CGA_DRAW, *command], env={"CGA_SCREEN": str(screen)}, check=True)
                wait_for(lambda written: len(PROTOCOLS["kitty"].findall(written)) >= number
                         and written.endswith(b"\x1b8\x1b[?25h"))
            time.sleep(0.3)  # and nothing more

        with tempfile.TemporaryDirectory() as folder:
            screen = Path(folder) / "screen"
            environment = {"LANG": "C.UTF-8", "TERM": "xterm-kitty", "CGA_SCREEN": str(screen)}
            written, status = raw_terminal.run([RLESHOW, str(TESTCARD)], environment, 100, 40,
                                               at_prompt=draw_elsewhere)
        self.assertEqual(status, 0)
        self.assertEqual(len(PROTOCOLS["kitty"].findall(written)), 1 + len(steps))

    def test_none_shows_nothing_whatever_term_says(self):
        for terminal in self.TERMINALS:
            with self.subTest(terminal=terminal):
                self.assertEqual(self.rleshow({**terminal, "CGA_VIEW": "none"}), b"Press return: \r\n")

    def test_another_value_gives_one_line_of_warning_and_detection(self):
        cases = [
            ("bogus", {"TERM": "xterm-kitty"}, {"kitty"}, True),
            ("Sixel", {"TERM": "mlterm"}, {"sixel"}, True),
            ("sixel ", {"TERM": "xterm-256color"}, set(), True),
            ("\x1b[2Jx", {"TERM": "dumb"}, set(), False),
        ]
        for view, terminal, protocols, shown in cases:
            with self.subTest(view=view, terminal=terminal):
                written = self.rleshow({**terminal, "CGA_VIEW": view})
                first, rest = written.split(b"\r\n", 1)
                printable = "".join(c if " " <= c <= "~" else "?" for c in view)
                self.assertEqual(first.decode(), f"CGA_VIEW={printable} is not one of sixel, kitty, iterm,"
                                                 " symbols, none; the terminal is detected instead")
                self.assertNotIn(b"CGA_VIEW", rest)
                self.assertEqual(protocols_in(rest), protocols)
                self.assertEqual(ALTERNATE_SCREEN in rest, shown)

    def test_an_empty_value_is_no_value(self):
        written = self.rleshow({"TERM": "xterm-kitty", "CGA_VIEW": ""})
        self.assertNotIn(b"CGA_VIEW", written)
        self.assertEqual(protocols_in(written), {"kitty"})


if __name__ == "__main__":
    unittest.main()
