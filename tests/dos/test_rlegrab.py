"""RLEGRAB.COM in DOSBox. COMSPEC names the NESTED fixture, which checks the command tail it gets,
draws test screens and raises the print-screen interrupt; RUNNER starts RLEGRAB.COM and looks at
interrupt vectors 5, 9, 10h and 2Fh before and after. The files must be byte for byte what the host's
capture of the same screens gives (capture_reference). The print-screen key itself is tested in
test_print_screen_key.py.

Two DOSBox runs take a batch of cases each, one RUNNER line a case, and end with RLEGRAB.COM
run directly, whose ERRORLEVEL the harness reads; a third types at DOSBox's own command
interpreter in the nested shell, as a user would."""

import os
import re
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import dosbox

NESTED = "C:\\NESTED.COM"
WRITTEN = "Writing file now....end rle generation\r\n"
# The shell ended with no capture taken, and no FILE was there.
NOTHING_TAKEN = "No capture was taken; an empty picture was written to {}.\r\n"
EMPTY_PICTURE = b"\x1bGH\n\x1bGN"
KEPT = "runner: status {}, vectors 5, 9, 10h and 2Fh kept, int 5 returned\r\n"
# What a program segment prefix takes, in paragraphs: all that RLEGRAB.COM keeps of the block
# where DOS loaded it, once it has moved into upper memory.
PREFIX_PARAGRAPHS = 256 // 16
USAGE = "usage: rlegrab [-n] [-h] [-hw] [-hb] [-x N] [-y N] <file>\r\n"


def host_capture(mode, screen, options=()):
    """The host's capture of a test screen: the picture stream, the rows it kept and the
    read-pixel calls that reached the adapter."""
    with tempfile.TemporaryDirectory() as folder:
        path = Path(folder) / "reference.rle"
        done = subprocess.run([os.environ["CAPTURE_REFERENCE"], f"{mode:x}", str(screen), *options, str(path)],
                              check=True, capture_output=True, timeout=60)
        rows, reads = done.stdout.split()
        return path.read_bytes(), int(rows), int(reads)


def host_rasters():
    """{mode: (columns, rows)} of every mode with a raster, as the host's capture has them."""
    done = subprocess.run([os.environ["CAPTURE_REFERENCE"], "rasters"], check=True, capture_output=True, timeout=60)
    return {int(mode, 16): (int(columns), int(rows))
            for mode, columns, rows in (line.split() for line in done.stdout.decode().splitlines())}


def reference(mode, screen, options=()):
    """The host's capture of a test screen: the picture stream and the rows it kept."""
    return host_capture(mode, screen, options)[:2]


def mtools(*args):
    return subprocess.run(list(args), check=True, capture_output=True, timeout=60,
                          env=dict(os.environ, MTOOLS_SKIP_CHECK="1", LC_ALL="C")).stdout


ROOT_ENTRIES = 64
"""The directory entries of a 160 KB floppy disk's root."""


def floppy(files=None, read_only=(), room=None, entries_free=None, hidden=(), system=()):
    """A 160 KB floppy disk image with a FAT file system, made by mtools: the files {name: bytes},
    those named in read_only, hidden and system with that attribute, and, when room is given, a filler
    that leaves only that many bytes free; when entries_free is given, empty files F0, F1...
    that leave only that many entries of the root free."""
    with tempfile.TemporaryDirectory() as folder:
        image, content = Path(folder) / "floppy.img", Path(folder) / "content"
        mtools("mformat", "-C", "-f", "160", "-i", str(image), "::")
        files = dict(files or {})
        if entries_free is not None:
            files.update({f"F{i}": b"" for i in range(ROOT_ENTRIES - entries_free - len(files))})
        for name, data in files.items():
            content.write_bytes(data)
            mtools("mcopy", "-i", str(image), str(content), f"::{name}")
        for flag, names in (("+r", read_only), ("+h", hidden), ("+s", system)):
            for name in names:
                mtools("mattrib", "-i", str(image), flag, f"::{name}")
        if room is not None:
            free = re.search(rb"([\d ,.']+) bytes free", mtools("mdir", "-i", str(image), "::")).group(1)
            content.write_bytes(b"\xf6" * (int(re.sub(rb"\D", b"", free)) - room))
            mtools("mcopy", "-i", str(image), str(content), "::FILLER.BIN")
        return image.read_bytes()


def files_on_floppy(image):
    """The files on a floppy disk image, hidden and system files too: {name: bytes}."""
    with tempfile.TemporaryDirectory() as folder:
        path = Path(folder) / "floppy.img"
        path.write_bytes(image)
        names = [line.decode()[3:] for line in mtools("mdir", "-a", "-b", "-i", str(path), "::").split()]
        return {name: mtools("mcopy", "-n", "-i", str(path), f"::{name}", "-") for name in names}


def programs():
    return {"RUNNER.COM": dosbox.find_program("RUNNER"), "NESTED.COM": dosbox.find_program("NESTED"),
            "RLEGRAB.COM": dosbox.find_program("RLEGRAB"), "GRABTRAP.COM": dosbox.find_program("GRABTRAP")}


def paragraphs_kept():
    """What RLEGRAB.COM keeps of its memory block, from its link map."""
    return dosbox.map_symbol("RLEGRAB", "__paragraphs_kept")


def stacks():
    """RLEGRAB.COM's two stacks: the handler stack just above the heap, the main stack above it
    up to the top of what the program keeps."""
    handler_low = dosbox.map_symbol("RLEGRAB", "__heap_end")
    handler_high = handler_low + dosbox.map_symbol("RLEGRAB", "__handler_stack_size")
    return [(handler_low, handler_high), (handler_high, dosbox.map_symbol("RLEGRAB", "__stack_top"))]


def measuring_stacks():
    """RUNNER's options that measure the deepest use of both stacks."""
    return [str(word) for low, high in stacks() for word in ("/S", low, high)]


