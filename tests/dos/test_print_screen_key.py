"""The print-screen key in DOSBox, pressed as a user presses it: xdotool types into a DOSBox
window under Xvfb. RLEGRAB.COM runs with DOSBox's own COMMAND.COM as the nested shell, under
RUNNER, which looks at interrupt vectors 5, 9, 10h and 2Fh before and after; at its prompt the test types
the name of a batch file that runs KEYLOG, a program that shows test screens and waits for keys,
logging each key it gets and the read-pixel calls that came while it waited (one capture of a
screen always makes the same number, which KEYLOG's own interrupt 5 shows).

Nothing waits on the clock. A key typed before a program reads waits in the BIOS's keyboard
buffer, which holds 15: so the test types a short name, never a long command, before the shell
is known to read. A capture holds up the program that it interrupted, and a print-screen press
during it is dropped: so a second press comes only once KEYLOG has taken the key after the first
and made the sign of its next wait.

DOSBox's keyboard BIOS never raises interrupt 5: Shift + keypad * only queues a '*'. RUNNER's
option /B lays a stand-in for a real PC BIOS below RLEGRAB.COM, which raises interrupt 5 on
that key itself and queues nothing. Either way one press must give one capture."""

import re
import unittest

import dosbox
from test_rlegrab import KEPT, WRITTEN, reference
from test_screenshots import rleconv

PRINT_SCREEN = "shift+KP_Multiply"  # scan codes 2Ah 37h: Shift+PrtSc of the PC/XT keyboard
# BIOS key codes, the scan code and the character
KEYS = {"x": 0x2D78, "b": 0x3062, "shift+a": 0x1E41, "KP_Multiply": 0x372A, "Return": 0x1C0D,
        "z": 0x2C7A}


def programs():
    return {name + ".COM": dosbox.find_program(name) for name in ("RUNNER", "RLEGRAB", "KEYLOG")}


def read_log(text):
    """KEYLOG's lines as (what, reads): what is a key code, or "int 5"."""
    lines = []
    for line in text.decode().splitlines():
        found = re.fullmatch(r"(?:key ([0-9a-f]+)|(int 5)), reads (\d+)", line)
        if not found:
            raise AssertionError(f"KEYLOG wrote {line!r}")
        lines.append((int(found.group(1), 16) if found.group(1) else "int 5", int(found.group(3))))
    return lines


class PrintScreenKey(unittest.TestCase):
    def run_with_the_keyboard(self, runner_options, keylog_words, presses, rlegrab_args=("PIC.RLE",)):
        """RLEGRAB with rlegrab_args under RUNNER with the given options; at the nested shell's
        prompt, KEYLOG IN with the words (from the batch file K.BAT); presses[n] are the keys
        pressed while KEYLOG waits for the n-th time (from 0). Then EXIT, and once RLEGRAB.COM
        has ended, "z" to a second KEYLOG. Returns RUNNER's result and KEYLOG's two logs."""
        steps = [dosbox.Step("RUNNER", [*runner_options, "RLEGRAB.COM", *rlegrab_args], stdin=None),
                 dosbox.Step("KEYLOG", ["AFTER", "K"], stdin=None)]
        files = {**programs(), "K.BAT": f"KEYLOG IN {keylog_words}\r\n".encode()}
        with dosbox.Session(steps, display=True, files=files, timeout=120) as session:
            session.screenshot()  # the window takes keys from now on
            session.type("k")
            session.press("Return")
            for wait, keys in enumerate(presses, start=1):
                session.wait_for_file(f"IN{wait}.TXT")
                session.press(*keys)
            session.type("exit")  # waits in the keyboard buffer until KEYLOG has ended
            session.press("Return")
            session.wait_for_step(0)
            # Interrupt 9 is the BIOS's again: the key goes where keys go.
            session.wait_for_file("AFTER1.TXT")
            session.press("z")
        result = session.results[0]
        return result, read_log(result.files["IN.TXT"]), read_log(result.files["AFTER.TXT"])

    def test_shift_and_keypad_star_capture_in_dosbox(self):
        result, log, after = self.run_with_the_keyboard(
            [], "4.1 I K 5.3 I K K K",
            [[PRINT_SCREEN, "x"], [PRINT_SCREEN, "KP_Multiply"], ["shift+a"], ["b"]])
        # One capture of each screen for each press, each as many reads as KEYLOG's own
        # interrupt 5 made; the '*' of the press never reached KEYLOG. The keys after it, plain
        # keypad * among them, arrive as they were typed.
        (_, first), (_, second) = log[0], log[2]
        self.assertNotEqual(first, second)
        self.assertEqual(log, [("int 5", first), (KEYS["x"], first),
                               ("int 5", second), (KEYS["KP_Multiply"], second),
                               (KEYS["shift+a"], 0), (KEYS["b"], 0)])
        # The file holds the second screen, byte for byte as the host captures it.
        self.assertEqual(result.files["PIC.RLE"], reference(5, 3)[0])
        self.assertTrue(result.stdout.endswith((WRITTEN + KEPT.format(0)).encode()), result.stdout)
        self.assertEqual(result.status, 0)
        self.assertEqual(after, [(KEYS["z"], 0)])

    def test_three_presses_over_three_screens_give_three_numbered_files(self):
        result, log, _ = self.run_with_the_keyboard(
            [], "4.1 K 5.3 K 6.1 K", [[PRINT_SCREEN, "x"]] * 3, rlegrab_args=("-n", "PIC.RLE"))
        self.assertEqual([key for key, _ in log], [KEYS["x"]] * 3)
        self.assertTrue(all(reads > 0 for _, reads in log), log)
        screens = {"PIC001.RLE": (4, 1), "PIC002.RLE": (5, 3), "PIC003.RLE": (6, 1)}
        for name, (mode, screen) in screens.items():
            self.assertEqual(result.files[name], reference(mode, screen)[0], name)
        self.assertNotIn("PIC.RLE", result.files)
        written = "".join(f"Wrote C:\\{name}\r\n" for name in screens)
        self.assertTrue(result.stdout.endswith((written + KEPT.format(0)).encode()), result.stdout)
        self.assertEqual(result.status, 0)

    def test_one_capture_a_press_where_the_bios_raises_the_interrupt_itself(self):
        result, log, after = self.run_with_the_keyboard(
            ["/B"], "6.1 I K K K", [[PRINT_SCREEN, "x"], [PRINT_SCREEN, "b"], [PRINT_SCREEN, "Return"]])
        reads = log[0][1]
        self.assertEqual(log, [("int 5", reads), (KEYS["x"], reads), (KEYS["b"], reads),
                               (KEYS["Return"], reads)])
        self.assertEqual(result.files["PIC.RLE"], reference(6, 1)[0])
        self.assertTrue(result.stdout.endswith(
            (WRITTEN + KEPT.format(0) + "runner: the BIOS raised int 5 3 times\r\n").encode()),
            result.stdout)
        self.assertEqual(after, [(KEYS["z"], 0)])


