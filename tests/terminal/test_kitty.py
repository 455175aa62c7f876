"""rleshow in kitty under Xvfb, as a person sees it (terminal_window.py): kitty answers the kitty
graphics query, and gets its pictures; through tmux too, where tmux passes them on
(allow-passthrough), else symbols. Every way the test card must show in its own two colours, and
Return must give back the shell with the picture gone: through tmux kitty keeps its pictures on
its own screen, which tmux draws on.

Skipped, with the reason, where kitty, Xvfb, xdotool or import is missing or kitty does not start
(it needs OpenGL, which Xvfb has in software); never failed for that."""

import unittest

from terminal_window import Window, check_test_card_and_shell, missing_programs


class RleshowInKitty(unittest.TestCase):
    def setUp(self):
        missing = missing_programs("kitty")
        if missing:
            self.skipTest(f"not found: {', '.join(missing)}")

    def test_the_test_card_in_its_two_colours_and_then_the_shell_again(self):
        # (what, tmux's allow-passthrough or no tmux, in pixels)
        cases = [
            ("kitty's pictures", None, True),
            ("kitty's pictures through tmux", True, True),
            ("symbols in tmux that passes nothing on", False, False),
        ]
        for name, passthrough, in_pixels in cases:
            with self.subTest(name), Window("kitty", [], {}, passthrough) as window:
                check_test_card_and_shell(self, window, in_pixels)


if __name__ == "__main__":
    unittest.main()