class Case:
    """One run of RLEGRAB.COM through RUNNER: its arguments, what NESTED does (ACTIONS), COMSPEC
    (None: not set), RUNNER's own options, and DOS commands run before the case and after it (the
    log and the output are written on C:\, whatever the case leaves as the current drive and
    directory)."""

    def __init__(self, args, actions="", comspec=NESTED, runner=(), program="RLEGRAB.COM", before=(), after=()):
        self.args = args
        self.actions = actions
        self.comspec = comspec
        self.runner = list(runner)
        self.program = program
        self.before = list(before)
        self.after = list(after)


def batch_lines(cases):
    lines = []
    for index, case in enumerate(cases):
        lines += [*case.before, f"SET COMSPEC={case.comspec or ''}", f"SET ACTIONS={case.actions}",
                  f"SET LOG=C:\\N{index}.TXT",
                  " ".join(["C:\\RUNNER", *case.runner, case.program, *case.args]) + f" >C:\\O{index}.TXT",
                  *case.after]
    return lines


def run_cases(cases, last_args, last_env, before=(), files=None, last_program="RLEGRAB", **options):
    """Runs the cases in one DOSBox, after the DOS commands before, and then RLEGRAB.COM (or
    last_program) directly with last_args; returns the harness's Result and, for each case, its
    output and NESTED's log (None when NESTED never ran). Files are put on C: besides the
    programs."""
    result = dosbox.run(last_program, last_args, before=[*before, *batch_lines(cases)], env=last_env,
                        files={**programs(), **(files or {})}, timeout=240, **options)
    seen = [(result.files[f"O{i}.TXT"].decode("latin-1"),
             result.files[f"N{i}.TXT"].decode("latin-1") if f"N{i}.TXT" in result.files else None)
            for i in range(len(cases))]
    return result, seen


class Captures(unittest.TestCase):
    """Captures in modes 4, 5 and 6, with the options, once and twice; the messages, the status,
    the vector after the end, and the resident size."""

    def check_log(self, log, captures):
        self.assertIsNotNone(log, "the nested shell did not run")
        lines = log.split("\n")
        self.assertEqual(lines[:2], ["tail ok", "hooked 1"])
        self.assertEqual(lines[3], "actions ok")
        # Every register and flag came back; the entry used at most 12 bytes of the
        # interrupted stack beyond the interrupt's 6. A request during a capture came back.
        requests = [line for line in lines[4:-1] if line.startswith("print screen")]
        self.assertEqual(len(requests), captures, log)
        for line in requests:
            changed, stack = re.fullmatch(r"print screen: changed (\w+), stack (-?\d+)", line).groups()
            self.assertEqual(changed, "0", line)
            self.assertLessEqual(int(stack), 12, line)
        for line in lines[4:-1]:
            if not line.startswith("print screen"):
                self.assertEqual(line, "request during the capture returned 1")

    def test_files_match_the_host_and_the_hook_goes_with_the_program(self):
        cut_picture, cut_rows = reference(4, 2)
        self.assertLess(cut_rows, 192)
        cases = [
            # the case, the picture that the host captures of the last screen, the captures
            # A request that comes during the capture starts no second one inside it.
            # The stacks are measured where they go deepest: a request during a capture, the
            # message of a cut capture.
            (Case(["P0.RLE"], "4.1 R", runner=measuring_stacks()), reference(4, 1), 1),
            (Case(["-x", "0", "-y", "0", "P1.RLE"], "5.1 P"), reference(5, 1, ["-x", "0", "-y", "0"]), 1),
            (Case(["-h", "P2.RLE"], "6.1 P"), reference(6, 1, ["-h"]), 1),
            (Case(["-hw", "P3.RLE"], "6.1 P"), reference(6, 1, ["-hw"]), 1),
            (Case(["-hb", "-x", "20", "-y", "-3", "P4.RLE"], "6.1 P"),
             reference(6, 1, ["-hb", "-x", "20", "-y", "-3"]), 1),
            # Two captures of two screens: the file holds the second alone.
            (Case(["P5.RLE"], "4.1 P 5.3 P"), reference(5, 3), 2),
            # A cut capture, then a whole one: no word of the cut.
            (Case(["P6.RLE"], "4.2 P 4.3 P"), reference(4, 3), 2),
            (Case(["P7.RLE"], "4.2 P", runner=measuring_stacks()), (cut_picture, cut_rows), 1),
            (Case(["P8.RLE"], ""), (EMPTY_PICTURE, 192), 0),
        ]
        # The free memory that the nested shell sees without RLEGRAB.COM in between.
        alone = Case([], program="NESTED.COM")
        existing = {"PF.RLE": b"an older and much longer file " * 200}
        # Without upper memory: RUNNER measures the stacks where DOS loaded the program, and the
        # program stays there (UpperMemory below has it in an upper memory block).
        result, seen = run_cases([case for case, _, _ in cases] + [alone], ["PF.RLE"],
                                 {"COMSPEC": NESTED, "ACTIONS": "6.3 P P", "LOG": "NF.TXT"}, umb=False)

        self.assertNotEqual(reference(4, 1)[0], reference(5, 3)[0])
        deepest = [0, 0]
        for index, ((case, (picture, rows), captures), (output, log)) in enumerate(zip(cases, seen)):
            with self.subTest(args=case.args, actions=case.actions):
                cut = (f"Picture too detailed, only the top {rows} of 192 rows kept!\r\n" if rows < 192
                       else "")
                if "/S" in case.runner:
                    for which, (low, high) in enumerate(stacks()):
                        used = dosbox.stack_used(output.encode("latin-1"), low, high)
                        self.assertLessEqual(used + dosbox.STACK_MARGIN, high - low, (low, high))
                        deepest[which] = max(deepest[which], used)
                    output = re.sub(r"runner: stack .*\r\n", "", output)
                written = NOTHING_TAKEN.format(case.args[-1]) if captures == 0 else WRITTEN
                self.assertEqual(output, cut + written + KEPT.format(0))
                self.assertEqual(result.files[case.args[-1]], picture)
                self.check_log(log, captures)

        # Run directly: ERRORLEVEL 0, and an existing file written anew.
        self.assertEqual(result.status, 0)
        self.assertEqual(result.stdout.decode(), WRITTEN)
        self.assertEqual(result.files["PF.RLE"], reference(6, 3)[0])
        self.check_log(result.files["NF.TXT"].decode(), 2)

        free_with = int(seen[0][1].split("\n")[2].split()[1])
        free_alone = int(seen[-1][1].split("\n")[2].split()[1])
        resident = free_alone - free_with
        # Its block and its environment, each behind an arena header; the block is what it keeps.
        self.assertGreater(resident, paragraphs_kept())
        self.assertLess(resident, paragraphs_kept() + 64)
        print(f"\nresident while the nested shell runs, without upper memory: {resident} paragraphs "
              f"({resident * 16} bytes), of which the program's block {paragraphs_kept() * 16} bytes")
        (handler_low, handler_high), (main_low, main_high) = stacks()
        print(f"deepest stack use: handler stack {deepest[0]} of {handler_high - handler_low} bytes, "
              f"main stack {deepest[1]} of {main_high - main_low} bytes")


