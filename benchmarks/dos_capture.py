#!/usr/bin/env python3
"""RLEGRAB.COM's figures in DOSBox: the time of one capture against the bare BIOS calls it makes,
the file's size and the memory it keeps while the nested shell runs.

    benchmarks/dos_capture.py [--build build] [--cycles 20000] [--captures 20] [--loops 300]

The time is DOSBox's emulated time at a fixed number of cycles a millisecond, so it repeats from
run to run whatever the host does; it is measured inside DOS by GRABTIME (benchmarks/dos/) with
the BIOS tick count. RLEGRAB.COM's own handler, raised by INT5TIME (benchmarks/dos/) in its
nested shell, is timed by the time-stamp counter, which under cputype=pentium_slow counts
emulated instructions. The resident size is the free memory that the nested shell sees without
RLEGRAB.COM in between less what it sees under RLEGRAB.COM (the RUNNER and NESTED fixtures of
tests/dos/). Build first (scripts/setup)."""

import argparse
import os
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "dos"))
import dosbox  # noqa: E402

MS_PER_TICK = 1000 * 65536 / 1193182  # the BIOS clock: the timer's 1,193,182 Hz over 65,536


def capture_time(build, cycles, captures, loops):
    """Milliseconds of emulated time for one capture and for one loop of bare calls."""
    result = dosbox.run(build / "dos" / "benchmarks" / "GRABTIME.COM", [str(captures), str(loops)],
                        cycles=f"fixed {cycles}", timeout=900)
    found = re.match(rb"captures \d+ in (\d+) ticks, loops \d+ in (\d+) ticks", result.stdout)
    if not found:
        sys.exit(f"GRABTIME said: {result.stdout!r}")
    return int(found.group(1)) * MS_PER_TICK / captures, int(found.group(2)) * MS_PER_TICK / loops


def handler_instructions(build, cycles, options, mode):
    """Emulated instructions that RLEGRAB.COM's handler takes for each read-pixel call on a blank
    screen in the mode, with the options (the median of four captures)."""
    result = dosbox.run("RLEGRAB", [*options, "PIC.RLE"], cycles=f"fixed {cycles}", cputype="pentium_slow",
                        files={"INT5TIME.COM": build / "dos" / "benchmarks" / "INT5TIME.COM"},
                        env={"COMSPEC": "C:\\INT5TIME.COM", "MODE": str(mode)}, timeout=300)
    found = re.match(rb"capture cycles((?: \d+)+)\r\n", result.stdout)
    if not found:
        sys.exit(f"INT5TIME said: {result.stdout!r}")
    figures = sorted(int(figure) for figure in found.group(1).split())
    reads = 49727 * (2 if "-hw" in options or "-hb" in options else 1)
    return (figures[1] + figures[2]) / 2 / reads


def free_paragraphs(result, log):
    return int(re.search(rb"free (\d+)", result.files[log]).group(1))


def resident_size():
    files = {name + ".COM": dosbox.find_program(name) for name in ("RUNNER", "NESTED", "RLEGRAB")}
    result = dosbox.run("RUNNER", ["NESTED.COM", "/C", "command"], files=files, env={"LOG": "ALONE.TXT"},
                        before=["SET COMSPEC=C:\\NESTED.COM", "SET LOG=UNDER.TXT",
                                "RUNNER RLEGRAB.COM PIC.RLE >GRAB.TXT"])
    return (free_paragraphs(result, "ALONE.TXT") - free_paragraphs(result, "UNDER.TXT")) * 16


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", type=Path, default=ROOT / "build", help="the build folder (build)")
    parser.add_argument("--cycles", type=int, default=20000, help="DOSBox's fixed cycles a millisecond")
    parser.add_argument("--captures", type=int, default=20, help="captures timed")
    parser.add_argument("--loops", type=int, default=300, help="loops of bare calls timed")
    options = parser.parse_args()
    os.environ["DOS_PROGRAMS"] = str(options.build / "dos")

    program = options.build / "dos" / "RLEGRAB.COM"
    kept = int(re.search(r"(0x[0-9a-f]+)\s+__paragraphs_kept = ", program.with_suffix(".map").read_text()).group(1), 16)
    capture, bare = capture_time(options.build, options.cycles, options.captures, options.loops)
    print(f"RLEGRAB.COM: {program.stat().st_size} bytes; keeps {kept * 16} bytes for itself")
    print(f"resident while the nested shell runs: {resident_size()} bytes (its block, its environment, "
          "their arena headers)")
    print(f"at fixed {options.cycles} cycles: one capture of a blank mode 4 screen {capture:.1f} ms "
          f"({options.captures} timed), 49,727 bare read-pixel calls {bare:.1f} ms ({options.loops} timed): "
          f"{capture / bare:.1f} times as long")
    # DOSBox counts one cycle an instruction, so these are instructions for each read-pixel call.
    calls = 49727
    print(f"emulated cycles for each read-pixel call: {capture * options.cycles / calls:.1f} in the capture, "
          f"{bare * options.cycles / calls:.1f} in the bare loop")
    for settings, mode in (([], 4), (["-hw"], 6)):
        print(f"RLEGRAB.COM's own handler, {' '.join(settings) or 'default settings'}, blank mode {mode} screen: "
              f"{handler_instructions(options.build, options.cycles, settings, mode):.2f} emulated instructions "
              "a read-pixel call")


if __name__ == "__main__":
    main()
