#!/usr/bin/env python3
"""What rleshow's start costs for asking the terminal what it draws: rleshow as a whole process,
asked (no CGA_VIEW) next to told (CGA_VIEW naming what the asking chooses there, so that nothing
is asked and the same is drawn), in real terminals under Xvfb and on a pseudo-terminal that
answers nothing.

    benchmarks/rleshow_terminal_query.py [--build build] [--runs 15]

The terminals: xterm -ti vt340 (sixels), kitty (its pictures), and tmux 3.3 inside the VT340,
with allow-passthrough on (sixels through tmux: tmux is asked for the option, then the VT340
through it) and off (symbols). In each, this script runs again inside the terminal and relays:
it starts rleshow on a pseudo-terminal of its own, of the terminal's size in cells and pixels,
passes what rleshow writes on to the terminal and what the terminal answers back to rleshow, and
types Return as soon as the prompt is there, as rlegrab's nested shell relays (the relay costs
both kinds of run the same). Before each run the terminal has drawn all that came before (it has
answered the relay's own question). The time is from rleshow's start to its end; the runs
alternate between asked and told, and each figure is the median of its runs. The pseudo-terminal that
answers nothing is this script's own, without Xvfb: there the asking waits out its 250 ms, and
the end waits until 500 ms after the question for a late answer, as the Return comes at once.

A terminal that is not installed is left out with a line that says so (Debian packages xterm,
kitty, tmux, xvfb). Build first (scripts/setup).
"""

import argparse
import fcntl
import json
import os
import pty
import re
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time
import tty
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
PROMPT = b"Press return: "
DRAWN = {"sixel": re.compile(rb"\x1bP[0-9;]*q"), "kitty": re.compile(rb"\x1b_Ga=T")}
WAIT_SECONDS = 60


def drawn_with(written):
    """What rleshow drew with, as its output shows: "sixel", "kitty" or "symbols"."""
    for name, start in DRAWN.items():
        if start.search(written.replace(b"\x1b\x1b", b"\x1b")):
            return name
    return "symbols"


def settle(terminal_input, terminal_output):
    """Waits until the terminal has drawn everything written to it: it answers its device
    attributes after that. A terminal still drawing the last run's picture would answer the next
    run's question late."""
    os.write(terminal_output, b"\x1b[c")
    answer = b""
    while not re.search(rb"\x1b\[\?[0-9;]*c", answer):
        ready, _, _ = select.select([terminal_input], [], [], WAIT_SECONDS)
        if not ready:
            raise SystemExit(f"the terminal did not answer for {WAIT_SECONDS} s")
        answer += os.read(terminal_input, 4096)


def run_relayed(command, environment, terminal_input, terminal_output):
    """Seconds from start to end of the command on a pseudo-terminal of its own, relayed to and
    from the terminal (None: a terminal that answers nothing, of 100 x 40 cells of 10 x 20
    pixels), with Return typed at the prompt; and what it wrote."""
    controller, side = pty.openpty()
    size = struct.pack("HHHH", 40, 100, 1000, 800)
    if terminal_output is not None:
        size = fcntl.ioctl(terminal_output, termios.TIOCGWINSZ, b"\0" * 8)
    fcntl.ioctl(side, termios.TIOCSWINSZ, size)
    if terminal_input is not None:
        settle(terminal_input, terminal_output)
    start = time.perf_counter()
    process = subprocess.Popen(command, stdin=side, stdout=side, stderr=side, env=environment,
                               start_new_session=True)
    os.close(side)
    written = bytearray()
    typed = False
    try:
        while True:
            watched = [controller] + ([terminal_input] if terminal_input is not None else [])
            ready, _, _ = select.select(watched, [], [], WAIT_SECONDS)
            if not ready:
                raise SystemExit(f"{command[0]} wrote nothing for {WAIT_SECONDS} s")
            if terminal_input in ready:
                os.write(controller, os.read(terminal_input, 4096))
            if controller in ready:
                try:
                    data = os.read(controller, 1 << 20)
                except OSError:
                    break
                if not data:
                    break
                written.extend(data)
                if terminal_output is not None:
                    view = memoryview(data)
                    while view:
                        view = view[os.write(terminal_output, view):]
                if not typed and PROMPT in written[-len(data) - len(PROMPT):]:
                    os.write(controller, b"\n")
                    typed = True
        process.wait()
        return time.perf_counter() - start, bytes(written)
    finally:
        os.close(controller)
        if process.poll() is None:
            process.kill()
            process.wait()


