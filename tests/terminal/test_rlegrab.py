"""rlegrab in a real terminal: the line that says the nested shell has started and how to
capture and finish, the nested shell on a pseudo-terminal, the print-screen key typed
while rleshow shows a picture in it and acknowledged by the bell (twice for a press in text mode,
which keeps the capture before it), the words for a shell left without a capture, the user's own shell on a
screen of rlegrab's own when neither COMSPEC nor CGA_SCREEN is set, the window size passed on,
and the terminal's mode given back on every end."""

import os
import signal
import time
import unittest
from pathlib import Path

import tmux
from waiting import wait_until

RLEGRAB = os.environ["RLEGRAB"]
RLESHOW = os.environ["RLESHOW"]
TESTCARD = Path(os.environ["EXAMPLES"]) / "testcard.rle"
NESTED_PROMPT = "nested$"
START = "stty -g > mode; CGA_SCREEN=screen COMSPEC=/bin/sh PS1='nested$ ' $RLEGRAB -x 0 -y 0 out.rle"
MODE_KEPT = "stty -g | cmp -s - mode && echo mode kept"
STARTED = "rlegrab has started a nested shell: Ctrl-\\ captures the screen, exit finishes."
EMPTY_PICTURE = b"\x1bGH\n\x1bGN"


def terminal(columns=100, rows=40):
    return tmux.Terminal(columns, rows, environment={"RLEGRAB": RLEGRAB, "RLESHOW": RLESHOW},
                         files={"testcard.rle": TESTCARD.read_bytes()})


def last_line(screen):
    lines = [line for line in screen.lines if line]
    return lines[-1] if lines else ""


def prompts(screen, prompt):
    return sum(line.startswith(prompt) for line in screen.lines)