class Interrupts(unittest.TestCase):
    """The capture runs with interrupts enabled, so the BIOS clock keeps time through it; a
    request that comes inside a video BIOS call waits for the call's return. Under
    cputype=pentium_slow with fixed cycles the time-stamp counter counts emulated instructions,
    CYCLES of them a millisecond."""

    CYCLES = 3000
    TICKS_A_SECOND = 1193182 / 65536

    def test_the_clock_keeps_time_and_no_capture_runs_inside_a_video_call(self):
        cases = [
            # What NESTED does: fifty captures, timed; a request that comes inside a video BIOS
            # call (RUNNER /V raises it there), captured once the call has returned.
            Case(["P0.RLE"], "4.1 T"),
            Case(["P1.RLE"], "4.1 V", runner=["/V"]),
        ]
        result, seen = run_cases(cases, ["PX.RLE"], {"COMSPEC": NESTED, "ACTIONS": "", "LOG": "NX.TXT"},
                                 cycles=f"fixed {self.CYCLES}", cputype="pentium_slow")
        (timed_output, timed_log), (video_output, video_log) = seen
        self.assertEqual(timed_output, WRITTEN + KEPT.format(0))
        ticks, instructions = map(int, re.search(r"timed (\d+) ticks (\d+) instructions", timed_log).groups())
        expected = instructions / (self.CYCLES * 1000) * self.TICKS_A_SECOND
        print(f"\n{ticks} ticks, {expected:.1f} expected from {instructions} instructions")
        self.assertGreater(expected, 20, "the captures took too short a time to tell")
        self.assertLessEqual(abs(ticks - expected), 2, f"{ticks} ticks in {instructions} instructions")
        self.assertEqual(video_output, WRITTEN + KEPT.format(0) +
                         "runner: 0 read-pixel calls inside the video call\r\n")
        self.assertIn("video call returned", video_log)
        self.assertEqual(result.files["P1.RLE"], reference(4, 1)[0])


class OffTheRaster(unittest.TestCase):
    """Windows that leave the raster of the mode, over screens drawn to its edges: the BIOS is
    asked only for positions on the raster, and the file is the host's capture of the same
    screen."""

    def test_windows_off_every_edge_read_background_without_asking_the_bios(self):
        cases = [
            # what, what NESTED draws (the last mode is the one captured), the options
            ("above", "4.3", ["-y", "-100"]),
            ("below: rows 200 on", "4.1", ["-y", "100"]),
            ("left", "5.3", ["-x", "-100"]),
            ("right: columns 320 on", "5.1", ["-x", "200"]),
            ("-h in a 320-wide mode", "4.3", ["-h"]),
            ("-hb, right and below at once", "5.1", ["-hb", "-x", "100", "-y", "20"]),
            # Mode 6 drawn right after mode 4, so that a drawing that kept the first mode's
            # raster would show.
            ("past column 639", "4.1 6.3", ["-hw", "-x", "200"]),
            # (x + 32767) wraps at x = 1, so the window starts off the left edge and goes on at
            # column 0; (x - 32704) * 2 wraps to 2x + 128, which goes on past column 319.
            ("the sum wraps", "6.3", ["-h", "-x", "32767"]),
            ("the product wraps", "4.1", ["-h", "-x", "-32704"]),
            ("rows that wrap to negative ones", "4.3", ["-y", "32700"]),
            ("a text mode full of characters", "3.1", []),
        ]
        runs = [Case([*options, f"P{index}.RLE"], drawing + " W") for index, (_, drawing, options) in enumerate(cases)]
        # The run that ends the batch draws nothing and keeps its log apart from the cases'.
        result, seen = run_cases(runs, ["PX.RLE"], {"COMSPEC": NESTED, "ACTIONS": "", "LOG": "NX.TXT"})
        rasters = host_rasters()
        for index, ((what, drawing, options), (output, log)) in enumerate(zip(cases, seen)):
            with self.subTest(what, options=options):
                mode, screen = (int(part) for part in drawing.split()[-1].split("."))
                picture, _, host_reads = host_capture(mode, screen, options)
                written = NOTHING_TAKEN.format(f"P{index}.RLE") if picture == EMPTY_PICTURE else WRITTEN
                self.assertEqual(output, written + KEPT.format(0))
                self.assertEqual(result.files[f"P{index}.RLE"], picture)
                reads, row, column = (int(figure) for figure in
                                      re.search(r"read pixel (\d+), highest row (\d+), column (\d+)", log).groups())
                self.assertEqual(reads, host_reads, "read-pixel calls that reached the BIOS, against the host's")
                if reads:
                    columns, rows = rasters[mode]
                    self.assertLess(row, rows, "the highest row asked of the BIOS")
                    self.assertLess(column, columns, "the highest column asked of the BIOS")


