"""Runs DOS programs in DOSBox for the tests: headless, or under a private X server when a test
must see the screen or type on the keyboard.

Each run gets a fresh folder mounted as C:, with the program, any files the test gives, the
standard input as a file, and a batch file that sets the environment, runs the program with its
standard streams redirected and records its ERRORLEVEL. Every run has a time limit; only the
processes that this module started are ended, by their process id.

    result = dosbox.run("RTTEST", ["text"])
    result.status, result.stdout, result.files["OUT.BIN"]

    with dosbox.Session("VIDEO", ["show", "5"], stdin=None, display=True) as session:
        session.wait_for_file("DRAWN0.TXT")
        picture = session.screenshot()          # picture.pixel(x, y) -> (r, g, b)
        picture = session.settled_screenshot()  # the same, once two in a row agree
        session.press("Return")
    session.result.status

Several programs run in turn in one DOSBox, each with its own arguments, standard streams and
ERRORLEVEL, when the session is given a list of steps (a DOSBox start costs more than a run):

    results = dosbox.run([dosbox.Step("RLESHOW", []), dosbox.Step("VMODE")])

Programs are found by name in the folder that the environment variable DOS_PROGRAMS names (the
DOS build, build/dos/) and in its fixtures/ folder.
"""

import os
import re
import wave
import resource
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import zlib
from pathlib import Path

# Names that the harness itself puts in C:; they are left out of Result.files. Each step of a
# session has its own standard input, standard output and status file.
_BATCH = "_RUN.BAT"


def _stdin_file(step):
    return f"_IN{step}.TXT"


def _stdout_file(step):
    return f"_OUT{step}.TXT"


def _status_file(step):
    return f"_ST{step}.TXT"


_CONFIG = """\
[sdl]
fullscreen=false
output=surface
[dosbox]
machine={machine}
captures={captures}
[cpu]
cycles={cycles}
cputype={cputype}
[mixer]
nosound={nosound}
[speaker]
pcspeaker={pcspeaker}
[midi]
mpu401=none
[serial]
serial1=disabled
serial2=disabled
[dos]
umb={umb}
"""


class DosError(Exception):
    """The harness could not do what was asked: no program, a time limit passed, no screenshot."""


def find_program(name):
    """The .COM file of a program of the DOS build, by name (with or without .COM)."""
    root = os.environ.get("DOS_PROGRAMS")
    if not root:
        raise DosError("DOS_PROGRAMS does not name the folder of the DOS build")
    file_name = name.upper()
    if not file_name.endswith(".COM"):
        file_name += ".COM"
    for folder in (Path(root), Path(root) / "fixtures"):
        if (folder / file_name).is_file():
            return folder / file_name
    raise DosError(f"{file_name} is not in {root} or its fixtures folder")


def map_symbol(program, symbol):
    """The value of a symbol of the link (such as __stack_top) from the program's link map."""
    map_text = find_program(program).with_suffix(".map").read_text()
    found = re.search(r"(0x[0-9a-f]+)\s+" + re.escape(symbol) + " = ", map_text)
    if not found:
        raise DosError(f"{symbol} is not in the link map of {program}")
    return int(found.group(1), 16)


STACK_MARGIN = 512
"""Bytes of each stack of a program that its deepest use in DOSBox must leave free: room for what
a real DOS and BIOS put on the caller's stack, and for hardware interrupts and the resident
programs that they run, which DOSBox, answering DOS and the BIOS in its own code, does not show."""


def stack_used(output, low, high):
    """The bytes used of the stack from low to high, from RUNNER's line for its option /S."""
    found = re.search(rf"runner: stack {low} to {high}, (\d+) bytes used".encode(), output)
    if not found:
        raise DosError(f"RUNNER measured no stack from {low} to {high}: {output!r}")
    return int(found.group(1))


class Result:
    """What a finished run left: the ERRORLEVEL, standard output, every file on C: and the bytes
    of every disk image that the run mounted, by drive letter."""

    def __init__(self, status, stdout, files, disks=None):
        self.status = status
        self.stdout = stdout
        self.files = files
        self.disks = disks or {}

    def __repr__(self):
        return f"Result(status={self.status}, stdout={self.stdout!r}, files={sorted(self.files)})"


