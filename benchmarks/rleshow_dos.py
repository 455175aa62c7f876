#!/usr/bin/env python3
"""How long RLESHOW.COM takes to draw a picture in DOSBox at a fixed speed.

    benchmarks/rleshow_dos.py [--cycles N] [--runs N] [BUILD_DIR]

BUILD_DIR is the host build (default build/), whose dos/ folder holds RLESHOW.COM and
dos/benchmarks/TICKS.COM. In one DOSBox with [cpu] cycles=fixed N (default 3000), a batch file
runs RLESHOW.COM --runs times on each stream, with TICKS (the BIOS's tick count) before and
after each group. A well-formed stream with an empty body is one of them: it costs all that a
run costs but the drawing (loading the program, opening the file, both mode switches, the
prompt), so a stream's drawing time is its time per run less the empty stream's. The ticks
count emulated time, which at fixed cycles follows the emulated instructions, not the host's
speed or load; a tick is 54.9 ms, so several runs are timed together.

The streams: testcard.rle, a typical bundled example, and the longest stream that a writer
writes, 49,344 run characters (alternating pixels, each row after the first beginning with the
colour that ended the row above).
"""

import argparse
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "dos"))
import dosbox  # noqa: E402

OPENING = b"\x1bGH"
CLOSING = b"\n\x1bGN"
TICKS_PER_DAY = 0x1800B0
MS_PER_TICK = 86_400_000 / TICKS_PER_DAY


def longest_stream():
    row = bytes([32]) + bytes([33]) * 256  # background 0, then 256 pairs of one pixel each
    return OPENING + row * 192 + CLOSING


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default=str(ROOT / "build"))
    parser.add_argument("--cycles", type=int, default=3000)
    parser.add_argument("--runs", type=int, default=5)
    options = parser.parse_args()

    programs = Path(options.build) / "dos"
    rleshow = programs / "RLESHOW.COM"
    ticks = programs / "benchmarks" / "TICKS.COM"
    streams = {
        "EMPTY.RLE": ("empty body", OPENING + CLOSING),
        "TYPICAL.RLE": ("testcard.rle", (ROOT / "examples" / "testcard.rle").read_bytes()),
        "LONGEST.RLE": ("longest stream", longest_stream()),
    }
    steps = [dosbox.Step(ticks)]
    for name in streams:
        steps += [dosbox.Step(rleshow, [name]) for _ in range(options.runs)]
        steps.append(dosbox.Step(ticks))
    results = dosbox.run(steps, files={name: data for name, (_, data) in streams.items()},
                         cycles=f"fixed {options.cycles}", timeout=1200)

    counts = [int(result.stdout.split()[1]) for result in results
              if result.stdout.startswith(b"ticks")]
    for result in results:
        if not result.stdout.startswith(b"ticks") and result.status != 0:
            sys.exit(f"RLESHOW.COM failed: {result}")
    per_run = {}
    elapsed = {}
    for (name, _), start, end in zip(streams.items(), counts, counts[1:]):
        elapsed[name] = (end - start) % TICKS_PER_DAY
        per_run[name] = elapsed[name] * MS_PER_TICK / options.runs

    print(f"RLESHOW.COM in DOSBox, cycles=fixed {options.cycles}, {options.runs} runs a stream; "
          f"the file is {rleshow.stat().st_size} bytes")
    print(f"  a run on a stream with an empty body: {per_run['EMPTY.RLE']:.0f} ms "
          f"({elapsed['EMPTY.RLE']} ticks for {options.runs} runs)")
    for name, (what, data) in streams.items():
        if name == "EMPTY.RLE":
            continue
        drawing = per_run[name] - per_run["EMPTY.RLE"]
        print(f"  drawing {what} ({len(data) - 7} run characters): {drawing:.0f} ms "
              f"(a run: {per_run[name]:.0f} ms, {elapsed[name]} ticks for {options.runs} runs)")


if __name__ == "__main__":
    main()