class EveryGraphicsMode(unittest.TestCase):
    """Captures in the EGA, VGA and MCGA modes on DOSBox's default machine, a VGA card: each file
    is the host's capture of the same drawing on its model of the adapter, for windows on the
    raster, partly off it, and on the rows past 199 of the 350- and 480-row modes; the BIOS is
    asked only for positions on the mode's raster. A press in a text mode after a capture keeps
    that capture."""

    # mode, options
    CASES = [
        (0x0D, []), (0x0D, ["-x", "200"]),
        (0x0E, ["-h"]), (0x0E, ["-h", "-y", "100"]),
        (0x0F, ["-hw", "-y", "200"]),
        (0x10, ["-h", "-y", "158"]), (0x10, ["-hb", "-x", "100", "-y", "250"]),
        (0x11, ["-h", "-y", "288"]),
        (0x12, ["-h", "-y", "288"]), (0x12, ["-y", "400"]), (0x12, []),
        (0x13, []), (0x13, ["-x", "-10", "-y", "-3"]),
    ]

    def test_files_match_the_host_in_every_mode(self):
        runs = [Case([*options, f"M{index}.RLE"], f"{mode:X}.1 W") for index, (mode, options) in enumerate(self.CASES)]
        # A press in a text mode (one of characters, one blank) after a capture: the capture stays.
        kept = [(Case(["K0.RLE"], "12.1 P 3.1 P"), reference(0x12, 1)[0]),
                (Case(["K1.RLE"], "4.1 P 2.0 P"), reference(4, 1)[0])]
        result, seen = run_cases(runs + [case for case, _ in kept], ["KX.RLE"],
                                 {"COMSPEC": NESTED, "ACTIONS": "3.0 P", "LOG": "NX.TXT"}, machine="svga_s3")
        rasters = host_rasters()
        for index, ((mode, options), (output, log)) in enumerate(zip(self.CASES, seen)):
            with self.subTest(mode=f"{mode:X}h", options=options):
                picture, _, host_reads = host_capture(mode, 1, options)
                self.assertEqual(output, WRITTEN + KEPT.format(0))
                self.assertEqual(result.files[f"M{index}.RLE"], picture)
                reads, row, column = (int(figure) for figure in
                                      re.search(r"read pixel (\d+), highest row (\d+), column (\d+)", log).groups())
                self.assertEqual(reads, host_reads, "read-pixel calls that reached the BIOS, against the host's")
                columns, rows = rasters[mode]
                self.assertLess(row, rows)
                self.assertLess(column, columns)
        self.assertNotEqual(host_capture(0x0D, 1)[0], host_capture(0x13, 1)[0], "bit 7 combines in 0Dh, not in 13h")
        for (case, picture), (output, _) in zip(kept, seen[len(runs):]):
            with self.subTest(actions=case.actions):
                self.assertEqual(output, WRITTEN + KEPT.format(0))
                self.assertEqual(result.files[case.args[-1]], picture)
        # A text-mode press before any capture: the empty picture.
        self.assertEqual(result.files["KX.RLE"], EMPTY_PICTURE)


class NothingOfTheStartUpAfterTheExec(unittest.TestCase):
    """GRABTRAP.COM, RLEGRAB built for this test, fills its start-up with INT 3 just before the EXEC
    and leads interrupt 3 to a routine that says so and ends the program that runs: it must do
    exactly what RLEGRAB.COM does, in upper memory and without it. First with no capture, which
    leaves the whole start-up filled through the end; then through captures of every kind, a
    request during a capture and during a video call, every capture kept, a picture that falls
    back to another place. A capture's text overwrites the start of the start-up, where a call
    runs the text instead; the screens are small ones, whose texts leave most of it filled."""

    def test_captures_and_writes_never_call_the_start_up(self):
        quiet = [
            # the case, its output, the files that it leaves {name: bytes}
            (Case(["T0.RLE"], "2.0 P", program="GRABTRAP.COM"), NOTHING_TAKEN.format("T0.RLE") + KEPT.format(0),
             {"T0.RLE": EMPTY_PICTURE}),
            (Case(["-n", "T1.RLE"], "", program="GRABTRAP.COM"),
             "No capture was taken; no file was written.\r\n" + KEPT.format(0), {}),
        ]
        captures = [
            (Case(["T2.RLE"], "4.1 P 5.3 R 6.1 P", program="GRABTRAP.COM"), WRITTEN + KEPT.format(0),
             {"T2.RLE": reference(6, 1)[0]}),
            (Case(["-hb", "T3.RLE"], "6.3 V", runner=["/V"], program="GRABTRAP.COM"),
             WRITTEN + KEPT.format(0) + "runner: 0 read-pixel calls inside the video call\r\n",
             {"T3.RLE": reference(6, 3, ["-hb"])[0]}),
            (Case(["-n", "T4.RLE"], "4.1 P 2.0 P 5.3 P", program="GRABTRAP.COM"),
             "Wrote C:\\T4001.RLE\r\nWrote C:\\T4002.RLE\r\n" + KEPT.format(0),
             {"T4001.RLE": reference(4, 1)[0], "T4002.RLE": reference(5, 3)[0]}),
            (Case(["T5.RLE"], "4.1 P D:T5.RLE", program="GRABTRAP.COM"),
             "Writing file now....Bad file name! The picture went to C:\\T5.$$0 instead.\r\n" + KEPT.format(1),
             {"T5.$$0": reference(4, 1)[0]}),
        ]
        for umb in (True, False):
            for cases in (quiet, captures):
                result, seen = run_cases([case for case, _, _ in cases], ["/?"], {}, umb=umb, last_program="GRABTRAP")
                for (case, output, files), (seen_output, _) in zip(cases, seen):
                    with self.subTest(args=case.args, actions=case.actions, upper_memory=umb):
                        self.assertEqual(seen_output, output)
                        for name, picture in files.items():
                            self.assertEqual(result.files[name], picture, name)


