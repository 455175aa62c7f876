#!/usr/bin/env python3
"""rleshow on a pseudo-terminal next to the programs a Linux user would show the same picture
with: its time and the bytes it writes, in symbols, sixel and kitty, as ratios to each peer's.

    benchmarks/rleshow_vs_peers.py [--build build] [--runs 15] [--picture FILE.rle]...

Every command runs as a whole process on a pseudo-terminal of its own, of 100 x 40 and of
316 x 126 cells of 10 x 20 pixels (the size is set on the terminal, pixels too), and everything
that it writes there is read and counted. rleshow shows the picture stream; it waits for Return
after its prompt, which is typed as soon as the prompt is there. The peers get the same screen as
a PNG image of 320 x 240 pixels (the 320 x 200 screen with the picture at its top left, its rows
stretched to the 4:3 of a monitor, which is how rleshow shows it), told to fill the frame that
rleshow fills: chafa (stretched to the frame's cells), timg (upscaled to fit them) and img2sixel
(scaled to the frame's pixels). The runs alternate between the commands, and each figure is the
median of its runs, so that a change of load hits all of them alike. A ratio below 1 means
rleshow is faster, or writes fewer bytes. The pictures are the bundled test card and the busiest
picture that a stream can hold (alternating pixels, each row starting with the colour that ended
the row above: 49,344 run characters), or the streams given with --picture.

rleshow's frames are counted in what it writes: the pictures that it begins (a sixel or kitty
picture), or the times it saves the cursor and goes to the frame's top left to draw it in
symbols. One is right: the
picture is drawn once, when it is shown.

A peer that is not installed is left out with a line that says so (Debian packages chafa, timg,
libsixel-bin). Build first (scripts/setup).
"""

import argparse
import fcntl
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
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CELL_WIDTH, CELL_HEIGHT = 10, 20
SIZES = [(100, 40), (316, 126)]
PROMPT = b"Press return: "
# What a terminal answers to the questions that a peer asks before it draws (its background
# colour, its status), so that none of them waits for an answer that a pseudo-terminal would not
# give.
ANSWERS = [(b"\x1b]11;?", b"\x1b]11;rgb:0000/0000/0000\x1b\\"), (b"\x1b[5n", b"\x1b[0n")]
FRAME_STARTS = {
    "symbols": re.compile(rb"\x1b7\x1b\[H"),
    "sixel": re.compile(rb"\x1bP[0-9;]*q"),
    "kitty": re.compile(rb"\x1b_Ga=T"),
}


