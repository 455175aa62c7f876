"""One program on a pseudo-terminal of a fixed size, and every byte that it writes there: for the
sequences that no terminal keeps on its screen (pictures in sixel, kitty or iTerm2 form).

    written, status = raw_terminal.run([program, file], {"TERM": "xterm"}, answer=b"\\n")

The program gets exactly the environment given. When answer is set, it is typed once the program
has written "Press return: ", after at_prompt(controller, pid, wait_for) has returned when that
is given: it may resize the terminal (TIOCSWINSZ on controller), signal the program, and wait for
what it writes (wait_for(condition) reads until condition(everything written) holds). typed is
typed as soon as the program has started. With answers (Answers), the terminal answers the
questions that the program asks of it as soon as they are written; without, it answers nothing. Every wait
has a time limit.
"""

import fcntl
import os
import pty
import re
import select
import struct
import subprocess
import termios
import time

from waiting import WAIT_SECONDS

PROMPT = b"Press return: "

# The questions that a program asks a terminal: the kitty graphics query (a=q: a picture that is
# only checked), XTVERSION and the primary device attributes.
_QUESTION = re.compile(rb"\x1b_G[^\x1b;]*a=q[^\x1b]*\x1b\\|\x1b\[>0?q|\x1b\[0?c")


class Answers:
    """A terminal's answers: its device attributes (the numbers after "?"), its XTVERSION and
    whether it takes the kitty graphics query; None for a question that it does not answer."""

    def __init__(self, attributes, version=None, kitty=False):
        self.replies = {b"c": b"\x1b[?" + attributes.encode() + b"c",
                        b"q": version and b"\x1bP>|" + version.encode() + b"\x1b\\",
                        b"G": kitty and b"\x1b_Gi=31;OK\x1b\\"}
        self.seen = 0

    def to(self, written):
        """The answers to the questions in what was written since the last call."""
        answers = b""
        for question in _QUESTION.finditer(written, self.seen):
            kind = question[0][2:3] if question[0].startswith(b"\x1b_") else question[0][-1:]
            answers += self.replies[kind] or b""
            self.seen = question.end()
        return answers


def questions_in(written):
    """The questions that were asked, in order: "kitty", "version", "attributes"."""
    names = {b"G": "kitty", b"q": "version", b"c": "attributes"}
    return [names[q[0][2:3] if q[0].startswith(b"\x1b_") else q[0][-1:]] for q in _QUESTION.finditer(written)]


def run(command, environment, columns=80, rows=24, answer=b"\n", at_prompt=None, typed=b"", answers=None):
    """What the program wrote (standard output and standard error, as on a terminal) and its exit
    status."""
    controller, terminal = pty.openpty()
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    try:
        process = subprocess.Popen(command, stdin=terminal, stdout=terminal, stderr=terminal,
                                   env=environment, start_new_session=True)
    finally:
        os.close(terminal)
    written = bytearray()
    deadline = time.monotonic() + WAIT_SECONDS
    if typed:
        os.write(controller, typed)

    def read_until(condition):
        """Reads until condition(written) holds; False when the program has ended before."""
        while not condition(written):
            remaining = deadline - time.monotonic()
            ready, _, _ = select.select([controller], [], [], max(0.0, remaining))
            if not ready:
                raise AssertionError(f"{command} did not end within {WAIT_SECONDS} s; it wrote at the end:"
                                     f" {bytes(written[-200:])!r}")
            try:
                data = os.read(controller, 65536)
            except OSError:  # the program has ended and the terminal is closed
                return False
            if not data:
                return False
            written.extend(data)
            if answers:
                said = answers.to(written)
                if said:
                    os.write(controller, said)
        return True

    def wait_for(condition):
        if not read_until(lambda w: condition(bytes(w))):
            raise AssertionError(f"{command} ended before what was waited for; it wrote at the end:"
                                 f" {bytes(written[-200:])!r}")

    try:
        if answer is not None and read_until(lambda w: PROMPT in w):
            if at_prompt:
                at_prompt(controller, process.pid, wait_for)
            os.write(controller, answer)
        read_until(lambda w: False)
        return bytes(written), process.wait(timeout=WAIT_SECONDS)
    finally:
        os.close(controller)
        if process.poll() is None:
            process.kill()
            process.wait()