class Ends(unittest.TestCase):
    """Every other way RLEGRAB.COM ends, with interrupt vectors 5, 9, 10h and 2Fh as they were after each,
    and an existing file as it was after each that wrote no picture."""

    def test_failures_and_aborts_leave_the_vector_and_the_file_as_they_were(self):
        room = 1024
        whole = reference(4, 1)[0]
        self.assertGreater(len(whole), room)
        older = b"an older picture"
        # RUNNER leaves RLEGRAB.COM this much beyond its block, less its copy of the environment
        # and two arena headers (some 12 paragraphs): the nested shell needs 1,088 paragraphs
        # and NESTED loads in less than 1,000.
        too_little, enough = paragraphs_kept() + 1000, paragraphs_kept() + 1200
        no_shell = "Cannot start the nested shell: {}!\r\n" + KEPT.format(1)
        cases = [
            # the case, its output, whether the nested shell ran, the file afterwards (None: there
            # is none; the cases without a picture start with the older one)
            (Case(["NOFOLDER\\P.RLE"], "4.1 P"), "Bad file name!\r\n" + KEPT.format(1), False, None),
            (Case([], "4.1 P"), "Bad file name!\r\n" + USAGE + KEPT.format(1), False, None),
            # Help asked for as the only argument: the usage line and no shell. After an option it
            # is the file name, and a pattern.
            (Case(["/?"], "4.1 P"), USAGE + KEPT.format(0), False, None),
            (Case(["-?"], "4.1 P"), USAGE + KEPT.format(0), False, None),
            (Case(["--help"], "4.1 P"), USAGE + KEPT.format(0), False, None),
            (Case(["-x", "3", "/?"], "4.1 P"), "Bad file name!\r\n" + KEPT.format(1), False, None),
            # A folder took the name during the shell: the picture stays beside it under its
            # temporary name, as where a file that may not be replaced took it.
            (Case(["P2.RLE"], "4.1 P D:P2.RLE"),
             "Writing file now....Bad file name! The picture went to C:\\P2.$$0 instead.\r\n" + KEPT.format(1),
             True, None),
            # No nested shell: no picture, and the older one stays.
            (Case(["P3.RLE"], "4.1 P", comspec=None), no_shell.format("COMSPEC is not set"), False, older),
            (Case(["P4.RLE"], "4.1 P", runner=["/L"]), no_shell.format("COMSPEC is not set"), False, older),
            (Case(["P5.RLE"], "4.1 P", comspec="C:\\MISSING.COM"),
             no_shell.format("COMSPEC's program is missing"), False, older),
            (Case(["P6.RLE"], "4.1 P", runner=["/R", str(too_little)]), no_shell.format("not enough memory"),
             False, older),
            # DOS would load a batch or text file as a .COM and run its bytes: refused. The name's
            # case does not matter to DOS.
            (Case(["P10.RLE"], "4.1 P", comspec="C:\\SHELL.BAT"),
             no_shell.format("COMSPEC's program is no .COM or .EXE program"), False, older),
            (Case(["P11.RLE"], "4.1 P", comspec="C:\\NESTED"),
             no_shell.format("COMSPEC's program is no .COM or .EXE program"), False, older),
            # A device, whatever its extension, is no program: DOS would load it as one of no
            # bytes and run on into what follows.
            (Case(["P15.RLE"], "4.1 P", comspec="C:\\NUL.COM"), no_shell.format("COMSPEC names a device"),
             False, older),
            (Case(["P12.RLE"], "4.1 P", comspec="c:\\nested.com"), WRITTEN + KEPT.format(0), True, whole),
            # A second RLEGRAB in the nested shell is refused at once and writes nothing; the
            # first goes on and writes its capture.
            (Case(["P13.RLE"], "4.1 P G:INNER.RLE"), "rlegrab is already running in this shell!\r\n" + WRITTEN +
             KEPT.format(0), True, whole),
            # So it is when another resident program hooked the print-screen vector after the
            # first: the first still takes the requests, through that program's handler.
            (Case(["P16.RLE"], "H5 G:INNER.RLE 4.1 P"), "rlegrab is already running in this shell!\r\n" + WRITTEN +
             KEPT.format(0), True, whole),
            # DOS ends RLEGRAB.COM at one of its calls, as on Ctrl-C or "Abort": the removal of the
            # temporary file that the check before the shell made (no shell, nothing left), the
            # removal of the old file and the rename at the end (the picture takes the file's
            # place all the same, and nothing is left beside it).
            (Case(["P17.RLE"], "4.1 P", runner=["/E", "41", "1"]), KEPT.format(3), False, older),
            (Case(["P18.RLE"], "4.1 P", runner=["/E", "41", "2"]), "Writing file now...." + KEPT.format(3), True,
             whole),
            (Case(["P19.RLE"], "4.1 P", runner=["/E", "56", "1"]), "Writing file now...." + KEPT.format(3), True,
             whole),
            # Temporary files that ends of old left, all ten names: they block nothing, and stay.
            (Case(["P20.RLE"], "4.1 P"), WRITTEN + KEPT.format(0), True, whole),
            # A shell that ran without a capture: the empty picture, where no file was; an existing
            # file keeps its picture.
            (Case(["P7.RLE"], "", runner=["/R", str(enough)]), NOTHING_TAKEN.format("P7.RLE") + KEPT.format(0),
             True, EMPTY_PICTURE),
            (Case(["P14.RLE"], ""), "No capture was taken; P14.RLE was left as it was.\r\n" + KEPT.format(0),
             True, older),
            # The file goes to a floppy disk that DOS finds full before the picture is written: the
            # older file there stays whole (checked below).
            (Case(["A:\\P8.RLE"], "4.1 P"), "Writing file now....Error writing file!\r\n" + KEPT.format(1),
             True, None),
            # DOS ends RLEGRAB.COM while its hook is in place, as on Ctrl-C or "Abort".
            (Case(["P9.RLE"], "4.1 P K"), KEPT.format(3), True, older),
        ]
        existing = {f"P{index}.RLE": older for index in (3, 4, 5, 6, 9, 10, 11, 14, 15, 17, 18, 19)}
        stale = {f"P20.$${digit}": b"left by an end of old" for digit in range(10)}
        # Without upper memory, so that RUNNER can leave the program too little below 640 KB for
        # the shell.
        result, seen = run_cases([case for case, _, _, _ in cases], [], None,
                                 files={**existing, **stale, "SHELL.BAT": b"@echo off\r\nexit\r\n"},
                                 disks={"A": floppy({"P8.RLE": older}, room=room)}, umb=False)
        for (case, output, shell_ran, picture), (seen_output, log) in zip(cases, seen):
            with self.subTest(args=case.args, actions=case.actions, comspec=case.comspec, runner=case.runner):
                self.assertEqual(seen_output, output)
                self.assertEqual(log is not None, shell_ran, log)
                name = case.args[-1] if case.args else None
                if picture is None:
                    self.assertNotIn(name, result.files)
                else:
                    self.assertEqual(result.files[name], picture)
        on_floppy = files_on_floppy(result.disks["A"])
        self.assertEqual(sorted(on_floppy), ["FILLER.BIN", "P8.RLE"])
        self.assertEqual(on_floppy["P8.RLE"], older)
        # Nothing was left beside the files.
        self.assertEqual(sorted(name for name in result.files if name.endswith(".RLE") or "$" in name),
                         sorted([*existing, *stale, "P7.RLE", "P12.RLE", "P13.RLE", "P16.RLE", "P20.RLE", "P2.$$0"]))
        self.assertEqual(result.files["P2.$$0"], whole)
        for name, data in stale.items():
            self.assertEqual(result.files[name], data)
        for inner in (["P13.RLE"], ["P16.RLE"]):
            inner_log = next(log for (case, *_), (_, log) in zip(cases, seen) if case.args == inner)
            self.assertIn("\ninner status 1\n", inner_log)
        # Run directly without a name: ERRORLEVEL 1 before any shell.
        self.assertEqual(result.stdout.decode(), "Bad file name!\r\n" + USAGE)
        self.assertEqual(result.status, 1)


