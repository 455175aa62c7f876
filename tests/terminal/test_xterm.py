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
        # (what, xterm's arguments, the environment, tmux's allow-passthrough or no tmux, in pixels)
        cases = [
            ("sixels in a VT340, as it answers", ["-ti", "vt340"], {}, None, True),
            ("sixels in a VT340, as CGA_VIEW says", ["-ti", "vt340"], {"CGA_VIEW": "sixel"}, None, True),
            ("symbols in xterm as itself", [], {}, None, False),
            ("sixels through tmux in a VT340", ["-ti", "vt340"], {}, True, True),
            ("symbols in tmux that passes nothing on", ["-ti", "vt340"], {}, False, False),
        ]
        for name, arguments, environment, passthrough, in_pixels in cases:
            with self.subTest(name), Window("xterm", arguments, environment, passthrough) as window:
                check_test_card_and_shell(self, window, in_pixels)


if __name__ == "__main__":
    unittest.main()