class Rlegrab(unittest.TestCase):
    def test_it_says_that_it_has_started_and_a_shell_left_without_a_capture_is_said_so(self):
        with terminal() as t:
            t.type_line(START)
            screen = t.wait_for(lambda s: last_line(s) == NESTED_PROMPT, "the nested shell")
            lines = [line for line in screen.lines if line]
            # The command, the line, the nested shell's first prompt: one after the other.
            self.assertEqual(lines[-3:], [tmux.PROMPT + START, STARTED, NESTED_PROMPT])
            t.type_line("exit")
            screen = t.wait_for(lambda s: last_line(s) == tmux.PROMPT.rstrip(), "the shell after rlegrab")
            lines = [line for line in screen.lines if line]
            self.assertEqual(lines[-2], "No capture was taken; an empty picture was written to out.rle.")
            self.assertEqual(t.run("echo status $?"), "status 0")
            self.assertEqual((t.folder / "out.rle").read_bytes(), EMPTY_PICTURE)
            self.assertEqual(t.run(MODE_KEPT), "mode kept")

    def test_the_print_screen_key_at_rleshows_prompt_captures_its_picture(self):
        keys = [
            ("Ctrl-\\", lambda t: t.press("C-\\")),
            ("kitty Print Screen", lambda t: t.send_bytes(b"\x1b[57361u")),
        ]
        for name, key in keys:
            with self.subTest(key=name), terminal() as t:
                t.type_line(START)
                t.wait_for(lambda s: last_line(s) == NESTED_PROMPT, "the nested shell")
                self.capture_the_test_card(t, key)
                self.assertEqual(t.run(MODE_KEPT), "mode kept")

    def test_without_comspec_or_cga_screen_the_users_shell_captures_what_rleshow_shows(self):
        # The harness's shell has neither COMSPEC nor CGA_SCREEN.
        with terminal() as t:
            (t.folder / "tmp").mkdir()
            t.type_line("SHELL=/bin/sh TMPDIR=$PWD/tmp PS1='nested$ ' $RLEGRAB -x 0 -y 0 out.rle")
            t.wait_for(lambda s: last_line(s) == NESTED_PROMPT, "the nested shell")
            screen_file = t.run('echo "$CGA_SCREEN"')
            self.assertTrue(screen_file.startswith(str(t.folder / "tmp" / "rlegrab-screen-")), screen_file)
            bytes_seen = t.folder / "bytes"

            def key_and_bell(t):
                t.record_output(bytes_seen)
                t.press("C-\\")
                # One bell for the capture, and nothing else drawn while rleshow waits.
                wait_until(lambda: bytes_seen.read_bytes() if bytes_seen.exists() else b"",
                           lambda written: b"\a" in written, lambda _: "no bell for the capture")
                time.sleep(0.2)
                self.assertEqual(bytes_seen.read_bytes(), b"\a")

            self.capture_the_test_card(t, key_and_bell)
            self.assertEqual(list((t.folder / "tmp").iterdir()), [])

    def test_a_press_in_text_mode_rings_the_bell_twice_and_keeps_the_capture_before_it(self):
        with terminal() as t:
            t.type_line(START)
            t.wait_for(lambda s: last_line(s) == NESTED_PROMPT, "the nested shell")
            bytes_seen = t.folder / "bytes"

            def capture_then_text_mode(t):
                t.press("C-\\")
                t.press("Enter")  # rleshow ends in text mode
                t.wait_for(lambda s: not s.alternate and last_line(s) == NESTED_PROMPT, "the nested shell again")
                t.record_output(bytes_seen)
                t.press("C-\\")
                wait_until(lambda: bytes_seen.read_bytes() if bytes_seen.exists() else b"",
                           lambda written: written.count(b"\a") == 2, lambda written: f"bells: {written!r}")
                time.sleep(0.3)
                self.assertEqual(bytes_seen.read_bytes(), b"\a\a")

            self.capture_the_test_card(t, capture_then_text_mode)

    def capture_the_test_card(self, t, key):
        """In the nested shell: rleshow shows the test card, key(t) at its prompt, Return, and
        exit; rlegrab's file must then hold the test card."""
        t.type_line("$RLESHOW testcard.rle")
        t.wait_for(lambda s: s.alternate and "Press return:" in s.text, "rleshow's prompt")
        key(t)
        t.press("Enter")
        t.wait_for(lambda s: not s.alternate and last_line(s) == NESTED_PROMPT, "the nested shell again")
        t.type_line("exit")
        screen = t.wait_for(lambda s: last_line(s) == tmux.PROMPT.rstrip(), "the shell after rlegrab")
        self.assertIn("Writing file now....end rle generation", screen.text)
        self.assertEqual((t.folder / "out.rle").read_bytes(), TESTCARD.read_bytes())

    def test_the_nested_shell_follows_the_window_size(self):
        with terminal() as t:
            t.type_line(START)
            t.wait_for(lambda s: last_line(s) == NESTED_PROMPT, "the nested shell")
            self.assertEqual(t.run("stty size"), "40 100")
            t.resize(70, 25)
            self.assertEqual(t.run("stty size"), "25 70")
            t.type_line("exit")
            t.wait_for(lambda s: last_line(s) == tmux.PROMPT.rstrip(), "the shell after rlegrab")
            self.assertEqual(t.run(MODE_KEPT), "mode kept")

    def test_the_terminals_mode_comes_back_when_a_signal_ends_rlegrab(self):
        cut_short = "CGA_SCREEN: screen: the screen file was cut short while in use"
        cases = [
            ("SIGTERM", "kill -TERM $PPID", 128 + signal.SIGTERM, None),
            ("SIGHUP", "kill -HUP $PPID", 128 + signal.SIGHUP, None),
            # The capture meets the screen file cut short. rlegrab ends at once, and the nested
            # terminal's echo of the command's line end may not have come through it yet: the
            # line is rlegrab's last output, and may follow the command on its line.
            ("its screen file cut short", ": > screen; kill -USR1 $PPID", 2, cut_short),
        ]
        for name, command, status, said in cases:
            with self.subTest(end=name), terminal() as t:
                t.type_line(START)
                t.wait_for(lambda s: last_line(s) == NESTED_PROMPT, "the nested shell")
                t.type_line(command)
                t.wait_for(lambda s: last_line(s) == tmux.PROMPT.rstrip()
                           and (not said or any(line.endswith(said) for line in s.lines)),
                           "the shell after rlegrab")
                self.assertEqual(t.run("echo status $?"), f"status {status}")
                self.assertEqual(t.run(MODE_KEPT), "mode kept")
                self.assertFalse((t.folder / "out.rle").exists())


if __name__ == "__main__":
    unittest.main()
