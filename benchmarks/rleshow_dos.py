#!/usr/bin/env python3
"""How long RLESHOW.COM takes to draw a picture in DOSBox, against the bare BIOS calls it makes.

    benchmarks/rleshow_dos.py [--build build] [--cycles 20000] [--runs 5]

In one DOSBox with [cpu] cputype=pentium_slow and cycles=fixed N, a batch file runs RLESHOW.COM
--runs times on each stream, with CYCLES (benchmarks/dos/) before and after each run; CYCLES
prints the time-stamp counter, which there counts emulated instructions, so the figures repeat
from run to run whatever the host does. A well-formed stream with an empty body is one of the
streams: it costs all that a run costs but the drawing (loading the program, opening the file,
both mode switches, the prompt), so a stream's drawing is its run less the empty stream's (the
median run of each). CYCLES PLOT then times as many bare write-pixel calls as the drawing made.

The streams: testcard.rle, a typical bundled example, and the longest stream that a writer
writes, 49,344 run characters (alternating pixels, each row after the first beginning with the
colour that ended the row above). Build first (scripts/setup).
"""

import argparse
import re
import statistics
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


def counter(result):
    found = re.match(rb"cycles (\d+) (\d+)", result.stdout)
    if not found:
        sys.exit(f"CYCLES said: {result.stdout!r}")
    return int(found.group(1)) << 32 | int(found.group(2))


def bare_calls(program, cycles, kind, calls):
    """Emulated cycles of that many bare read-pixel (READ) or write-pixel (PLOT) calls."""
    result = dosbox.run(program, [kind, str(calls)], cycles=f"fixed {cycles}",
                        cputype="pentium_slow", timeout=300)
    found = re.match(rb"\d+ calls in (\d+) cycles", result.stdout)
    if not found:
        sys.exit(f"CYCLES {kind} said: {result.stdout!r}")
    return int(found.group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=Path, default=ROOT / "build", help="the build folder (build)")
    parser.add_argument("--cycles", type=int, default=20000, help="DOSBox's fixed cycles a millisecond")
    parser.add_argument("--runs", type=int, default=5, help="runs of RLESHOW.COM on each stream")
    options = parser.parse_args()
    rleshow = options.build / "dos" / "RLESHOW.COM"
    cycles_program = options.build / "dos" / "benchmarks" / "CYCLES.COM"
    streams = {
        "EMPTY.RLE": ("empty body", OPENING + CLOSING),
        "TESTCARD.RLE": ("testcard.rle", (ROOT / "examples" / "testcard.rle").read_bytes()),
        "LONGEST.RLE": ("longest stream", longest_stream()),
    }
    steps = [dosbox.Step(cycles_program)]
    for name in streams:
        for _ in range(options.runs):
            steps += [dosbox.Step(rleshow, [name], stdin=b"\r\n"), dosbox.Step(cycles_program)]
    results = dosbox.run(steps, files={name: data for name, (_, data) in streams.items()},
                         cycles=f"fixed {options.cycles}", cputype="pentium_slow", timeout=1200)
    for step, result in zip(steps, results):
        if step.program == rleshow and result.status != 0:
            sys.exit(f"RLESHOW.COM failed: {result}")
    counts = [counter(result) for step, result in zip(steps, results) if step.program == cycles_program]
    runs = [end - start for start, end in zip(counts, counts[1:])]
    per_stream = {name: statistics.median(runs[i * options.runs:(i + 1) * options.runs])
                  for i, name in enumerate(streams)}

    print(f"RLESHOW.COM in DOSBox, cputype=pentium_slow, cycles=fixed {options.cycles}; the file is "
          f"{rleshow.stat().st_size} bytes")
    print(f"  a run on a stream with an empty body: {per_stream['EMPTY.RLE']} emulated cycles")
    for name, (what, data) in streams.items():
        if name == "EMPTY.RLE":
            continue
        drawing = per_stream[name] - per_stream["EMPTY.RLE"]
        pixels = plotted_pixels(data)
        bare = bare_calls(cycles_program, options.cycles, "PLOT", pixels)
        print(f"  drawing {what} ({len(data) - 7} run characters, {pixels} pixels): {drawing} cycles, "
              f"{drawing / pixels:.1f} a write-pixel call; {pixels} bare calls {bare} cycles, "
              f"{bare / pixels:.1f} a call: {drawing / bare:.2f} times as long "
              f"({drawing / options.cycles:.1f} ms of emulated time)")


if __name__ == "__main__":
    main()