class UpperMemory(unittest.TestCase):
    """RLEGRAB.COM in an upper memory block where DOS has one, and where it has none: the same
    files, and after every end DOS's memory as it was before: every block, upper memory
    included, its allocation strategy and the link of the upper memory blocks (MEMCHAIN)."""

    def test_every_end_leaves_memory_as_it_was(self):
        def around(index):
            return {"before": [f"C:\\MEMCHAIN >C:\\M{index}A.TXT"], "after": [f"C:\\MEMCHAIN >C:\\M{index}B.TXT"]}

        cases = [
            # the case and the picture it leaves (None: no file)
            (Case(["P0.RLE"], "4.1 P", **around(0)), reference(4, 1)[0]),
            # DOS ends RLEGRAB.COM while its hook is in place, as on Ctrl-C or "Abort".
            (Case(["P1.RLE"], "4.1 P K", **around(1)), None),
            # The write fails on a full floppy disk.
            (Case(["A:\\P2.RLE"], "4.1 P", **around(2)), None),
            # Every capture kept: the program takes the largest upper memory block, for the room
            # beyond the buffer.
            (Case(["-n", "P.RLE"], "4.1 P", **around(3)), reference(4, 1)[0]),
        ]
        free = {}
        # DOSBox's PCjr names a first upper memory block where there is none: the program stays
        # below 640 KB there, and DOSBox goes on.
        for machine, umb in (("cga", True), ("cga", False), ("pcjr", True)):
            with self.subTest(machine=machine, umb=umb):
                result, seen = run_cases([case for case, _ in cases], [], None,
                                         files={"MEMCHAIN.COM": dosbox.find_program("MEMCHAIN")},
                                         disks={"A": floppy(room=512)}, umb=umb, machine=machine)
                for index, (case, picture) in enumerate(cases):
                    with self.subTest(args=case.args, actions=case.actions):
                        before = result.files[f"M{index}A.TXT"].decode().splitlines()
                        after = result.files[f"M{index}B.TXT"].decode().splitlines()
                        self.assertEqual(before[0], "strategy 0 link 0")
                        if "K" in case.actions:
                            # NESTED, which ends its parent, is never ended itself and keeps its
                            # blocks below 640 KB: upper memory alone is compared.
                            before, after = ([line for line in lines if not line.startswith("block")]
                                             for lines in (before, after))
                        self.assertEqual(after, before)
                        name = case.args[-1].replace(".", "001.") if "-n" in case.args else case.args[-1]
                        if picture is None:
                            self.assertNotIn(name, result.files)
                        else:
                            self.assertEqual(result.files[name], picture)
                free[machine, umb] = int(seen[0][1].split("\n")[2].split()[1])
        # In upper memory the program leaves the shell all but its prefix and its environment: the
        # shell has its block's room more below 640 KB, less the prefix.
        held = paragraphs_kept() - (free["cga", True] - free["cga", False])
        print(f"\nwith upper memory, RLEGRAB.COM holds {held * 16} bytes below 640 KB besides its environment")
        self.assertEqual(held, PREFIX_PARAGRAPHS)


