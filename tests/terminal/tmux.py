"""A real terminal for the tests: a tmux server of the test's own, on a fresh socket in a fresh
folder, with one window of a fixed size running an interactive shell in that folder. The test
types at it and reads it back; every wait has a time limit; the server is ended at the end.

    with tmux.Terminal(columns=100, rows=40) as terminal:
        terminal.type_line("ls")
        screen = terminal.wait_for(lambda s: s.lines[1].startswith("ready$"), "the prompt again")
        screen.lines, screen.alternate, screen.cursor, screen.cursor_visible, screen.cells()

The shell's prompt is "ready$ " (tmux reads lines back without their trailing blanks), its locale
C.UTF-8; tmux tells programs TERM=screen.
"""

import os
import re
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

from waiting import WAIT_SECONDS, wait_until

PROMPT = "ready$ "
# The test's server is its own even when the tests run inside another tmux.
_OUTSIDE_TMUX = {name: value for name, value in os.environ.items() if name not in ("TMUX", "TMUX_PANE")}


class Screen:
    """What the window shows: its lines of text, and with escape sequences for their colours."""

    def __init__(self, lines, styled, state):
        self.lines = lines
        self.styled = styled
        alternate, x, y, visible, width, height = state.split()
        self.alternate = alternate == "1"
        self.cursor = (int(x), int(y))
        self.cursor_visible = visible == "1"
        self.size = (int(width), int(height))

    @property
    def text(self):
        return "\n".join(self.lines)

    def cells(self):
        """The window's cells, row by row, as (character, foreground, background): a colour as
        (red, green, blue), None where it is the terminal's default. Reverse video is applied."""
        rows, row = [], []
        foreground = background = None
        reverse = False
        for sequence, character in _SGR_OR_CHARACTER.findall(self.styled):
            if character == "\n":
                rows.append(row)
                row = []
            elif character:
                colours = (background, foreground) if reverse else (foreground, background)
                row.append((character, *colours))
            else:
                foreground, background, reverse = _apply_sgr(sequence, foreground, background, reverse)
        return rows[:self.size[1]]

    def __str__(self):
        return (f"alternate={self.alternate} cursor={self.cursor} visible={self.cursor_visible}"
                f" size={self.size}\n" + self.text)


