#!/usr/bin/env python3
"""RLEGRAB.COM's figures in DOSBox: the time of a capture against the bare BIOS calls it makes,
the file's size and the memory it keeps while the nested shell runs.

    benchmarks/dos_capture.py [--build build] [--cycles 20000]

RLEGRAB.COM's own handler is raised by INT5TIME (benchmarks/dos/), which runs as its nested shell
and reads the time-stamp counter around each request. Under cputype=pentium_slow with fixed
cycles that counter counts emulated instructions, so the figures repeat from run to run whatever
the host does (the median of four captures is taken). The handler gives its beep after each
capture; CYCLES BEEP (benchmarks/dos/) times the beep alone, and the capture's figure is the
handler's less the beep's. CYCLES READ times the same number of bare read-pixel calls, in the
mode of the capture. The CGA modes run on DOSBox's CGA machine, the others on its default VGA
one. A video call in the nested shell: INT5TIME makes the same bare read-pixel calls there, which
pass RLEGRAB.COM's hook on interrupt 10h, against the bare calls without RLEGRAB.COM. The resident size is the free memory that the nested shell
sees without RLEGRAB.COM in between less what it sees under RLEGRAB.COM (the RUNNER and NESTED
fixtures of tests/dos/). Build first (scripts/setup)."""

import argparse
import os
import re
import statistics
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "dos"))
import dosbox  # noqa: E402

OPENING = b"\x1bGH"
CLOSING = b"\n\x1bGN"


def read_calls(stream, pairs):
    """The read-pixel calls that a capture makes of the picture in the stream: one for each pixel
    (two under a pair rule), and one more for each run that a pixel of the other colour ended,
    as that pixel is read again for the next run."""
    body = stream[stream.index(OPENING) + 3:stream.index(CLOSING)]
    calls, x, rows = 256 * 192, 0, 0
    for byte in body:
        if rows == 192:
            break  # the foreground run of 0 that closes the last pair is not sampled
        length = byte - 32
        x += length
        if x == 256:
            x, rows = 0, rows + 1
        elif length != 94:
            calls += 1
    return calls * (2 if pairs else 1)


def handler_cycles(build, cycles, options, env, machine="cga"):
    """Emulated cycles of one request to RLEGRAB.COM's handler, the capture and its beep (the
    median of four)."""
    files = {"INT5TIME.COM": build / "dos" / "benchmarks" / "INT5TIME.COM",
             "TESTCARD.RLE": ROOT / "examples" / "testcard.rle"}
    result = dosbox.run("RLEGRAB", [*options, "PIC.RLE"], cycles=f"fixed {cycles}", cputype="pentium_slow",
                        files=files, env={"COMSPEC": "C:\\INT5TIME.COM", **env}, timeout=300, machine=machine)
    found = re.match(rb"capture cycles((?: \d+)+)\r\n", result.stdout)
    if not found:
        sys.exit(f"INT5TIME said: {result.stdout!r}")
    return statistics.median(int(figure) for figure in found.group(1).split())


def beep_cycles(build, cycles, beeps=4):
    """Emulated cycles of the beep that the handler gives after a capture (the mean of four)."""
    result = dosbox.run(build / "dos" / "benchmarks" / "CYCLES.COM", ["BEEP", str(beeps)], cycles=f"fixed {cycles}",
                        cputype="pentium_slow", timeout=300)
    found = re.match(rb"\d+ beeps in (\d+) cycles", result.stdout)
    if not found:
        sys.exit(f"CYCLES said: {result.stdout!r}")
    return int(found.group(1)) / beeps


def bare_cycles(build, cycles, calls, mode=4, machine="cga"):
    """Emulated cycles of that many bare read-pixel calls in the mode."""
    result = dosbox.run(build / "dos" / "benchmarks" / "CYCLES.COM", ["READ", str(calls), str(mode)],
                        cycles=f"fixed {cycles}", cputype="pentium_slow", timeout=300, machine=machine)
    found = re.match(rb"\d+ calls in (\d+) cycles", result.stdout)
    if not found:
        sys.exit(f"CYCLES said: {result.stdout!r}")
    return int(found.group(1))


VIDEO_CALLS = 50000
"""The bare read-pixel calls that the figure of a video call in the nested shell times."""


def video_call_ratio(build, cycles, calls=VIDEO_CALLS):
    """(cycles in RLEGRAB.COM's nested shell, cycles without it) of that many bare read-pixel
    calls on a blank mode 4 screen: what RLEGRAB.COM's hook on interrupt 10h costs every program
    in the shell."""
    files = {"INT5TIME.COM": build / "dos" / "benchmarks" / "INT5TIME.COM"}
    result = dosbox.run("RLEGRAB", ["PIC.RLE"], cycles=f"fixed {cycles}", cputype="pentium_slow", files=files,
                        env={"COMSPEC": "C:\\INT5TIME.COM", "MODE": "4", "CALLS": str(calls)}, timeout=300)
    found = re.match(rb"video calls \d+ in (\d+) cycles\r\n", result.stdout)
    if not found:
        sys.exit(f"INT5TIME said: {result.stdout!r}")
    return int(found.group(1)), bare_cycles(build, cycles, calls)


def free_paragraphs(result, log):
    return int(re.search(rb"free (\d+)", result.files[log]).group(1))


