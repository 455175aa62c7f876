#!/usr/bin/env python3
"""rleconv writing PNG next to netpbm's pnmtopng doing the same: a picture stream to a PNG of
its 256 x 192 picture, against the same picture as a PBM to PNG, as ratios in one run.

    benchmarks/rleconv_vs_pnmtopng.py [--build build] [--runs 200]

Each command runs as a whole process, its PNG written to a file of the same folder: rleconv
to OUT (a temporary file synced and renamed into place, as it always writes a file) and to
standard output, pnmtopng to standard output, redirected to the file. The runs alternate
between the commands, and each figure is the median of its runs, so that a change of load hits
all of them alike. A ratio below 1 means rleconv is faster. The pictures: the bundled test
card, the busiest picture a stream holds (alternating pixels, 49,344 run characters) and a
dithered photograph-like picture. The sizes of the PNG files are given too.

When pnmtopng is missing (Debian package netpbm), the benchmark says so and stops. Build first
(scripts/setup).
"""

import argparse
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def busiest_pbm():
    """Alternating pixels, each row beginning with the colour that ended the row above."""
    rows = [(b"\xaa" if row % 2 == 0 else b"\x55") * 32 for row in range(192)]
    return b"P4\n256 192\n" + b"".join(rows)


def photograph_pgm():
    """Shading, a lit ball and hard edges, with grain, at the picture's size."""
    import math
    levels = bytearray()
    for row in range(192):
        for column in range(256):
            shade = 128 + 80 * math.sin(column / 23) * math.cos(row / 17)
            if (row - 90) ** 2 + (column - 150) ** 2 < 2500:
                shade = 230 - (row - 90 + column - 150) * 1.2
            if row > 150:
                shade = 40 + column % 64
            shade += ((row * 256 + column) * 2654435761 % 2 ** 32 >> 28) - 8
            levels.append(max(0, min(255, round(shade))))
    return b"P5\n256 192\n255\n" + bytes(levels)


def seconds(command, out=None):
    with open(out, "wb") if out else open("/dev/null", "wb") as sink:
        start = time.perf_counter()
        subprocess.run(command, stdout=sink, check=True)
        return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--runs", type=int, default=200)
    arguments = parser.parse_args()
    rleconv = Path(arguments.build) / "convert" / "rleconv"
    pnmtopng = shutil.which("pnmtopng")
    if not pnmtopng:
        print("skipped: pnmtopng is not installed (Debian package netpbm)")
        return 0
    if not rleconv.exists():
        print(f"{rleconv} is not built: run scripts/setup")
        return 1

    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        shutil.copy(ROOT / "examples" / "testcard.rle", work / "testcard.rle")
        (work / "busiest.pbm").write_bytes(busiest_pbm())
        (work / "photograph.pgm").write_bytes(photograph_pgm())
        subprocess.run([rleconv, work / "busiest.pbm", work / "busiest.rle"], check=True)
        subprocess.run([rleconv, "--dither", work / "photograph.pgm", work / "dithered.rle"], check=True)

        print(f"{arguments.runs} alternating runs of each, medians in milliseconds")
        print()
        print("| picture | rleconv to OUT | rleconv to standard output | pnmtopng | ratio to OUT | ratio to standard output | PNG bytes, rleconv / pnmtopng |")
        print("|---|---|---|---|---|---|---|")
        for name in ["testcard", "busiest", "dithered"]:
            stream, pbm = work / f"{name}.rle", work / f"{name}.pbm"
            subprocess.run([rleconv, stream, pbm], check=True)
            commands = [
                ([rleconv, stream, work / "ours.png"], None),
                ([rleconv, "--to", "png", stream, "-"], work / "ours-standard.png"),
                ([pnmtopng, pbm], work / "theirs.png"),
            ]
            for command, out in commands * 5:  # warm the caches
                seconds(command, out)
            times = [[] for _ in commands]
            for _ in range(arguments.runs):
                for k, (command, out) in enumerate(commands):
                    times[k].append(seconds(command, out))
            ours, ours_standard, theirs = (statistics.median(t) * 1000 for t in times)
            sizes = f"{(work / 'ours.png').stat().st_size} / {(work / 'theirs.png').stat().st_size}"
            print(f"| {name} | {ours:.2f} | {ours_standard:.2f} | {theirs:.2f} | {ours / theirs:.2f} | "
                  f"{ours_standard / theirs:.2f} | {sizes} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