class FileNames(unittest.TestCase):
    """Where the file goes, and which files the check before the shell refuses: exactly those
    that the write at the end would fail on."""

    def test_the_file_goes_where_it_was_named_and_only_there(self):
        picture = reference(4, 1)[0]
        older = b"an older picture"
        back = ["C:", "CD \\"]  # the batch goes on in C:\ after a case that moved
        refused = "Bad file name!\r\n" + KEPT.format(1)
        written = WRITTEN + KEPT.format(0)

        def moved(where):
            return f"Writing file now....Bad file name! The picture went to {where} instead.\r\n" + KEPT.format(1)

        cases = [
            # the case, its output, the files it must leave on C:\ ({name: bytes})
            # A cd in the nested shell, with DOS's own whole name and with the DOS 2 way (the
            # current drive and directory) that RLEGRAB.COM takes where DOS has no function 60h.
            (Case(["P1.RLE"], "D:SUB1 CD:SUB1 4.1 P", after=back), written, {"P1.RLE": picture}),
            (Case(["P2.RLE"], "D:SUB2 CD:SUB2 4.1 P", before=["VER SET 2 0"], after=[*back, "VER SET 5 0"]),
             written, {"P2.RLE": picture}),
            # A name on another drive than the current one, in its current directory, which the
            # nested shell changes; in the DOS 2 way.
            (Case(["C:DIR\\P3.RLE"], "CD:C:\\DIR 4.1 P", program="C:\\RLEGRAB.COM", before=["A:", "VER SET 2 0"],
                  after=[*back, "VER SET 5 0", "COPY DIR\\P3.RLE P3COPY.RLE"]), written, {"P3COPY.RLE": picture}),
            # A change of drive in the nested shell, to the read-only drive.
            (Case(["P4.RLE"], "DRIVE:E 4.1 P", after=back), written, {"P4.RLE": picture}),
            # The read-only drive, a file with the read-only attribute, DOSBox's own drive Z:: refused
            # before the shell, and the files are as they were.
            (Case(["E:\\OLDER.RLE"], "4.1 P"), refused, {}),
            (Case(["E:\\NEW.RLE"], "4.1 P"), refused, {}),
            (Case(["A:\\OLDER.RLE"], "4.1 P"), refused, {}),
            # So are a hidden and a system file, which DOSBox itself would let a program replace.
            (Case(["A:\\HIDDEN.RLE"], "4.1 P"), refused, {}),
            (Case(["A:\\SYSTEM.RLE"], "4.1 P"), refused, {}),
            (Case(["Z:\\COMMAND.COM"], "4.1 P"), refused, {}),
            # A pattern, which DOSBox would make a file of.
            (Case(["P*.RLE"], "4.1 P"), refused, {}),
            # A device is written as it stands.
            (Case(["NUL"], "4.1 P"), written, {}),
            # An older file is replaced, and nothing is left beside it.
            (Case(["P5.RLE"], "4.1 P"), written, {"P5.RLE": picture}),
            # Names like the temporary file's: the picture is never written under its own name,
            # and no other file is touched.
            (Case(["DATA.$$0"], "4.1 P"), written, {"DATA.$$0": picture}),
            (Case(["TWO.$$1"], "4.1 P"), written, {"TWO.$$1": picture, "TWO.$$0": older}),
            # The rename fails, as on a root with one free entry (which the temporary file
            # takes): the picture is written in place all the same (checked below).
            (Case(["B:\\NEW.RLE"], "4.1 P"), written, {}),
            # The named folder is gone after the shell: the folder where RLEGRAB started takes
            # the picture, or when that is gone too, the root of its drive; status 1 either way.
            (Case(["GONE\\P6.RLE"], "4.1 P RD:GONE", before=["MD GONE"]),
             moved("C:\\P6.RLE"), {"P6.RLE": picture}),
            (Case(["GONE\\P7.RLE"], "4.1 P CD:\\ RD:START\\GONE RD:START", program="C:\\RLEGRAB.COM",
                  before=["MD START", "MD START\\GONE", "CD START"], after=back),
             moved("C:\\P7.RLE"), {"P7.RLE": picture}),
            # A file of that name in the folder that takes the picture instead is not replaced.
            (Case(["GONE\\P8.RLE"], "4.1 P RD:GONE", before=["MD GONE"]),
             moved("C:\\P8.$$0"), {"P8.RLE": older, "P8.$$0": picture}),
        ]
        with tempfile.TemporaryDirectory() as folder:
            cdrom = Path(folder)
            (cdrom / "OLDER.RLE").write_bytes(older)
            result, seen = run_cases([case for case, _, _ in cases], [], None,
                                     before=["MD DIR", f"mount e {cdrom} -t cdrom"],
                                     files={"P5.RLE": older, "TWO.$$0": older, "P8.RLE": older},
                                     disks={"A": floppy({"OLDER.RLE": older, "HIDDEN.RLE": older,
                                                         "SYSTEM.RLE": older}, read_only=["OLDER.RLE"],
                                                        hidden=["HIDDEN.RLE"], system=["SYSTEM.RLE"]),
                                            "B": floppy(entries_free=1)})
            self.assertEqual(sorted(path.name for path in cdrom.iterdir()), ["OLDER.RLE"])
            self.assertEqual((cdrom / "OLDER.RLE").read_bytes(), older)
        expected = {}
        for (case, output, files), (seen_output, log) in zip(cases, seen):
            with self.subTest(args=case.args, actions=case.actions, before=case.before):
                self.assertEqual(seen_output, output)
                self.assertEqual(log is not None, output == written or "went to" in output, log)
                expected.update(files)
        # Everything on C:\ that is no program, log or output of the harness.
        left = {name: data for name, data in result.files.items()
                if not re.fullmatch(r"[NO]\d+\.TXT|.*\.COM", name)}
        self.assertEqual(left, expected)
        self.assertEqual(files_on_floppy(result.disks["A"]),
                         {"OLDER.RLE": older, "HIDDEN.RLE": older, "SYSTEM.RLE": older})
        on_b = files_on_floppy(result.disks["B"])
        self.assertEqual(on_b.pop("NEW.RLE", None), picture)
        self.assertEqual(sorted(on_b), sorted(f"F{i}" for i in range(ROOT_ENTRIES - 1)))