def measure(build, runs, environment, terminal_input, terminal_output):
    """The medians of asked and told runs, in seconds, and what was drawn."""
    rleshow = [str(build / "display" / "rleshow"), str(ROOT / "examples" / "testcard.rle")]
    asked = {name: value for name, value in environment.items() if name != "CGA_VIEW"}
    _, written = run_relayed(rleshow, asked, terminal_input, terminal_output)
    drawn = drawn_with(written)
    told = {**asked, "CGA_VIEW": drawn}
    times = {"asked": [], "told": []}
    for _ in range(runs):
        for name, environment in (("asked", asked), ("told", told)):
            seconds, written = run_relayed(rleshow, environment, terminal_input, terminal_output)
            times[name].append(seconds)
            if name == "asked" and drawn_with(written) != drawn:
                raise SystemExit(f"one run drew {drawn_with(written)}, another {drawn}")
    return {"asked": statistics.median(times["asked"]), "told": statistics.median(times["told"]),
            "drawn": drawn}


def inside(arguments):
    """In the terminal: the runs, relayed, and their figures into the results file."""
    mode = termios.tcgetattr(0)
    tty.setraw(0)
    try:
        result = measure(Path(arguments.build), arguments.runs, dict(os.environ), 0, 1)
    finally:
        termios.tcsetattr(0, termios.TCSANOW, mode)
    Path(arguments.inside).write_text(json.dumps(result))


def in_terminal(name, arguments):
    """The figures from the terminal of that name under an Xvfb of its own; None, with a line
    that says why, where it cannot be had."""
    emulator = "kitty" if name == "kitty" else "xterm"
    passthrough = {"tmux, allow-passthrough on": "on", "tmux, allow-passthrough off": "off"}.get(name)
    needed = ["Xvfb", emulator] + (["tmux"] if passthrough else [])
    missing = [program for program in needed if not shutil.which(program)]
    if missing:
        print(f"{name}: not installed ({', '.join(missing)}): left out", file=sys.stderr)
        return None
    with tempfile.TemporaryDirectory() as folder:
        folder = Path(folder)
        results = folder / "results.json"
        me = [sys.executable, str(Path(__file__).resolve()), "--build", str(Path(arguments.build).resolve()),
              "--runs", str(arguments.runs), "--inside", str(results)]
        if passthrough:
            configuration = folder / "tmux.conf"
            configuration.write_text(f"set -g status off\nset -g allow-passthrough {passthrough}\n")
            me = ["tmux", "-S", str(folder / "socket"), "-f", str(configuration), "new-session", *me]
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten",
                                 "tcp"], pass_fds=[write_end], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as display_number:
            display = ":" + display_number.readline().strip()
        variables = {name: value for name, value in os.environ.items() if name not in ("TMUX", "TMUX_PANE", "CGA_VIEW")}
        variables.update(DISPLAY=display, LANG="C.UTF-8")
        if emulator == "kitty":
            variables["LIBGL_ALWAYS_SOFTWARE"] = "1"
            command = ["kitty", "--config", "NONE", "-o", "initial_window_width=100c", "-o",
                       "initial_window_height=40c", "-o", "remember_window_size=no", *me]
        else:
            command = ["xterm", "-ti", "vt340", "-geometry", "100x40+0+0", "-e", *me]
        window = subprocess.Popen(command, env=variables, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + WAIT_SECONDS * (arguments.runs + 1)
            while not results.exists() and window.poll() is None and time.monotonic() < deadline:
                time.sleep(0.2)
            if not results.exists():
                print(f"{name}: gave no figures (did it start under Xvfb?): left out", file=sys.stderr)
                return None
            return json.loads(results.read_text())
        finally:
            if passthrough:
                subprocess.run(["tmux", "-S", str(folder / "socket"), "kill-server"], capture_output=True)
            for process in (window, xvfb):
                if process.poll() is None:
                    process.kill()
                process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--inside", help=argparse.SUPPRESS)
    arguments = parser.parse_args()
    if arguments.inside:
        inside(arguments)
        return
    print(f"{arguments.runs} runs of each; rleshow on the test card, from its start to its end\n")
    print("| terminal | drawn with | asked | told (CGA_VIEW) | the asking costs |")
    print("|---|---|---|---|---|")
    rows = [(name, in_terminal(name, arguments))
            for name in ("xterm -ti vt340", "kitty", "tmux, allow-passthrough on", "tmux, allow-passthrough off")]
    environment = {"PATH": os.environ["PATH"], "LANG": "C.UTF-8", "TERM": "xterm-256color"}
    rows.append(("a pseudo-terminal that answers nothing",
                 measure(Path(arguments.build), arguments.runs, environment, None, None)))
    for name, figures in rows:
        if figures:
            cost = figures["asked"] - figures["told"]
            print(f"| {name} | {figures['drawn']} | {figures['asked'] * 1000:.1f} ms | {figures['told'] * 1000:.1f} ms |"
                  f" {cost * 1000:.1f} ms |", flush=True)


if __name__ == "__main__":
    main()
