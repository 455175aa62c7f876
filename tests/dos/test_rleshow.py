"""RLESHOW.COM in DOSBox: what it leaves on the emulated screen, pixel for pixel against what the
host rleshow draws into the adapter model for the same file; the prompt on the bottom text row;
its messages, ERRORLEVELs and the video mode it ends in.

The VMODE fixture, run after RLESHOW in the same DOSBox, tells which mode RLESHOW left.
"""

import os
import random
import select
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import dosbox

EXAMPLES = sorted((Path(__file__).parent.parent.parent / "examples").glob("*.rle"))

OPENING = b"\x1bGH"
CLOSING = b"\n\x1bGN"
PROMPT = "Press return: "
COLUMNS = 256
SCREEN_WIDTH, SCREEN_HEIGHT = 320, 200
PROMPT_TOP = 192  # text row 24 of mode 5: pixel rows 192 to 199, 8 x 8 pixels a character
BLACK, WHITE = (0, 0, 0), (255, 255, 255)  # colours 0 and 3 of mode 5 on DOSBox's screen


def run_character(length):
    return bytes([length + 32])


def encode(rows):
    """A body for the picture in rows (lists of 256 truth values, any number of rows): pairs of
    background and foreground runs of at most 94, each row end ending the run under way."""
    runs = []
    foreground = False  # the colour of the run under way
    length = 0
    for row in rows:
        for pixel in row:
            if pixel != foreground:
                runs.append(length)
                foreground, length = pixel, 0
            if length == 94:
                runs += [94, 0]
                length = 0
            length += 1
        runs.append(length)
        foreground, length = not foreground, 0
    if len(runs) % 2:
        runs.append(0)
    return b"".join(map(run_character, runs))


def edge_runs():
    """Runs across row ends, 0x7F and bytes with bit 7 set, then pseudo-random pairs of every
    byte that is a run character."""
    body = bytes([
        0x23, 0x22, 0x20, 0x21,  # (3, 2), (0, 1): row 0, columns 3 to 5
        0x7E, 0x20, 0x7E, 0x20,  # background to column 194
        0x58, 0x2A,              # to column 250, then 10 pixels: on to column 3 of row 1
        0xA0, 0xFF,              # bit 7 set: background 0, foreground 95 (columns 4 to 98)
        0xDF, 0x7F,              # background 63, then 0x7F: 95 pixels, to column 0 of row 2
        0x7F, 0x20, 0x7F, 0x20,  # background 190: on at column 191
        0xFF, 0xA5,              # background 95 past the row end to column 30 of row 3; 5
    ])
    chooser = random.Random(2024)
    characters = list(range(0x20, 0x80)) + list(range(0xA0, 0x100))
    body += bytes(chooser.choice(characters) for _ in range(800))
    return OPENING + body + CLOSING


def tall_stream():
    """More than 200 rows of diagonal stripes: the screen ends before the stream does."""
    rows = [[(row + column) % 24 < 6 for column in range(COLUMNS)] for row in range(260)]
    return OPENING + encode(rows) + CLOSING


def body_of(stream):
    return stream[len(OPENING):-len(CLOSING)]


TRIANGLE = (Path(__file__).parent.parent.parent / "examples" / "triangle.rle").read_bytes()
TESTCARD = (Path(__file__).parent.parent.parent / "examples" / "testcard.rle").read_bytes()