class NumberedFiles(unittest.TestCase):
    """RLEGRAB -n: every capture to a numbered file of its own, byte for byte the host's capture of
    its screen."""

    def test_every_capture_to_a_numbered_file(self):
        back = ["C:", "CD \\"]
        older = b"an older picture"
        busy = ["-y", "130"]  # the checkerboard's lowest 70 rows: more than half the buffer
        self.assertGreater(len(reference(4, 2, busy)[0]), 16000)
        cases = [
            # the case, its output, the status, the numbered files it must leave on C:\
            # {name: bytes}; a cd in the nested shell moves none of them.
            (Case(["-n", "PIC.RLE"], "4.1 P D:SUBN CD:SUBN 5.3 P 6.1 P", after=back),
             "Wrote C:\\PIC001.RLE\r\nWrote C:\\PIC002.RLE\r\nWrote C:\\PIC003.RLE\r\n", 0,
             {"PIC001.RLE": reference(4, 1)[0], "PIC002.RLE": reference(5, 3)[0], "PIC003.RLE": reference(6, 1)[0]}),
            # The numbers go on after the highest there; the file there and the named one stay.
            (Case(["-n", "-h", "Q.RLE"], "6.1 P 6.3 P"), "Wrote C:\\Q003.RLE\r\nWrote C:\\Q004.RLE\r\n", 0,
             {"Q002.RLE": older, "Q003.RLE": reference(6, 1, ["-h"])[0], "Q004.RLE": reference(6, 3, ["-h"])[0]}),
            # A long base name is cut so that it and the digits fit eight characters.
            (Case(["-n", "PICTURES.RLE"], "4.3 P"), "Wrote C:\\PICTU001.RLE\r\n", 0,
             {"PICTU001.RLE": reference(4, 3)[0]}),
            # In upper memory the second busy screen does not fit in the room left in the
            # buffer, but in the room beyond it, where the smaller one after it follows it; the
            # third busy one fits nowhere (below 640 KB the buffer is alone: the test after this).
            (Case(["-n", *busy, "B.RLE"], "4.2 P 4.2 P 4.1 P 4.2 P"),
             "Wrote C:\\B001.RLE\r\nWrote C:\\B002.RLE\r\nWrote C:\\B003.RLE\r\n"
             "1 capture not kept: the capture buffer was full!\r\n",
             0, {"B001.RLE": reference(4, 2, busy)[0], "B002.RLE": reference(4, 2, busy)[0],
                 "B003.RLE": reference(4, 1, busy)[0]}),
            # A read-only file that takes a number during the shell stays; the next is written.
            (Case(["-n", "R.RLE"], "4.1 P RO:R001.RLE 5.3 P"),
             "Cannot write C:\\R001.RLE!\r\nWrote C:\\R002.RLE\r\n", 1,
             {"R001.RLE": b"mine", "R002.RLE": reference(5, 3)[0]}),
            (Case(["-n", "E.RLE"], ""), "No capture was taken; no file was written.\r\n", 0, {}),
        ]
        existing = {"PIC.RLE": older, "Q.RLE": older, "Q002.RLE": older}
        result, seen = run_cases([case for case, _, _, _ in cases], [], None, files=existing)
        expected = dict(existing)
        for (case, output, status, files), (seen_output, log) in zip(cases, seen):
            with self.subTest(args=case.args, actions=case.actions):
                self.assertEqual(seen_output, output + KEPT.format(status))
                expected.update(files)
        left = {name: data for name, data in result.files.items()
                if not re.fullmatch(r"[NO]\d+\.TXT|.*\.COM", name)}
        self.assertEqual(left, expected)

    def test_below_640k_the_buffer_alone_keeps_them(self):
        # Without upper memory the second busy screen does not fit in the room left; a smaller
        # one after it does.
        busy = ["-y", "130"]
        case = Case(["-n", *busy, "B.RLE"], "4.2 P 4.2 P 4.1 P")
        result, seen = run_cases([case], [], None, umb=False)
        self.assertEqual(seen[0][0], "Wrote C:\\B001.RLE\r\nWrote C:\\B002.RLE\r\n"
                         "1 capture not kept: the capture buffer was full!\r\n" + KEPT.format(0))
        self.assertEqual(result.files["B001.RLE"], reference(4, 2, busy)[0])
        self.assertEqual(result.files["B002.RLE"], reference(4, 1, busy)[0])


class UserAtTheKeyboard(unittest.TestCase):
    """As a user works: COMSPEC as DOSBox has it, a program typed at the nested shell's prompt,
    then EXIT. The nested shell is COMSPEC's interpreter itself, whatever PATH holds and whatever
    the current folder holds under the name COMMAND."""

    def test_a_capture_in_the_nested_command_interpreter(self):
        decoy = b"@echo off\r\necho decoy>DECOY.TXT\r\n"
        with dosbox.Session("RLEGRAB", ["PIC.RLE"], stdin=None, display=True,
                            files={**programs(), "COMMAND.BAT": decoy},
                            env={"ACTIONS": "4.1 P", "LOG": "N.TXT", "PATH": "C:\\NOWHERE"},
                            timeout=120) as session:
            session.screenshot()  # the window takes keys from now on
            session.type("NESTED")
            session.press("Return")
            session.wait_for_file("N.TXT")
            session.type("exit")  # waits in the keyboard buffer until NESTED has ended
            session.press("Return")
        self.assertEqual(session.result.status, 0)
        self.assertTrue(session.result.stdout.endswith(WRITTEN.encode()), session.result.stdout)
        self.assertEqual(session.result.files["PIC.RLE"], reference(4, 1)[0])
        self.assertNotIn("DECOY.TXT", session.result.files)



class Heard(unittest.TestCase):
    """What a press sounds like, from DOSBox's own recording of its PC speaker: a capture is one
    short high tone, a press in a text mode (which keeps the capture before it) two low ones, and
    no press is silence. NESTED waits for a key between its actions, so that each recording holds
    one of them."""

    def test_a_capture_beeps_once_high_and_a_press_in_text_mode_twice_low(self):
        with dosbox.Session("RLEGRAB", ["PIC.RLE"], stdin=None, display=True, sound=True, machine="svga_s3",
                            files=programs(), env={"COMSPEC": NESTED, "ACTIONS": "4.1 KEY P KEY 3.0 P KEY"},
                            timeout=120) as session:
            session.wait_for_file("READY0.TXT")
            session.screenshot()  # the window takes keys from now on

            def recorded(ready):
                session.start_recording()
                time.sleep(0.3)
                if ready:
                    session.press("space")
                    session.wait_for_file(ready)
                time.sleep(0.8)
                return session.stop_recording().tones()

            capture, text_mode, no_press = recorded("READY1.TXT"), recorded("READY2.TXT"), recorded(None)
            session.press("space")
        self.assertEqual(session.result.status, 0)
        self.assertEqual(session.result.files["PIC.RLE"], reference(4, 1)[0], "the text-mode press kept it")
        self.assertEqual(len(capture), 1, capture)
        (_, length, hertz), = capture
        self.assertLess(length, 0.15)
        self.assertTrue(700 < hertz < 1700, capture)
        self.assertEqual(len(text_mode), 2, text_mode)
        for _, length, hertz in text_mode:
            self.assertTrue(200 < hertz < 450, text_mode)
            self.assertTrue(0.05 < length < 0.2, text_mode)
        self.assertGreater(text_mode[1][0] - (text_mode[0][0] + text_mode[0][1]), 0.04, "a pause between")
        self.assertEqual(no_press, [])


if __name__ == "__main__":
    unittest.main()
