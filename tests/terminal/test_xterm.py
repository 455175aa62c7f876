"""rleshow in xterm under Xvfb, as a person sees it (terminal_window.py). xterm started as a VT340
speaks sixel, which its answers say although its TERM is xterm (and CGA_VIEW=sixel chooses); as
itself it gets symbols. So does tmux in a VT340, unless tmux passes the pictures on
(allow-passthrough): then the VT340 draws them. Every way the test card must show in its own two
colours, in pixels or in symbols as the terminal has them, and Return must give back the shell.

Skipped, with the reason, where xterm, Xvfb, xdotool or import is missing or xterm does not
start; never failed for that."""

import unittest

from terminal_window import Window, check_test_card_and_shell, missing_programs


class RleshowInXterm(unittest.TestCase):
    def setUp(self):
        missing = missing_programs("xterm")
        if missing:
            self.skipTest(f"not found: {', '.join(missing)}")

    def test_the_test_card_in_its_two_colours_and_then_the_shell_again(self):
        # (what, xterm's arguments, the environment, tmux's allow-passthrough or no tmux, in pixels,
        # the example shown)
        cases = [
            ("sixels in a VT340, as it answers", ["-ti", "vt340"], {}, None, True, "testcard.rle"),
            ("sixels in a VT340, as CGA_VIEW says", ["-ti", "vt340"], {"CGA_VIEW": "sixel"}, None, True,
             "testcard.rle"),
            ("symbols in xterm as itself", [], {}, None, False, "testcard.rle"),
            ("sixels through tmux in a VT340", ["-ti", "vt340"], {}, True, True, "testcard.rle"),
            # Few sixels, which tmux reads in one batch with the move to the pane's top: they must
            # still land there, not where tmux's cursor was on the VT340.
            ("a small picture's sixels through tmux", ["-ti", "vt340"], {}, True, True, "fractal.rle"),
            ("symbols in tmux that passes nothing on", ["-ti", "vt340"], {}, False, False, "testcard.rle"),
        ]
        for name, arguments, environment, passthrough, in_pixels, example in cases:
            with self.subTest(name), Window("xterm", arguments, environment, passthrough) as window:
                check_test_card_and_shell(self, window, in_pixels, example)


if __name__ == "__main__":
    unittest.main()