def resident_size(umb=True):
    """The conventional memory, in bytes, that RLEGRAB.COM holds while its nested shell runs, in a
    DOS with upper memory blocks (DOSBox's default) or without."""
    files = {name + ".COM": dosbox.find_program(name) for name in ("RUNNER", "NESTED", "RLEGRAB")}
    result = dosbox.run("RUNNER", ["NESTED.COM", "/C", "command"], files=files, env={"LOG": "ALONE.TXT"},
                        before=["SET COMSPEC=C:\\NESTED.COM", "SET LOG=UNDER.TXT",
                                "RUNNER RLEGRAB.COM PIC.RLE >GRAB.TXT"], umb=umb)
    return (free_paragraphs(result, "ALONE.TXT") - free_paragraphs(result, "UNDER.TXT")) * 16


# The captures that the figures time: what each is, RLEGRAB.COM's options, the fixture's
# environment (the mode of a blank screen, in decimal, or a picture that RLESHOW.COM shows), the
# stream of the screen, whether a picture pixel reads a pair of screen pixels, and for the EGA,
# VGA and MCGA modes the mode (DOSBox's VGA machine).
BLANK = OPENING + b"~ ~ d " * 192 + CLOSING
CAPTURES = {
    "blank": ("a blank mode 4 screen, default settings", [], {"MODE": "4"}, BLANK, False),
    "blank -h": ("a blank mode 6 screen, -h", ["-h"], {"MODE": "6"}, BLANK, False),
    "blank -hw": ("a blank mode 6 screen, -hw", ["-hw"], {"MODE": "6"}, BLANK, True),
    "blank -hb": ("a blank mode 6 screen, -hb", ["-hb"], {"MODE": "6"}, BLANK, True),
    "test card": ("the test card as RLESHOW.COM shows it, -x 0 -y 0", ["-x", "0", "-y", "0"],
                  {"PICTURE": "TESTCARD.RLE"}, (ROOT / "examples" / "testcard.rle").read_bytes(), False),
    "blank 0Dh": ("a blank mode 0Dh screen, default settings", [], {"MODE": "13"}, BLANK, False, 0x0D),
    "blank 12h": ("a blank mode 12h screen, default settings", [], {"MODE": "18"}, BLANK, False, 0x12),
    "blank 12h -h": ("a blank mode 12h screen, -h -y 288", ["-h", "-y", "288"], {"MODE": "18"}, BLANK, False,
                     0x12),
    "blank 13h": ("a blank mode 13h screen, default settings", [], {"MODE": "19"}, BLANK, False, 0x13),
}


def capture_ratio(build, cycles, name, beep=None):
    """(calls, capture cycles, bare cycles) of the capture of that name in CAPTURES: the capture
    is the handler less its beep (beep_cycles, measured here unless given)."""
    _, settings, env, stream, pairs, *mode = CAPTURES[name]
    mode, machine = (mode[0], "svga_s3") if mode else (int(env.get("MODE", 5)), "cga")
    calls = read_calls(stream, pairs)
    if beep is None:
        beep = beep_cycles(build, cycles)
    handler = handler_cycles(build, cycles, settings, env, machine)
    return calls, handler - beep, bare_cycles(build, cycles, calls, mode, machine)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", type=Path, default=ROOT / "build", help="the build folder (build)")
    parser.add_argument("--cycles", type=int, default=20000, help="DOSBox's fixed cycles a millisecond")
    options = parser.parse_args()
    os.environ["DOS_PROGRAMS"] = str(options.build / "dos")

    program = options.build / "dos" / "RLEGRAB.COM"
    kept = int(re.search(r"(0x[0-9a-f]+)\s+__paragraphs_kept = ", program.with_suffix(".map").read_text()).group(1), 16)
    print(f"RLEGRAB.COM: {program.stat().st_size} bytes; keeps {kept * 16} bytes for itself")
    print(f"held below 640 KB while the nested shell runs: {resident_size(umb=True)} bytes with upper memory "
          f"(its prefix and its environment, with their arena headers; the program in an upper memory block), "
          f"{resident_size(umb=False)} bytes without (its block, its environment, their arena headers)")
    shell, bare = video_call_ratio(options.build, options.cycles)
    print(f"a video call in the nested shell (a bare read-pixel loop, {VIDEO_CALLS} calls): {shell / VIDEO_CALLS:.2f} "
          f"emulated instructions a call against {bare / VIDEO_CALLS:.2f} without RLEGRAB.COM: {shell / bare:.2f} times")
    beep = beep_cycles(options.build, options.cycles)
    print(f"at cputype=pentium_slow, fixed {options.cycles} cycles: the beep after a capture {beep:.0f} cycles; "
          "emulated cycles of one capture by RLEGRAB.COM's own handler, less its beep, against as many bare "
          "read-pixel calls in the same mode:")
    for name, (what, *_) in CAPTURES.items():
        calls, capture, bare = capture_ratio(options.build, options.cycles, name, beep)
        print(f"  {what}: {calls} calls, {capture:.0f} cycles ({capture / calls:.2f} a call) against "
              f"{bare} ({bare / calls:.2f} a call): {capture / bare:.2f} times as long")


if __name__ == "__main__":
    main()