def fit_frame(columns, rows):
    """The frame that rleshow draws on a terminal of this size: as it fits the 4:3 screen above
    the two lines it keeps free."""
    rows_free = rows - 2
    widest = rows_free * CELL_HEIGHT * 4 // (3 * CELL_WIDTH)
    frame_columns = min(widest, columns)
    frame_rows = min(max(1, (frame_columns * CELL_WIDTH * 3 + 2 * CELL_HEIGHT) // (4 * CELL_HEIGHT)), rows_free)
    return frame_columns, frame_rows


def run_on_terminal(command, environment, columns, rows):
    """Seconds from start to end, and every byte written, of one command on a pseudo-terminal."""
    controller, terminal = pty.openpty()
    fcntl.ioctl(terminal, termios.TIOCSWINSZ,
                struct.pack("HHHH", rows, columns, columns * CELL_WIDTH, rows * CELL_HEIGHT))
    start = time.perf_counter()
    process = subprocess.Popen(command, stdin=terminal, stdout=terminal, stderr=terminal, env=environment,
                               start_new_session=True)
    os.close(terminal)
    written = bytearray()
    answered = False
    try:
        while True:
            ready, _, _ = select.select([controller], [], [], 60)
            if not ready:
                raise SystemExit(f"{command[0]} wrote nothing for 60 s")
            try:
                data = os.read(controller, 1 << 20)
            except OSError:
                break
            if not data:
                break
            written.extend(data)
            for question, answer in ANSWERS:
                if question in written[-len(data) - len(question):]:
                    os.write(controller, answer)
            if not answered and PROMPT in written[-len(data) - len(PROMPT):]:
                os.write(controller, b"\n")
                answered = True
        process.wait()
        return time.perf_counter() - start, bytes(written)
    finally:
        os.close(controller)
        if process.poll() is None:
            process.kill()
            process.wait()


def png_of(rows_of_bits, width):
    """A one-bit grey PNG of the rows (lists of 0 and 1), white for 1."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = bytearray()
    for bits in rows_of_bits:
        raw.append(0)
        for start in range(0, width, 8):
            byte = 0
            for k, bit in enumerate(bits[start:start + 8]):
                byte |= bit << (7 - k)
            raw.append(byte)
    header = struct.pack(">IIBBBBB", width, len(rows_of_bits), 1, 0, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def busiest_stream(rleconv, folder):
    """The stream of the 256 x 192 picture of alternating pixels, made by rleconv from a PBM."""
    rows = [(b"\xaa" if row % 2 == 0 else b"\x55") * 32 for row in range(192)]
    (folder / "busiest.pbm").write_bytes(b"P4\n256 192\n" + b"".join(rows))
    subprocess.run([rleconv, str(folder / "busiest.pbm"), str(folder / "busiest.rle")], check=True,
                   capture_output=True)
    return folder / "busiest.rle"


def screen_png(rleconv, picture, folder):
    """The screen that rleshow shows, 320 x 240: the picture at the top left of 320 x 200, each
    screen row at the place of its centre in 240 rows."""
    pbm = folder / "picture.pbm"
    subprocess.run([rleconv, str(picture), str(pbm)], check=True, capture_output=True)
    data = pbm.read_bytes()
    header = re.match(rb"P4\s+(\d+)\s+(\d+)\s", data)
    width, height = int(header[1]), int(header[2])
    packed = data[header.end():]
    stride = (width + 7) // 8
    screen = [[0] * 320 for _ in range(200)]
    for row in range(min(height, 200)):
        for column in range(min(width, 320)):
            screen[row][column] = packed[row * stride + column // 8] >> (7 - column % 8) & 1
    stretched = [screen[row * 200 // 240] for row in range(240)]
    path = folder / (picture.stem + ".png")
    path.write_bytes(png_of(stretched, 320))
    return path


def timg_draws_sixels():
    if not shutil.which("timg"):
        return True  # then left out as missing
    help_text = subprocess.run(["timg", "--help"], capture_output=True, text=True).stdout
    return "sixel" in help_text


def commands_for(view, frame, build, picture, image):
    """(name, command, environment) for rleshow and each installed peer, and a line for each
    peer that is missing."""
    columns, rows = frame
    pixel_width, pixel_height = columns * CELL_WIDTH, rows * CELL_HEIGHT
    base = {"PATH": os.environ["PATH"], "LANG": "C.UTF-8", "TERM": "xterm-256color", "COLORTERM": "truecolor"}
    rleshow = [str(build / "display" / "rleshow"), str(picture)]
    missing = []
    chafa_format = {"symbols": "symbols", "sixel": "sixels", "kitty": "kitty"}[view]
    timg_format = {"symbols": "q", "sixel": "s", "kitty": "k"}[view]
    candidates = [
        ("rleshow", rleshow, {**base, "CGA_VIEW": view}),
        ("chafa", ["chafa", "-f", chafa_format, "--stretch", f"--size={columns}x{rows}", "--animate=off",
                   str(image)], base),
    ]
    if view != "sixel" or timg_draws_sixels():
        # Compressed, for kitty: the fewest bytes that timg can send.
        compress = ["--compress"] if view == "kitty" else []
        candidates.append(("timg", ["timg", f"-p{timg_format}", *compress, "-U", f"-g{columns}x{rows}",
                                    str(image)], base))
    elif shutil.which("timg"):
        missing.append("timg here draws no sixels (its -p takes no 's'): left out of sixel")
    if view == "sixel":
        candidates.append(("img2sixel", ["img2sixel", "-w", str(pixel_width), "-h", str(pixel_height - pixel_height % 6),
                                         str(image)], base))
    found = []
    for name, command, environment in candidates:
        if name == "rleshow" or shutil.which(command[0]):
            found.append((name, command, environment))
        else:
            package = {"img2sixel": "libsixel-bin"}.get(name, name)
            missing.append(f"{name} is not installed (Debian package {package}): left out")
    return found, missing


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--picture", action="append", help="a picture stream (default: the test card and"
                        " the busiest picture)")
    arguments = parser.parse_args()
    build = Path(arguments.build).resolve()
    rleconv = str(build / "convert" / "rleconv")
    with tempfile.TemporaryDirectory() as folder:
        folder = Path(folder)
        pictures = [Path(p).resolve() for p in arguments.picture or []] or [
            ROOT / "examples" / "testcard.rle", busiest_stream(rleconv, folder)]
        print(f"{arguments.runs} runs of each, cells of {CELL_WIDTH} x {CELL_HEIGHT} pixels;"
              " each ratio is rleshow's figure over the peer's\n")
        print("| picture | terminal | view | frame | rleshow | rleshow frames | peer | peer's figure | ratio in time |"
              " ratio in bytes |")
        print("|---|---|---|---|---|---|---|---|---|---|")
        notes = set()
        largest = [0.0, 0.0]
        for picture, (columns, rows) in [(p, size) for p in pictures for size in SIZES]:
            image = screen_png(rleconv, picture, folder)
            frame = fit_frame(columns, rows)
            for view in ("symbols", "sixel", "kitty"):
                commands, missing = commands_for(view, frame, build, picture, image)
                notes.update(missing)
                times = {name: [] for name, _, _ in commands}
                sizes = {}
                for run in range(arguments.runs + 1):
                    for name, command, environment in commands:
                        seconds, written = run_on_terminal(command, environment, columns, rows)
                        if run > 0:  # the first round warms the caches
                            times[name].append(seconds)
                        sizes[name] = len(written)
                        if name == "rleshow":
                            frames = len(FRAME_STARTS[view].findall(written))
                median = {name: statistics.median(values) for name, values in times.items()}
                ours = f"{median['rleshow'] * 1000:.1f} ms, {sizes['rleshow']:,} bytes"
                for name, _, _ in commands[1:]:
                    theirs = f"{median[name] * 1000:.1f} ms, {sizes[name]:,} bytes"
                    time_ratio, byte_ratio = median["rleshow"] / median[name], sizes["rleshow"] / sizes[name]
                    largest = [max(largest[0], time_ratio), max(largest[1], byte_ratio)]
                    print(f"| {picture.stem} | {columns} x {rows} | {view} | {frame[0]} x {frame[1]} | {ours} |"
                          f" {frames} | {name} | {theirs} | {time_ratio:.2f} | {byte_ratio:.2f} |", flush=True)
        print(f"\nThe largest ratios: {largest[0]:.2f} in time, {largest[1]:.2f} in bytes")
        for note in sorted(notes):
            print(note, file=sys.stderr)


if __name__ == "__main__":
    main()