class Terminal:
    def __init__(self, columns, rows, environment=None, files=None):
        """environment: variables for the shell, beside its own; files: {name: bytes} for the
        folder."""
        self.columns = columns
        self.rows = rows
        self.environment = environment or {}
        self.files = files or {}
        self.folder = None

    def __enter__(self):
        self.folder = Path(tempfile.mkdtemp(prefix="rle-terminal-"))
        for name, data in self.files.items():
            (self.folder / name).write_bytes(data)
        self.socket = self.folder / "tmux.socket"
        variables = {"LANG": "C.UTF-8", "PS1": PROMPT, "HOME": str(self.folder)}
        variables.update(self.environment)
        command = ["env", "-u", "ENV", "-u", "LC_ALL", "-u", "COMSPEC", "-u", "CGA_SCREEN", "-u", "CGA_VIEW"]
        command += [f"{name}={value}" for name, value in variables.items()]
        command += ["sh"]
        try:
            self._tmux("new-session", "-d", "-x", str(self.columns), "-y", str(self.rows),
                       "-c", str(self.folder), "-s", "test", " ".join(_quoted(word) for word in command))
            self.wait_for(lambda screen: screen.lines[0] == PROMPT.rstrip(), "the first prompt")
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exception):
        if self.socket.exists():
            subprocess.run(["tmux", "-S", str(self.socket), "kill-server"], capture_output=True,
                           timeout=WAIT_SECONDS, env=_OUTSIDE_TMUX)
        shutil.rmtree(self.folder, ignore_errors=True)

    def _tmux(self, *arguments):
        result = subprocess.run(["tmux", "-S", str(self.socket), "-f", os.devnull, *arguments],
                                capture_output=True, text=True, timeout=WAIT_SECONDS, env=_OUTSIDE_TMUX)
        if result.returncode != 0:
            raise AssertionError(f"tmux {' '.join(arguments)}: {result.stderr}")
        return result.stdout

    def type_line(self, text):
        """Types the text, then Return."""
        self._tmux("send-keys", "-t", "test", "-l", text)
        self._tmux("send-keys", "-t", "test", "Enter")

    def press(self, *keys):
        """Presses keys by tmux's names for them: "Enter", "C-c", "C-\\"."""
        self._tmux("send-keys", "-t", "test", *keys)

    def send_bytes(self, data):
        """Sends the bytes as the terminal would send them for a key."""
        self._tmux("send-keys", "-t", "test", "-H", *(f"{byte:02x}" for byte in data))

    def record_output(self, path):
        """From now on, every byte that the programs write to the window is appended to path."""
        self._tmux("pipe-pane", "-o", "-t", "test", f"cat >> {_quoted(str(path))}")

    def resize(self, columns, rows):
        self._tmux("resize-window", "-t", "test", "-x", str(columns), "-y", str(rows))

    def screen(self):
        lines = self._tmux("capture-pane", "-p", "-t", "test").split("\n")[:-1]
        styled = self._tmux("capture-pane", "-p", "-e", "-N", "-t", "test")
        state = self._tmux("display-message", "-p", "-t", "test",
                           "#{alternate_on} #{cursor_x} #{cursor_y} #{cursor_flag} #{pane_width} #{pane_height}")
        return Screen(lines, styled, state)

    def wait_for(self, condition, what, seconds=WAIT_SECONDS):
        """The first screen that meets the condition; fails, showing the last screen, when none
        comes within the time."""
        return wait_until(self.screen, condition,
                          lambda screen: f"no {what} within {seconds} s; the terminal shows:\n{screen}", seconds)

    def run(self, command):
        """Runs a command at the prompt of the shell that reads now and returns what it printed,
        without its last line end. $? is the status of what ran before it."""
        output = self.folder / "output"
        end = f"end-{time.monotonic_ns()}"
        self.type_line(f"{command} > {output} 2>&1; echo {end}")
        self.wait_for(lambda s: end in s.lines, f"end of {command!r}")
        return output.read_text().rstrip("\n")


_SGR_OR_CHARACTER = re.compile(r"\x1b\[([0-9;:]*)m|(.)", re.DOTALL)

# The 16 colours as xterm has them, then its 6 x 6 x 6 cube and its greys.
_SIXTEEN = [(0, 0, 0), (205, 0, 0), (0, 205, 0), (205, 205, 0), (0, 0, 238), (205, 0, 205), (0, 205, 205),
            (229, 229, 229), (127, 127, 127), (255, 0, 0), (0, 255, 0), (255, 255, 0), (92, 92, 255),
            (255, 0, 255), (0, 255, 255), (255, 255, 255)]
_LEVELS = [0, 95, 135, 175, 215, 255]


def _indexed(number):
    if number < 16:
        return _SIXTEEN[number]
    if number < 232:
        number -= 16
        return (_LEVELS[number // 36], _LEVELS[number // 6 % 6], _LEVELS[number % 6])
    return (8 + 10 * (number - 232),) * 3


def _apply_sgr(sequence, foreground, background, reverse):
    numbers = [int(part) if part else 0 for part in re.split("[;:]", sequence)]
    i = 0
    while i < len(numbers):
        n = numbers[i]
        if n == 0:
            foreground = background = None
            reverse = False
        elif n == 7:
            reverse = True
        elif n == 27:
            reverse = False
        elif 30 <= n <= 37 or 90 <= n <= 97:
            foreground = _SIXTEEN[n - 30 if n < 90 else n - 82]
        elif 40 <= n <= 47 or 100 <= n <= 107:
            background = _SIXTEEN[n - 40 if n < 100 else n - 92]
        elif n == 39:
            foreground = None
        elif n == 49:
            background = None
        elif n in (38, 48) and i + 1 < len(numbers):
            if numbers[i + 1] == 5:
                colour, i = _indexed(numbers[i + 2]), i + 2
            else:
                colour, i = tuple(numbers[i + 2:i + 5]), i + 4
            if n == 38:
                foreground = colour
            else:
                background = colour
        i += 1
    return foreground, background, reverse


def _quoted(word):
    return "'" + word.replace("'", "'\\''") + "'"
