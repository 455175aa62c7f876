"""rleshow asks the terminal what it draws, on a pseudo-terminal that answers as a terminal would,
that answers nothing, or that answers late: the answers choose the pictures, no answer leaves
the environment's choice after a short wait, and no answer, early or late, reaches the prompt's
line or the shell after rleshow; keys typed ahead are never read by the view."""

import os
import re
import tempfile
import unittest
from pathlib import Path

import raw_terminal
from raw_terminal import Answers, questions_in

RLESHOW = os.environ["RLESHOW"]
RLEGRAB = os.environ["RLEGRAB"]
TESTCARD = Path(os.environ["EXAMPLES"]) / "testcard.rle"

# Terminals as they answer: their device attributes, XTVERSION, and the kitty graphics query.
VT340 = ("63;1;2;4;6;9;15;16;22;28", "XTerm(379)")
XTERM = ("64;1;2;6;9;15;16;17;18;21;22;28", "XTerm(379)")
KITTY = ("62;", "kitty(0.26.5)", True)
ITERM2 = ("62;4", "iTerm2 3.5.0")
CONSOLE = ("6",)

# How each graphics protocol begins a picture; symbols are drawn from the frame's top left.
PICTURES = {
    "sixel": re.compile(rb"\x1bP[0-9;]*q"),
    "kitty": re.compile(rb"\x1b_Ga=T"),
    "iterm": re.compile(rb"\x1b\]1337;File="),
}
FRAME_DRAWN = re.compile(rb"\x1b7\x1b\[H")
# Any answer, or a piece of one, as the terminal's echo would show it.
ANSWER_TEXT = re.compile(rb"\[\?[0-9;]*c|>\||XTerm\(|kitty\(|iTerm2 |Gi=31;OK|\^\[")
# The pictures' strings, whose data may hold any of those characters.
PICTURE_STRINGS = re.compile(rb"\x1bP.*?\x1b\\|\x1b_G.*?\x1b\\|\x1b\]1337;.*?(?:\x07|\x1b\\)", re.DOTALL)


def pictures_in(written):
    return {name for name, start in PICTURES.items() if start.search(written)}


def answer_shown(written):
    """An answer, or a piece of one, outside the pictures: None when there is none."""
    return ANSWER_TEXT.search(PICTURE_STRINGS.sub(b"", written))


class ShellAround:
    """sh -c running rleshow between two records of the terminal's mode, then reading one line
    and printing it as read[LINE], in a folder of its own."""

    def __init__(self):
        self.folder = Path(tempfile.mkdtemp(prefix="rle-query-"))
        self.command = ["sh", "-c", 'cd "$1"; stty -g > before; "$2" "$3"; echo "status $?"; stty -g > after;'
                        ' IFS= read -r line; printf "read[%s]\\n" "$line"', "sh", str(self.folder), RLESHOW,
                        str(TESTCARD)]

    def mode_kept(self):
        return (self.folder / "before").read_text() == (self.folder / "after").read_text()


def environment(**variables):
    return {"PATH": os.environ["PATH"], "LANG": "C.UTF-8", **variables}


class TerminalQuery(unittest.TestCase):
    def test_the_terminals_answers_choose_the_pictures(self):
        # (what, the terminal's answers, TERM, the pictures, the questions asked)
        all_three = ["kitty", "version", "attributes"]
        cases = [
            ("a VT340 (xterm -ti vt340)", VT340, "xterm", {"sixel"}, all_three),
            ("kitty", KITTY, "xterm-256color", {"kitty"}, all_three),
            ("iTerm2, by its name", ITERM2, "xterm-256color", {"iterm"}, all_three),
            ("xterm as itself", XTERM, "xterm", set(), all_three),
            # Answers that show no pictures leave what the environment shows.
            ("kitty's TERM, answers without pictures", XTERM, "xterm-kitty", {"kitty"}, all_three),
            # The Linux console would show the kitty query's text.
            ("the Linux console", CONSOLE, "linux", set(), ["version", "attributes"]),
        ]
        for what, answers, term, pictures, questions in cases:
            with self.subTest(what):
                written, status = raw_terminal.run([RLESHOW, str(TESTCARD)], environment(TERM=term),
                                                   answers=Answers(*answers))
                self.assertEqual(status, 0)
                self.assertEqual(questions_in(written), questions)
                self.assertEqual(pictures_in(written), pictures)
                self.assertEqual(len(FRAME_DRAWN.findall(written)), 1)
                self.assertIsNone(answer_shown(written), written[-300:])

    def test_the_answers_come_through_rlegrabs_nested_shell(self):
        with tempfile.TemporaryDirectory() as folder:
            shell = Path(folder) / "shell"
            shell.write_text(f'#!/bin/sh\nexec "{RLESHOW}" "{TESTCARD}"\n')
            shell.chmod(0o755)
            written, _ = raw_terminal.run(
                [RLEGRAB, str(Path(folder) / "out.rle")],
                environment(TERM="xterm", COMSPEC=str(shell), CGA_SCREEN=str(Path(folder) / "screen")),
                answers=Answers(*VT340))
        self.assertEqual(pictures_in(written), {"sixel"})
        self.assertIsNone(answer_shown(written), written[-300:])

    def test_a_terminal_that_answers_nothing_gets_what_its_environment_shows(self):
        for term, pictures in [("xterm-kitty", {"kitty"}), ("xterm", set())]:
            with self.subTest(TERM=term):
                around = ShellAround()
                written, status = raw_terminal.run(around.command, environment(TERM=term),
                                                   answer=b"\nend\n")
                self.assertEqual(status, 0)
                self.assertEqual(questions_in(written)[-1], "attributes")
                self.assertEqual(pictures_in(written), pictures)
                self.assertIn(b"status 0", written)
                self.assertIn(b"read[end]", written)
                self.assertTrue(around.mode_kept())

    def test_a_late_answer_reaches_neither_the_prompts_line_nor_the_shell(self):
        # The answers come once rleshow has given up waiting and shows its prompt: whole, or a
        # few bytes at a time as a slow link brings them; then the Return, and a line for the
        # shell's read.
        vt340 = Answers(*VT340)
        answers = vt340.replies[b"q"] + vt340.replies[b"c"]
        for what, pieces in [("whole", [answers]),
                             ("in pieces", [answers[i:i + 3] for i in range(0, len(answers), 3)])]:
            with self.subTest(what):
                around = ShellAround()

                def answer_late(controller, pid, wait_for):
                    for piece in pieces:
                        os.write(controller, piece)

                written, status = raw_terminal.run(around.command, environment(TERM="xterm"),
                                                   answer=b"\nend\n", at_prompt=answer_late)
                self.assertEqual(status, 0)
                # The view had gone on without them: symbols, as xterm's environment shows.
                self.assertEqual(pictures_in(written), set())
                self.assertIn(b"status 0", written)
                self.assertIn(b"read[end]", written)
                self.assertIsNone(answer_shown(written), written[-300:])
                self.assertTrue(around.mode_kept())

    def test_keys_typed_ahead_are_left_for_the_program_and_the_shell(self):
        # Typed before rleshow starts: its line, and the shell's. Nothing is asked then.
        around = ShellAround()
        written, status = raw_terminal.run(around.command, environment(TERM="xterm-kitty"), answer=None,
                                           typed=b"\nend\n", answers=Answers(*KITTY))
        self.assertEqual(status, 0)
        self.assertEqual(questions_in(written), [])
        self.assertEqual(pictures_in(written), {"kitty"})
        self.assertIn(b"read[end]", written)
        self.assertTrue(around.mode_kept())


if __name__ == "__main__":
    unittest.main()
