"""The DOS programs' figures held to their goals: a benchmark with a budget, not a timed test.

Under DOSBox's cputype=pentium_slow with fixed cycles the time-stamp counter counts emulated
instructions, so each figure below is exact and the same on every machine: a figure that passes
its goal is a change in the program, never noise. Each is taken once, by the same code that
benchmarks/dos_capture.py and benchmarks/rleshow_dos.py print it with, from the programs as the
build made them. The stacks' headroom is held where it is measured, by tests/dos/test_rlegrab.py
and tests/dos/test_rleshow.py.

Without DOSBox the figures cannot be taken, and the test skips with a message."""

import os
import shutil
import sys
import unittest
from pathlib import Path

BENCHMARKS = Path(__file__).resolve().parent
sys.path.insert(0, str(BENCHMARKS))
import dos_capture  # noqa: E402
from dos_capture import dosbox  # noqa: E402
import rleshow_dos  # noqa: E402

CYCLES = 20000
# A program segment prefix: all that RLEGRAB.COM keeps of the block where DOS loaded it, once it
# has moved into upper memory.
PREFIX_BYTES = 256

# The goals: a capture, and a drawing, against as many bare BIOS calls as it makes (times as
# long); the conventional memory that RLEGRAB.COM holds while its nested shell runs (bytes), with
# upper memory blocks, where it moves into one, and without, where it stays where DOS loaded it.
CAPTURE_GOALS = {"blank": 1.25, "blank -hw": 2.0, "blank -hb": 2.0}
# A video call of any program in RLEGRAB.COM's nested shell, against the same call without it:
# the hook on interrupt 10h adds five instructions to the bare loop's eight, 13 / 8 = 1.625, its
# least (capture/dos/interrupt_entry.S): the count up, the flags and the far call that make the
# BIOS's IRET come back (an INT would need a vector of the program's own, and none is sure to
# stay free), the count down, the return. One instruction more fails.
VIDEO_CALL_GOAL = 1.63
DRAWING_GOALS = {"TESTCARD.RLE": 2.5, "LONGEST.RLE": 4.0}
# Runs of RLESHOW.COM on each stream, of which the fastest counts: DOS's reads of the file cost
# more in some runs than in others (benchmarks/rleshow_dos.py).
RUNS = 5


def build_folder():
    """The host build whose DOS programs are measured: the one whose DOS_PROGRAMS the suite got."""
    return Path(os.environ["DOS_PROGRAMS"]).parent


@unittest.skipUnless(shutil.which("dosbox"), "no DOSBox on this machine: the DOS figures cannot be taken")
class Figures(unittest.TestCase):
    def test_captures_within_their_goals(self):
        # The beep after a capture is the same for every capture: timed once, taken from each.
        beep = dos_capture.beep_cycles(build_folder(), CYCLES)
        for name, goal in CAPTURE_GOALS.items():
            with self.subTest(capture=dos_capture.CAPTURES[name][0]):
                calls, capture, bare = dos_capture.capture_ratio(build_folder(), CYCLES, name, beep)
                print(f"\n{dos_capture.CAPTURES[name][0]}: {capture / bare:.3f} times the bare loop "
                      f"(goal {goal})")
                self.assertLessEqual(capture / bare, goal)

    def test_video_calls_in_the_nested_shell_within_their_goal(self):
        shell, bare = dos_capture.video_call_ratio(build_folder(), CYCLES)
        print(f"\na video call in the nested shell: {shell / bare:.3f} times the bare loop (goal {VIDEO_CALL_GOAL})")
        self.assertLessEqual(shell / bare, VIDEO_CALL_GOAL)

    def test_drawings_within_their_goals(self):
        _, drawings = rleshow_dos.drawing_cycles(build_folder(), CYCLES, RUNS)
        for name, goal in DRAWING_GOALS.items():
            with self.subTest(stream=rleshow_dos.streams()[name][0]):
                pixels, bare = rleshow_dos.drawing_ratio(build_folder(), CYCLES, name)
                print(f"\ndrawing {rleshow_dos.streams()[name][0]}: {drawings[name] / bare:.3f} times the "
                      f"bare loop (goal {goal})")
                self.assertLessEqual(drawings[name] / bare, goal)

    def test_memory_held_during_the_shell_is_the_block_or_the_prefix(self):
        # Without upper memory the program keeps its whole block below 640 KB, which the link
        # holds to its goal (__resident_goal, capture/dos/CMakeLists.txt); in upper memory it
        # keeps the prefix alone there. Its environment and the arena headers are the same both
        # ways.
        without, within = dos_capture.resident_size(umb=False), dos_capture.resident_size(umb=True)
        block = dosbox.map_symbol("RLEGRAB", "__stack_top")
        print(f"\nheld below 640 KB while the nested shell runs: {without} bytes without upper memory "
              f"(the block {block} bytes, goal {dosbox.map_symbol('RLEGRAB', '__resident_goal')}), "
              f"{within} bytes with it")
        self.assertEqual(without - within, block - PREFIX_BYTES)


if __name__ == "__main__":
    unittest.main()