class Picture:
    """A screenshot: width x height pixels, each an (r, g, b) tuple. DOSBox gives 320 x 200 for
    modes 4 and 5, and doubles the lines of 640 x 200 mode 6 to 640 x 400. png holds the bytes
    of the PNG file that DOSBox saved, for a screenshot."""

    def __init__(self, width, height, rows, png=None):
        self.width = width
        self.height = height
        self.rows = rows
        self.png = png

    def pixel(self, x, y):
        return self.rows[y][x]


class Sound:
    """A recording of DOSBox's sound: rate samples a second, the left channel of 16-bit ones."""

    def __init__(self, rate, channels, frames):
        self.rate = rate
        samples = struct.unpack(f"<{len(frames) // 2}h", frames)
        self.samples = samples[::channels]

    def tones(self, window=0.01):
        """The tones in the sound, as (start, length, hertz) in seconds and hertz: runs of windows
        of that many seconds in which the wave crosses its own mean often (a speaker that is
        switched off only falls slowly to rest, which crosses it once)."""
        size = max(1, int(self.rate * window))
        found = []
        run = None
        for start in range(0, len(self.samples) - size + 1, size):
            part = self.samples[start:start + size]
            mean = sum(part) / size
            crossings = sum(1 for a, b in zip(part, part[1:]) if (a - mean) * (b - mean) < 0)
            loud = max(part) - min(part) > 1000
            if loud and crossings >= 3:
                if run is None:
                    run = [start, 0, 0]
                run[1] += size
                run[2] += crossings
            elif run is not None:
                found.append(run)
                run = None
        if run is not None:
            found.append(run)
        return [(start / self.rate, length / self.rate, crossings / 2 / (length / self.rate))
                for start, length, crossings in found]


class Step:
    """One program of a session that runs several in turn: program, args, stdin and stdout as
    Session takes them for one program. A program named by a DOS path ("A:\\RLESHOW.COM") is
    one on a mounted disk: it runs from there, and nothing is copied to C: for it."""

    def __init__(self, program, args=(), *, stdin=b"", stdout=True):
        self.dos_path = str(program) if re.match(r"[A-Za-z]:\\", str(program)) else None
        if self.dos_path:
            self.program = None
        else:
            self.program = Path(program) if os.sep in str(program) else find_program(program)
        self.args = args if isinstance(args, str) else " ".join(args)
        self.stdin = stdin
        self.stdout = stdout

    def __str__(self):
        command = self.dos_path or self.program.stem.upper()
        return command + (" " + self.args if self.args else "")


def _batch_file(steps, before, env):
    lines = ["@echo off", *before]
    for name, value in (env or {}).items():
        lines.append(f"SET {name}={value}")
    for index, step in enumerate(steps):
        command = str(step)
        if step.stdin is not None:
            command += f" <{_stdin_file(index)}"
        if step.stdout:
            command += f" >{_stdout_file(index)}"
        lines.append(command)
        # IF ERRORLEVEL n holds for every status of n or more: the first match from the top is
        # it. Labels stay within the 8 characters that DOS tells apart.
        status_file = _status_file(index)
        for status in range(255, 0, -1):
            lines.append(f"if errorlevel {status} goto s{index}_{status}")
        lines += [f"echo 0>{status_file}", f"goto e{index}"]
        for status in range(255, 0, -1):
            lines += [f":s{index}_{status}", f"echo {status}>{status_file}", f"goto e{index}"]
        lines.append(f":e{index}")
    lines.append("exit")
    return ("\r\n".join(lines) + "\r\n").encode("latin-1")


