"""The one wait of the terminal tests: look again and again until what is seen will do, within a
time limit, and on failure say what was seen last."""

import time

# Long enough that only a program that hangs reaches it, however loaded the machine.
WAIT_SECONDS = 60


def wait_until(look, done, failure, seconds=WAIT_SECONDS, interval=0.05):
    """The first look() for which done(seen) holds; past the limit, an AssertionError whose text is
    failure(last seen)."""
    deadline = time.monotonic() + seconds
    while True:
        seen = look()
        if done(seen):
            return seen
        if time.monotonic() > deadline:
            raise AssertionError(failure(seen))
        time.sleep(interval)