class WhatTheScreenShows(unittest.TestCase):
    """A press captures what the screen shows while a program that draws straight into video
    memory has set the VGA's registers as it pleases, and gives that program its registers back;
    where the screen shows what the BIOS cannot read, the press takes nothing. KEYLOG draws (its
    words: GC8 selects the bit mask, RM1 leaves read mode 1 set, PAGE1 shows page 1 by the CRT
    controller's start address, BIOS1 shows it through the BIOS, SCROLL starts the screen a row
    down, MODEX unchains mode 13h) and logs the registers that it relies on around each wait
    (REGS), at which the test takes a screenshot and presses the key. RLEGRAB -n writes each
    capture to a numbered file, which must be rleconv's picture of the screenshot."""

    # machine, KEYLOG's words, and for each wait (K) whether the press captures the screen
    ROWS = [
        # The EGA's registers are written only: a screen drawn through the BIOS is captured as
        # before, and the page shown is the one that the BIOS shows.
        ("ega", "D.1 K", True),
        ("ega", "D.0 BIOS1 K", True),
        ("svga_s3", "D.1 GC8 REGS K REGS", True),
        ("svga_s3", "D.1 RM1 REGS K REGS", True),
        # Page 0 blank, page 1 striped and shown: a capture of the page that the BIOS last
        # showed would be blank.
        ("svga_s3", "D.0 PAGE1 K", True),
        ("svga_s3", "D.1 SCROLL K", False),
        ("svga_s3", "13.1 MODEX K", False),
        ("svga_s3", "13.1 REGS K REGS", True),
    ]

    def test_the_capture_is_the_screen_and_the_registers_stay(self):
        for machine in dict.fromkeys(row[0] for row in self.ROWS):
            rows = [row for row in self.ROWS if row[0] == machine]
            with self.subTest(machine=machine):
                self.check_machine(machine, rows)

    def check_machine(self, machine, rows):
        words = " ".join(row[1] for row in rows)
        steps = [dosbox.Step("RLEGRAB", ["-n", "PIC.RLE"], stdin=None)]
        files = {**programs(), "K.BAT": f"KEYLOG IN {words}\r\n".encode()}
        shots = []
        with dosbox.Session(steps, display=True, files=files, timeout=240, machine=machine) as session:
            # The EGA's text mode has 350 rows: the window is smaller than where the pointer starts.
            session._xdotool("mousemove", "4", "4")
            session.screenshot()  # the window takes keys from now on
            session.type("k")
            session.press("Return")
            for wait, (_, _, captured) in enumerate(rows, start=1):
                session.wait_for_file(f"IN{wait}.TXT")
                # DOSBox shows mode X at twice the size: only a screen that is captured is compared.
                shots.append(session.settled_screenshot(
                    lambda shot: not captured or (shot.width, shot.height) == (320, 200)))
                session.press(PRINT_SCREEN, "x")
            session.type("exit")
            session.press("Return")
        result = session.result
        self.assertEqual(result.status, 0)
        log = result.files["IN.TXT"].decode().splitlines()
        keys = [line for line in log if line.startswith("key ")]
        regs = [line for line in log if line.startswith("regs ")]
        number = 0
        for (_, row_words, captured), shot, key in zip(rows, shots, keys):
            with self.subTest(words=row_words):
                reads = int(key.split()[-1])
                if captured:
                    number += 1
                    self.assertGreater(reads, 0)
                    self.assertEqual(result.files[f"PIC{number:03}.RLE"], rleconv(["-x", "32", "-y", "5"], shot.png))
                else:
                    self.assertEqual(reads, 0, "no read of a pixel: the press took nothing")
        # The registers that the program relies on, as it left them, after each press.
        self.assertEqual(len(regs), 2 * sum("REGS" in row[1] for row in rows))
        for before, after in zip(regs[::2], regs[1::2]):
            self.assertEqual(after, before)
        written = sorted(name for name in result.files if name.endswith(".RLE") or "$" in name)
        self.assertEqual(written, [f"PIC{n:03}.RLE" for n in range(1, number + 1)])


if __name__ == "__main__":
    unittest.main()