class Session:
    """One run of DOSBox, started on entering and ended on leaving, with one program or several.

    program   a name for find_program, or a path to a .COM file; or a list of Steps, run in turn
              (args, stdin and stdout are then each Step's own)
    args      a list of arguments joined with single blanks, or a string used as the command
              tail exactly as it stands (for tabs and runs of blanks)
    env       SET lines before the program: {name: value}; note that SET makes names upper case
    before    DOS commands run ahead of the program, such as "VER SET 2 0" (the version that
              DOSBox reports from then on)
    stdin     bytes that standard input reads from a file, or None for the keyboard
    stdout    True to redirect standard output to a file (Result.stdout), False for the screen
    files     {name: bytes or Path} put on C: before the run (a Path is copied: another program);
              a name may hold folders ("BIN/PROG.COM"), which are made
    display   True to run under a private X server, so that screenshot and press work
    file_size_limit  bytes past which no file on C: grows: writes come up short, as on a
              full disk
    disks     {drive letter: bytes of a floppy disk image}, mounted with DOSBox's imgmount as
              that drive before the run; a FAT file system on it is DOS's own, with DOS's rules
              (a full disk among them)
    timeout   seconds for the whole run; past it the run is ended and DosError raised
    cycles    DOSBox's [cpu] cycles: "max", or "fixed N" for a repeatable speed
    cputype   DOSBox's [cpu] cputype: "pentium_slow" with fixed cycles makes the time-stamp
              counter count emulated instructions
    machine   DOSBox's [dosbox] machine: "cga" by default, "svga_s3" for DOSBox's own default,
              a VGA card with the EGA and VGA modes, "hercules" for one with no CGA modes
    sound     True to hear the PC speaker: Ctrl+F6 in a session with display=True starts and
              stops a recording (record_sound)
    umb       DOSBox's [dos] umb: whether DOS has upper memory blocks (as it has by default)

    After the session, result is the last step's Result and results holds one for each step;
    files are those on C: at the end.
    """

    def __init__(self, program, args=(), *, env=None, before=(), stdin=b"", stdout=True,
                 files=None, display=False, file_size_limit=None, disks=None, timeout=60,
                 cycles="max", cputype="auto", machine="cga", sound=False, umb=True):
        if isinstance(program, (list, tuple)):
            self.steps = list(program)
        else:
            self.steps = [Step(program, args, stdin=stdin, stdout=stdout)]
        self.env = env
        self.before = list(before)
        self.files = files or {}
        self.display = display
        self.file_size_limit = file_size_limit
        self.disks = dict(disks or {})
        self.timeout = timeout
        self.cycles = cycles
        self.cputype = cputype
        self.machine = machine
        self.sound = sound
        self.umb = umb
        self.result = None
        self.results = []
        self._folder = None
        self._xvfb = None
        self._dosbox = None
        self._x_display = None
        self._deadline = None
        self._screenshots_taken = set()

    # Starting and ending

    def __enter__(self):
        self._folder = Path(tempfile.mkdtemp(prefix="dosbox-"))
        try:
            self._start()
        except BaseException:
            self._stop()
            raise
        return self

    def __exit__(self, kind, value, trace):
        try:
            if kind is None:
                self.result = self.finish()
        finally:
            self._stop()
        return False

    def _start(self):
        drive = self._folder / "c"
        self._captures = self._folder / "captures"
        drive.mkdir()
        self._captures.mkdir()
        for step in self.steps:
            if step.program:
                shutil.copy(step.program, drive / step.program.name.upper())
        for name, content in self.files.items():
            (drive / name).parent.mkdir(parents=True, exist_ok=True)
            if isinstance(content, Path):
                shutil.copy(content, drive / name)
            else:
                (drive / name).write_bytes(content)
        for index, step in enumerate(self.steps):
            if step.stdin is not None:
                (drive / _stdin_file(index)).write_bytes(step.stdin)
        (drive / _BATCH).write_bytes(_batch_file(self.steps, self.before, self.env))
        mounts = []
        for letter, image in self.disks.items():
            (self._folder / f"{letter}.img").write_bytes(image)
            mounts += ["-c", f"imgmount {letter} {self._folder / f'{letter}.img'} -t floppy"]
        config = self._folder / "dosbox.conf"
        config.write_text(_CONFIG.format(captures=self._captures, cycles=self.cycles,
                                         cputype=self.cputype, machine=self.machine,
                                         nosound="false" if self.sound else "true",
                                         pcspeaker="true" if self.sound else "false",
                                         umb="true" if self.umb else "false"))

        environment = dict(os.environ, SDL_AUDIODRIVER="dummy")
        if self.display:
            self._x_display = self._start_x_server()
            environment["DISPLAY"] = self._x_display
            environment.pop("SDL_VIDEODRIVER", None)
        else:
            environment["SDL_VIDEODRIVER"] = "dummy"
        self._deadline = time.monotonic() + self.timeout
        self._log = open(self._folder / "dosbox.log", "wb")
        self._dosbox = subprocess.Popen(
            ["dosbox", "-conf", str(config), "-c", f"mount c {drive}", *mounts, "-c", "c:", "-c",
             _BATCH],
            stdin=subprocess.DEVNULL, stdout=self._log, stderr=subprocess.STDOUT, env=environment,
            preexec_fn=self._limit_file_size if self.file_size_limit is not None else None)
        self._drive = drive

    def _limit_file_size(self):
        # In the child before DOSBox starts: a write past the limit fails instead of killing it.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (self.file_size_limit, self.file_size_limit))

    def _start_x_server(self):
        reader, writer = os.pipe()
        try:
            self._xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(writer), "-screen", "0", "1024x768x24", "-nolisten",
                 "tcp", "-noreset"],
                pass_fds=(writer,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)
            os.close(writer)
            writer = None
            number = b""
            # Xvfb writes its display number when it is ready to take clients.
            with os.fdopen(reader, "rb") as pipe:
                reader = None
                number = pipe.readline().strip()
            if not number:
                raise DosError("Xvfb did not start")
            return ":" + number.decode()
        finally:
            if writer is not None:
                os.close(writer)
            if reader is not None:
                os.close(reader)

    def _what(self):
        return " then ".join(map(str, self.steps))

    def finish(self):
        """Waits for the programs and DOSBox to end; returns the last step's Result and keeps
        every step's in results."""
        try:
            self._dosbox.wait(timeout=max(0.0, self._deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            raise DosError(f"{self._what()} did not end within {self.timeout} s"
                           f"{self._log_tail()}") from None
        own = {_BATCH} | {step.program.name.upper() for step in self.steps if step.program}
        for index in range(len(self.steps)):
            own |= {_stdin_file(index), _stdout_file(index), _status_file(index)}
        files = {path.name.upper(): path.read_bytes() for path in self._drive.iterdir()
                 if path.is_file() and path.name.upper() not in own}
        disks = {letter: (self._folder / f"{letter}.img").read_bytes() for letter in self.disks}
        self.results = []
        for index, step in enumerate(self.steps):
            status_file = self._drive / _status_file(index)
            if not status_file.exists():
                raise DosError(f"the batch file did not record a status for {step}"
                               f"{self._log_tail()}")
            status = int(status_file.read_bytes().split()[0])
            stdout = (self._drive / _stdout_file(index)).read_bytes() if step.stdout else b""
            self.results.append(Result(status, stdout, files, disks))
        return self.results[-1]

    def _log_tail(self):
        try:
            text = (self._folder / "dosbox.log").read_text(errors="replace").strip()
        except OSError:
            return ""
        return "\nDOSBox said:\n" + "\n".join(text.splitlines()[-10:]) if text else ""

    def _stop(self):
        for process in (self._dosbox, self._xvfb):
            if process is not None and process.poll() is None:
                process.kill()
                process.wait()
        if getattr(self, "_log", None) is not None:
            self._log.close()
        if self._folder is not None:
            shutil.rmtree(self._folder, ignore_errors=True)

    # While it runs

    def _remaining(self):
        left = self._deadline - time.monotonic()
        if left <= 0:
            raise DosError(f"{self._what()}: the time limit of {self.timeout} s "
                           f"passed{self._log_tail()}")
        return left

    def wait_for_file(self, name, timeout=None):
        """Waits until the program has made the file name on C: (a sign that it got so far)."""
        limit = time.monotonic() + (timeout if timeout is not None else self._remaining())
        path = self._drive / name
        while not path.exists():
            if self._dosbox.poll() is not None:
                raise DosError(f"DOSBox ended before {name} appeared{self._log_tail()}")
            if time.monotonic() > limit:
                raise DosError(f"{name} did not appear{self._log_tail()}")
            self._remaining()
            time.sleep(0.05)

    def wait_for_step(self, index):
        """Waits until step index (from 0) has ended and its ERRORLEVEL is recorded."""
        self.wait_for_file(_status_file(index))

    def _xdotool(self, *arguments):
        if self._x_display is None:
            raise DosError("keys and screenshots need a session with display=True")
        subprocess.run(["xdotool", *arguments], env=dict(os.environ, DISPLAY=self._x_display),
                       check=True, timeout=self._remaining(), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def press(self, *keys):
        """Presses keys as xdotool names them ("Return", "ctrl+F5", "a")."""
        self._xdotool("key", "--delay", "50", *keys)

    def type(self, text):
        """Types text on the keyboard."""
        self._xdotool("type", "--delay", "50", text)

    def start_recording(self):
        """Starts DOSBox's recording of its sound (a session with display=True and sound=True)."""
        self._recordings_made = {path.name for path in self._captures.glob("*.wav")}
        self.press("ctrl+F6")

    def stop_recording(self):
        """Stops the recording; returns the sound as a Sound."""
        self.press("ctrl+F6")
        while True:
            for path in sorted(self._captures.glob("*.wav")):
                if path.name in self._recordings_made:
                    continue
                try:
                    with wave.open(str(path), "rb") as recording:
                        frames = recording.readframes(recording.getnframes())
                        if recording.getnframes() == 0 or len(frames) < recording.getnframes() * 4:
                            continue  # still being written
                        self._recordings_made.add(path.name)
                        return Sound(recording.getframerate(), recording.getnchannels(), frames)
                except (EOFError, wave.Error):
                    continue
            if self._dosbox.poll() is not None:
                raise DosError(f"DOSBox ended before the recording{self._log_tail()}")
            self._remaining()
            time.sleep(0.05)

    def screenshot(self):
        """The emulated screen as a Picture (320 x 200 in modes 4 and 5), through Ctrl+F5."""
        # Only a capture made from now on counts, even one that an earlier call asked twice for.
        self._screenshots_taken.update(path.name for path in self._captures.glob("*.png"))
        self.press("ctrl+F5")
        pressed = time.monotonic()
        while True:
            for path in sorted(self._captures.glob("*.png")):
                if path.name in self._screenshots_taken:
                    continue
                try:
                    data = path.read_bytes()
                    picture = read_png(data)
                except (ValueError, zlib.error, struct.error):
                    continue  # still being written
                picture.png = data
                self._screenshots_taken.add(path.name)
                return picture
            if self._dosbox.poll() is not None:
                raise DosError(f"DOSBox ended before the screenshot{self._log_tail()}")
            self._remaining()
            if time.monotonic() - pressed > 3:  # a window not yet ready misses the key
                self.press("ctrl+F5")
                pressed = time.monotonic()
            time.sleep(0.05)


    def settled_screenshot(self, accept=lambda picture: True, seconds=60):
        """A screenshot of a screen at rest that accept(picture) takes: the first that repeats
        the one before it pixel for pixel. A single screenshot cannot be trusted for pixels:
        DOSBox saves a frame that it drew partly before the request, and now and then, after a
        mode change, one with a few lines of an earlier frame (memory of the text mode drawn as
        graphics). accept sees only a repeated screenshot, so the colours that it finds are the
        screen's own. Past the seconds, DosError."""
        limit = time.monotonic() + seconds
        earlier = None
        while True:
            picture = self.screenshot()
            if earlier is not None and picture.rows == earlier.rows and accept(picture):
                return picture
            if time.monotonic() > limit:
                raise DosError(f"{self._what()}: no screenshot at rest that the test takes within "
                               f"{seconds} s{self._log_tail()}")
            earlier = picture


def run(program, args=(), **options):
    """Runs a program headless to its end: Session's arguments, without display. Given a list
    of Steps, runs them in turn and returns a Result for each."""
    with Session(program, args, **options) as session:
        pass
    return session.results if isinstance(program, (list, tuple)) else session.result


def read_png(data):
    """A Picture from the bytes of a PNG file: grey, RGB, palette, with or without alpha, 8 bits
    a channel or fewer; not interlaced."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    at = 8
    header = None
    palette = []
    compressed = b""
    ended = False
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if len(body) != length:
            raise ValueError("cut short")
        at += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, length, 3)]
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            ended = True
            break
    if header is None or not ended:
        raise ValueError("cut short")
    width, height, depth, colour_type, _, _, interlace = header
    if interlace != 0 or depth > 8:
        raise ValueError("interlaced and 16-bit images are not read")
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    bits_per_pixel = depth * channels
    stride = (width * bits_per_pixel + 7) // 8
    step = max(1, bits_per_pixel // 8)
    raw = zlib.decompress(compressed)
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            corner = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - corner
                near = min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
                           (abs(guess - corner), 2, corner))
                line[i] = (line[i] + near[2]) & 0xFF
        previous = line
        row = []
        for x in range(width):
            if depth == 8:
                values = line[x * channels:x * channels + channels]
            else:
                bit = x * depth
                values = [(line[bit // 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1)]
            if colour_type == 3:
                row.append(palette[values[0]])
            elif colour_type in (0, 4):
                grey = values[0] * 255 // ((1 << depth) - 1)
                row.append((grey, grey, grey))
            else:
                row.append(tuple(values[:3]))
        rows.append(row)
    return Picture(width, height, rows)