# name on C: -> bytes. The empty file comes first: its screen is the prompt alone.
HAND_MADE = {
    "EMPTY.RLE": b"",
    "NOSTART.RLE": b"no picture here\r\n\x9bGH!!!!\r\n",  # 0x9B is no start
    "EDGES.RLE": edge_runs(),
    # Read as stored: Ctrl-Z and CR LF ahead of the start, CR LF as the two skipped bytes, and
    # a carriage return as the stop byte, with pairs behind it that are never read.
    "CR.RLE": b"notes\r\n\x1a\x1b\r\n" + body_of(TRIANGLE) + b"\r" + b"~~" * 40 + CLOSING,
    "TALL.RLE": tall_stream(),
    "CUT.RLE": TESTCARD[:len(TESTCARD) // 2 + 1],  # ends within a pair
}


# The host side

def host_frame(stream):
    """What the host rleshow draws for the stream: rows of colour numbers, 320 x 200, read off
    the model's shared screen file while rleshow waits at its prompt."""
    program = os.environ["HOST_RLESHOW"]
    with tempfile.TemporaryDirectory() as folder:
        picture = Path(folder) / "picture.rle"
        screen = Path(folder) / "screen"
        picture.write_bytes(stream)
        process = subprocess.Popen([program, str(picture)], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=dict(os.environ, CGA_SCREEN=str(screen)))
        try:
            output = b""
            deadline = time.monotonic() + 30
            while not output.endswith(PROMPT.encode()):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([process.stdout], [], [], left)[0]:
                    raise AssertionError(f"the host rleshow did not prompt: {output!r}")
                chunk = os.read(process.stdout.fileno(), 4096)
                if not chunk:
                    raise AssertionError(f"the host rleshow ended before its prompt: {output!r}")
                output += chunk
            state = screen.read_bytes()
            process.stdin.close()
            if process.wait(timeout=30) != 0:
                raise AssertionError(f"the host rleshow failed: {process.stderr.read()!r}")
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
            process.stdout.close()
            process.stderr.close()
    # The screen file: a 64-byte header (the mode at offset 16), then the adapter's memory.
    if state[:8] != b"CGASCRN\0" or state[16] != 5:
        raise AssertionError("the host screen is not in mode 5 at the prompt")
    memory = state[64:]
    frame = []
    for row in range(SCREEN_HEIGHT):
        line = memory[(row & 1) * 0x2000 + (row >> 1) * 80:][:80]
        frame.append([(line[column >> 2] >> (6 - 2 * (column & 3))) & 3
                      for column in range(SCREEN_WIDTH)])
    return frame


# The DOS screen

def lit(picture, x, y):
    """Whether the screenshot's pixel is set: black is colour 0, white is colour 3."""
    rgb = picture.pixel(x, y)
    if rgb not in (BLACK, WHITE):
        raise AssertionError(f"({x}, {y}) shows {rgb}, neither colour 0 nor colour 3")
    return rgb == WHITE


def character_cell(picture, index):
    """The 8 x 8 pixels of the character at text row 24, column index."""
    return tuple(tuple(lit(picture, index * 8 + x, PROMPT_TOP + y) for x in range(8))
                 for y in range(8))


def prompt_shown(picture, reference=None):
    """Whether the screenshot is of mode 5 with the whole prompt on it: the prompt's cells equal
    those of the reference screenshot, or, without one, the colon is there."""
    if (picture.width, picture.height) != (SCREEN_WIDTH, SCREEN_HEIGHT):
        return False
    if reference is None:
        return any(any(line) for line in character_cell(picture, PROMPT.index(":")))
    return all(character_cell(picture, index) == character_cell(reference, index)
               for index in range(len(PROMPT)))


def differences(picture, frame, reference):
    """The pixels where the DOS screen differs from the host frame with the prompt's cells of
    the reference laid over it, as the BIOS writes whole character cells."""
    wrong = []
    for y in range(SCREEN_HEIGHT):
        for x in range(SCREEN_WIDTH):
            if y >= PROMPT_TOP and x < 8 * len(PROMPT):
                expected = lit(reference, x, y)
            else:
                expected = frame[y][x] == 3
                if frame[y][x] not in (0, 3):
                    raise AssertionError(f"the host drew colour {frame[y][x]} at ({x}, {y})")
            if lit(picture, x, y) != expected:
                wrong.append((x, y))
    return wrong


def shows_the_test_card(program, picture_file, **session_options):
    """RLESHOW.COM run as program on the bundled test card at picture_file (both DOS names, as
    the session's files or disks place them), in a DOSBox window: its status, and the first pixels
    of its settled screenshot that differ from the host's frame (the prompt's cells are the
    screenshot's own)."""
    testcard = (Path(__file__).resolve().parents[2] / "examples" / "testcard.rle").read_bytes()
    step = dosbox.Step(program, [picture_file], stdin=None, stdout=False)
    with dosbox.Session([step], display=True, timeout=120, **session_options) as session:
        picture = session.settled_screenshot(prompt_shown)
        session.press("Return")
    return session.result.status, differences(picture, host_frame(testcard), picture)


class Screen(unittest.TestCase):
    def test_rleshow_draws_what_the_host_draws_and_prompts_on_the_bottom_row(self):
        files = dict(HAND_MADE)
        files.update((path.name.upper(), path.read_bytes()) for path in EXAMPLES)
        names = list(files)
        steps = []
        for name in names:
            steps += [dosbox.Step("RLESHOW", [name], stdin=None, stdout=False),
                      dosbox.Step("VMODE")]
        shots = {}
        reference = None
        with dosbox.Session(steps, files=files, display=True, timeout=240) as session:
            for index, name in enumerate(names):
                try:
                    picture = session.settled_screenshot(lambda shot: prompt_shown(shot, reference))
                except dosbox.DosError as error:
                    self.fail(f"{name}: no prompt on the screen: {error}")
                shots[name] = picture
                reference = reference or picture
                if index % 2:
                    session.type("a reply that is not used")
                session.press("Return")
                session.wait_for_step(2 * index + 1)  # VMODE has run: RLESHOW has ended
        results = session.results

        # The prompt alone: its characters on text row 24 from column 0, the rest blank.
        empty = shots["EMPTY.RLE"]
        for y in range(SCREEN_HEIGHT):
            for x in range(SCREEN_WIDTH):
                if lit(empty, x, y):
                    self.assertTrue(y >= PROMPT_TOP and x < 8 * len(PROMPT), (x, y))
        cells = [character_cell(empty, index) for index in range(len(PROMPT))]
        for i, a in enumerate(PROMPT):
            self.assertEqual(any(map(any, cells[i])), a != " ", f"character {i} {a!r}")
            for j, b in enumerate(PROMPT):
                self.assertEqual(cells[i] == cells[j], a == b, f"characters {i} {a!r}, {j} {b!r}")

        self.assertEqual(host_frame(files["CR.RLE"]), host_frame(TRIANGLE))
        for index, name in enumerate(names):
            with self.subTest(file=name):
                wrong = differences(shots[name], host_frame(files[name]), empty)
                self.assertEqual(wrong[:10], [], f"{len(wrong)} pixels differ")
                self.assertEqual(results[2 * index].status, 0)
                self.assertEqual(results[2 * index + 1].stdout, b"mode 2\r\n")


class Program(unittest.TestCase):
    def test_messages_statuses_and_the_mode_left(self):
        # mode before (VMODE sets it), RLESHOW's arguments, its standard input, the message,
        # the status, the mode after
        cases = [
            ("no argument", 1, [], b"", b"usage: rleshow <file>\r\n", 1, 1),
            ("two arguments", 3, ["EX.RLE", "EX.RLE"], b"", b"usage: rleshow <file>\r\n", 1, 3),
            ("no such file", 1, ["NOFILE.RLE"], b"", b"Unable to open NOFILE.RLE\r\n", 1, 1),
            ("an example, a line", 1, ["EX.RLE"], b"\r\n", PROMPT.encode(), 0, 2),
            ("empty, input at its end", 3, ["EMPTY.RLE"], b"", PROMPT.encode(), 0, 2),
            ("no start, input at its end", 1, ["NOSTART.RLE"], b"", PROMPT.encode(), 0, 2),
            ("cut short, Ctrl-Z", 3, ["CUT.RLE"], b"\x1a", PROMPT.encode(), 0, 2),
            # Read from a file, a Ctrl-C character is a character like any other.
            ("a Ctrl-C in redirected input", 1, ["EX.RLE"], b"\x03\r\n", PROMPT.encode(), 0, 2),
            # A device opens as a file does, but NUL reads zero bytes without end and CON waits
            # for typing; a directory does not open.
            *((f"the device {name}", 1, [name], b"", f"Unable to open {name}\r\n".encode(), 1, 1)
              for name in ("NUL", "CON", "PRN", "AUX", "NUL.RLE", "C:\\NUL")),
            ("a directory", 3, ["FOLDER"], b"", b"Unable to open FOLDER\r\n", 1, 3),
        ]
        steps = []
        for _, mode, args, stdin, _, _, _ in cases:
            steps += [dosbox.Step("VMODE", [str(mode)]), dosbox.Step("RLESHOW", args, stdin=stdin),
                      dosbox.Step("VMODE")]
        files = {"EX.RLE": TRIANGLE, **{name: HAND_MADE[name] for name in
                                        ("EMPTY.RLE", "NOSTART.RLE", "CUT.RLE")}}
        results = dosbox.run(steps, files=files, before=["md FOLDER"])
        for index, (what, mode, _, _, message, status, mode_after) in enumerate(cases):
            with self.subTest(case=what):
                before, rleshow, after = results[3 * index:3 * index + 3]
                self.assertEqual(before.stdout, f"mode {mode}\r\n".encode())
                self.assertEqual(rleshow.stdout, message)
                self.assertEqual(rleshow.status, status)
                self.assertEqual(after.stdout, f"mode {mode_after}\r\n".encode())

    def test_an_adapter_without_cga_graphics_is_refused_and_its_mode_kept(self):
        # A monochrome adapter: setting mode 5 leaves its BIOS in mode 7.
        steps = [dosbox.Step("VMODE"), dosbox.Step("RLESHOW", ["EX.RLE"], stdin=b"\r\n"), dosbox.Step("VMODE")]
        before, rleshow, after = dosbox.run(steps, files={"EX.RLE": TRIANGLE}, machine="hercules")
        self.assertEqual(before.stdout, b"mode 7\r\n")
        self.assertEqual(rleshow.stdout, b"This program needs a CGA-compatible graphics adapter.\r\n")
        self.assertEqual(rleshow.status, 1)
        self.assertEqual(after.stdout, b"mode 7\r\n")


class BreakKeys(unittest.TestCase):
    """Ctrl-C and Ctrl-Break end RLESHOW.COM in text mode 2 with status 1. A real DOS finds them
    during its calls and raises interrupt 23h: RUNNER /C stands in for it at the first read of
    the picture (while drawing) or of standard input (at the prompt). DOSBox never does; its
    console hands a typed Ctrl-C over as a character, and it has no Ctrl-Break at all (its
    Pause key sends the Pause codes with Ctrl too, and its BIOS ignores Ctrl + Scroll Lock)."""

    def test_dos_finds_the_break_key_while_drawing_or_at_the_prompt(self):
        files = {"RUNNER.COM": dosbox.find_program("RUNNER"), "RLESHOW.COM": dosbox.find_program("RLESHOW"),
                 "EX.RLE": TRIANGLE}
        steps = []
        for handle in (5, 0):
            steps += [dosbox.Step("VMODE", ["1"]),
                      dosbox.Step("RUNNER", ["/C", str(handle), "RLESHOW.COM", "EX.RLE"], stdin=b"\r\n"),
                      dosbox.Step("VMODE")]
        results = dosbox.run(steps, files=files)
        for index, prompt in enumerate([b"", PROMPT.encode()]):
            with self.subTest(at="the prompt" if prompt else "the drawing"):
                rleshow, after = results[3 * index + 1:3 * index + 3]
                self.assertEqual(rleshow.stdout,
                                 prompt + b"runner: status 1, vectors 5, 9, 10h and 2Fh kept, int 5 returned\r\n")
                self.assertEqual(rleshow.status, 1)
                self.assertEqual(after.stdout, b"mode 2\r\n")

    def test_ctrl_c_typed_in_dosbox_at_the_prompt_or_before_it(self):
        files = {"KEYLOG.COM": dosbox.find_program("KEYLOG"), "EX.RLE": TRIANGLE}
        steps = [dosbox.Step("RLESHOW", ["EX.RLE"], stdin=None, stdout=False), dosbox.Step("VMODE"),
                 dosbox.Step("KEYLOG", ["AHEAD", "K"], stdin=None),
                 dosbox.Step("RLESHOW", ["EX.RLE"], stdin=None, stdout=False), dosbox.Step("VMODE")]
        with dosbox.Session(steps, files=files, display=True, timeout=120) as session:
            session.settled_screenshot(prompt_shown)
            session.press("ctrl+c")
            session.wait_for_step(1)
            # Typed ahead, as while the picture is drawn: it waits in the keyboard buffer.
            session.wait_for_file("AHEAD1.TXT")
            session.press("x", "ctrl+c")
        results = session.results
        for at, rleshow, after in (("the prompt", *results[0:2]), ("ahead", *results[3:5])):
            with self.subTest(at=at):
                self.assertEqual(rleshow.status, 1)
                self.assertEqual(after.stdout, b"mode 2\r\n")


class TypedLine(unittest.TestCase):
    """What is typed at the prompt is RLESHOW.COM's, to the end of the line however long it is:
    nothing of it may reach the program that reads the keyboard next (at DOS's prompt, the
    command interpreter would run it as a command). KEYLOG runs next and logs the keys that it
    gets: only the z typed for it."""

    # machine, what is typed before Return
    ROWS = [
        ("cga", "a" * 131 + "echo LEAK>LEAK.TXT"),
        # The Return is the 132nd character, one past what the reply's buffer holds.
        ("cga", "a" * 131),
    ]

    def test_the_whole_line_is_read_and_nothing_reaches_the_next_program(self):
        from test_print_screen_key import KEYS, read_log
        for machine, typed in self.ROWS:
            with self.subTest(machine=machine, typed=len(typed)):
                steps = [dosbox.Step("RLESHOW", ["TESTCARD.RLE"], stdin=None, stdout=False),
                         dosbox.Step("KEYLOG", ["AFTER", "K"], stdin=None)]
                files = {"KEYLOG.COM": dosbox.find_program("KEYLOG"), "TESTCARD.RLE": TESTCARD}
                with dosbox.Session(steps, files=files, display=True, timeout=180, machine=machine) as session:
                    picture = session.settled_screenshot(prompt_shown)
                    session.type(typed)
                    session.press("Return")
                    session.wait_for_file("AFTER1.TXT")
                    session.press("z")
                rleshow, keylog = session.results
                self.assertEqual(rleshow.status, 0)
                self.assertEqual(read_log(keylog.files["AFTER.TXT"]), [(KEYS["z"], 0)])
                self.assertNotIn("LEAK.TXT", keylog.files)
                self.assertEqual(differences(picture, host_frame(TESTCARD), picture)[:10], [])


class Stack(unittest.TestCase):
    def test_the_stack_leaves_its_margin(self):
        # The longest reply that RLESHOW.COM keeps on its stack, after the picture is drawn.
        low, high = dosbox.map_symbol("RLESHOW", "__heap_end"), dosbox.map_symbol("RLESHOW", "__stack_top")
        files = {"RUNNER.COM": dosbox.find_program("RUNNER"), "RLESHOW.COM": dosbox.find_program("RLESHOW"),
                 "EX.RLE": TRIANGLE}
        result = dosbox.run("RUNNER", ["/S", str(low), str(high), "RLESHOW.COM", "EX.RLE"],
                            stdin=b"x" * 200 + b"\r\n", files=files)
        used = dosbox.stack_used(result.stdout, low, high)
        self.assertLessEqual(used + dosbox.STACK_MARGIN, high - low)
        print(f"\ndeepest stack use: {used} of {high - low} bytes")


if __name__ == "__main__":
    unittest.main()
