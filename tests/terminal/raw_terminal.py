"""One program on a pseudo-terminal of a fixed size, and every byte that it writes there: for the
sequences that no terminal keeps on its screen (pictures in sixel, kitty or iTerm2 form).

    written, status = raw_terminal.run([program, file], {"TERM": "xterm"}, answer=b"\\n")

The program gets exactly the environment given. When answer is set, it is typed once the program
has written "Press return: ", after at_prompt(controller, pid, wait_for) has returned when that
is given: it may resize the terminal (TIOCSWINSZ on controller), signal the program, and wait for
what it writes (wait_for(condition) reads until condition(everything written) holds). Every wait
has a time limit.
"""

import fcntl
import os
import pty
import select
import struct
import subprocess
import termios
import time

from waiting import WAIT_SECONDS

PROMPT = b"Press return: "


def run(command, environment, columns=80, rows=24, answer=b"\n", at_prompt=None):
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
