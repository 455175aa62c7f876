#!/usr/bin/env python3
"""How long RLESHOW.COM takes to draw a picture in DOSBox, against the bare BIOS calls it makes.

    benchmarks/rleshow_dos.py [--build build] [--cycles 20000] [--runs 5]

In one DOSBox with [cpu] cputype=pentium_slow and cycles=fixed N, CYCLES (benchmarks/dos/) runs
RLESHOW.COM --runs times on each stream, as a command interpreter runs it, and reads the
time-stamp counter around each run; that counter there counts emulated instructions. A
well-formed stream with an empty body is one of the streams: it costs all that a run costs but
the drawing (loading the program, opening the file, both mode switches, the prompt), so a
stream's drawing is its run less the empty stream's. Of the runs of a stream the fastest is
taken: DOS's reads of the file cost a few hundred emulated instructions more in some runs than
in others, which is DOS's time and not the program's. CYCLES PLOT then times as many bare
write-pixel calls as the drawing made.

The streams: testcard.rle, a typical bundled example, and the longest stream that a writer
writes, 49,344 run characters (alternating pixels, each row after the first beginning with the
colour that ended the row above). Build first (scripts/setup).
"""

import argparse
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "dos"))
import dosbox  # noqa: E402

OPENING = b"\x1bGH"
CLOSING = b"\n\x1bGN"


def longest_stream():
    row = bytes([32]) + bytes([33]) * 256  # background 0, then 256 pairs of one pixel each
    return OPENING + row * 192 + CLOSING


def plotted_pixels(stream):
    """The pixels that the decoder plots for a well-formed stream: its foreground runs."""
    body = stream[stream.index(OPENING) + 3:stream.index(CLOSING)]
    return sum((byte & 0x7F) - 32 for byte in body[1::2])


def bare_calls(program, cycles, kind, calls):
    """Emulated cycles of that many bare read-pixel (READ) or write-pixel (PLOT) calls."""
    result = dosbox.run(program, [kind, str(calls)], cycles=f"fixed {cycles}",
                        cputype="pentium_slow", timeout=300)
    found = re.match(rb"\d+ calls in (\d+) cycles", result.stdout)
    if not found:
        sys.exit(f"CYCLES {kind} said: {result.stdout!r}")
    return int(found.group(1))


def streams():
    """The streams that the figures time, each by its file name in DOSBox: what it is, its bytes.
    The one with an empty body is the run less its drawing."""
    return {
        "EMPTY.RLE": ("empty body", OPENING + CLOSING),
        "TESTCARD.RLE": ("testcard.rle", (ROOT / "examples" / "testcard.rle").read_bytes()),
        "LONGEST.RLE": ("longest stream", longest_stream()),
    }


def drawing_cycles(build, cycles, runs):
    """The emulated cycles of a run of RLESHOW.COM on the empty stream, and {file name: those of
    its drawing of that stream} (the fastest run, less the empty stream's fastest), for every
    stream but the empty one."""
    rleshow = build / "dos" / "RLESHOW.COM"
    cycles_program = build / "dos" / "benchmarks" / "CYCLES.COM"
    files = {name: data for name, (_, data) in streams().items()}
    steps = [dosbox.Step(cycles_program, ["RUN", "RLESHOW.COM", name], stdin=b"\r\n")
             for name in files for _ in range(runs)]
    results = dosbox.run(steps, files={**files, "RLESHOW.COM": rleshow}, cycles=f"fixed {cycles}",
                         cputype="pentium_slow", timeout=1200)
    each_run = []
    for result in results:
        found = re.search(rb"ran in (\d+) cycles", result.stdout)
        if result.status != 0 or not found:
            sys.exit(f"RLESHOW.COM under CYCLES RUN: {result}")
        each_run.append(int(found.group(1)))
    per_stream = {name: min(each_run[i * runs:(i + 1) * runs]) for i, name in enumerate(files)}
    empty = per_stream.pop("EMPTY.RLE")
    return empty, {name: figure - empty for name, figure in per_stream.items()}


def drawing_ratio(build, cycles, name):
    """(pixels, bare cycles) for the stream of that name: the write-pixel calls that its drawing
    makes, and what as many bare calls cost."""
    pixels = plotted_pixels(streams()[name][1])
    return pixels, bare_calls(build / "dos" / "benchmarks" / "CYCLES.COM", cycles, "PLOT", pixels)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=Path, default=ROOT / "build", help="the build folder (build)")
    parser.add_argument("--cycles", type=int, default=20000, help="DOSBox's fixed cycles a millisecond")
    parser.add_argument("--runs", type=int, default=5, help="runs of RLESHOW.COM on each stream")
    options = parser.parse_args()
    rleshow = options.build / "dos" / "RLESHOW.COM"
    empty, drawings = drawing_cycles(options.build, options.cycles, options.runs)
    print(f"RLESHOW.COM in DOSBox, cputype=pentium_slow, cycles=fixed {options.cycles}; the file is "
          f"{rleshow.stat().st_size} bytes")
    print(f"  a run on a stream with an empty body: {empty} emulated cycles")
    for name, drawing in drawings.items():
        what, data = streams()[name]
        pixels, bare = drawing_ratio(options.build, options.cycles, name)
        print(f"  drawing {what} ({len(data) - 7} run characters, {pixels} pixels): {drawing} cycles, "
              f"{drawing / pixels:.1f} a write-pixel call; {pixels} bare calls {bare} cycles, "
              f"{bare / pixels:.1f} a call: {drawing / bare:.2f} times as long "
              f"({drawing / options.cycles:.1f} ms of emulated time)")


if __name__ == "__main__":
    main()
