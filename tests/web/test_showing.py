"""The page shows picture streams as rleconv converts them, and saves them as rleconv writes them:
the bundled examples pasted, a message with two streams and words around them, damaged streams
with rleconv's words; and it loads from its file with no request made and none allowed."""

import os
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import browser

sys.path.insert(0, str(Path(__file__).parent.parent / "dos"))
from dosbox import read_png  # noqa: E402  the tests' PNG reader, beside the DOSBox harness

RLECONV = os.environ["RLECONV"]
EXAMPLES = Path(os.environ["EXAMPLES"])


def rleconv(*arguments, cwd=None):
    return subprocess.run([RLECONV, *map(str, arguments)], capture_output=True, cwd=cwd, timeout=60)


def chunks(png):
    """The chunks of a PNG file: [(type, data)]."""
    found, at = [], 8
    while at < len(png):
        (length,) = struct.unpack(">I", png[at:at + 4])
        found.append((png[at + 4:at + 8], png[at + 8:at + 8 + length]))
        at += 12 + length
    return found


class Folder:
    def __enter__(self):
        self.folder = tempfile.TemporaryDirectory(prefix="web-test-")
        return Path(self.folder.name)

    def __exit__(self, *exception):
        self.folder.cleanup()


def converted(stream_path, *options):
    """rleconv's PNG of a stream, as bytes and as a Picture."""
    with Folder() as folder:
        result = rleconv(*options, stream_path, folder / "out.png")
        assert result.returncode == 0, result.stderr
        png = (folder / "out.png").read_bytes()
    return png, read_png(png)


@unittest.skipIf(browser.missing(), browser.missing())
class Showing(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.browser = browser.Page()
        cls.page = cls.browser.__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.browser.__exit__(None, None, None)

    def setUp(self):
        self.page.reload()

    def test_each_example_pasted_shows_the_pixels_of_rleconvs_png(self):
        for example in sorted(EXAMPLES.glob("*.rle")):
            with self.subTest(example.name):
                self.page.paste(example.read_bytes().decode("latin-1"))
                shown = self.page.pictures()
                self.assertEqual(len(shown), 1, self.page.status())
                self.assertEqual(shown[0].rows, converted(example)[1].rows)
                self.assertEqual(shown[0].words, [])

    def test_a_message_with_two_streams_and_words_around_them_shows_two_pictures(self):
        testcard, triangle = EXAMPLES / "testcard.rle", EXAMPLES / "triangle.rle"
        message = (b"Hello,\n\nhere is the screen I told you of:\n\n" + testcard.read_bytes() +
                   b"\n\nand the other one, with the triangle:\n" + triangle.read_bytes() +
                   b"\nYours, A.\n")
        wanted = [converted(testcard)[1].rows, converted(triangle)[1].rows]
        with self.subTest("pasted"):
            self.page.paste(message.decode("latin-1"))
            self.assertEqual([picture.rows for picture in self.page.pictures()], wanted)
            self.assertEqual(self.page.status(), "2 pictures in the pasted text.")
        # A mail saved on DOS or Windows ends its lines in CR LF, the closing sequences' too.
        with self.subTest("a file with CR LF"), Folder() as folder:
            (folder / "mail.txt").write_bytes(message.replace(b"\n", b"\r\n"))
            self.page.open_file(folder / "mail.txt")
            self.assertEqual([picture.rows for picture in self.page.pictures()], wanted)

    def test_a_picture_saves_as_rleconvs_png_and_its_stream_as_rleconvs(self):
        testcard = EXAMPLES / "testcard.rle"
        self.page.paste(testcard.read_bytes().decode("latin-1"))
        for square, options in [(False, []), (True, ["--square"])]:
            with self.subTest(square=square):
                self.page.set_square(square)
                self.page.click_button("Save as PNG")
                saved = self.page.downloaded("picture.png", remove=True)
                png, picture = converted(testcard, *options)
                self.assertEqual(read_png(saved).rows, picture.rows)
                self.assertEqual([data for kind, data in chunks(saved) if kind == b"pHYs"],
                                 [data for kind, data in chunks(png) if kind == b"pHYs"])
        with Folder() as folder:
            self.assertEqual(rleconv(testcard, folder / "out.rle").returncode, 0)
            wanted = (folder / "out.rle").read_bytes()
        self.page.click_button("Save the stream")
        self.assertEqual(self.page.downloaded("picture.rle"), wanted)
        # Copied, and pasted back by the keyboard into the emptied field: the same picture.
        self.page.click_button("Copy the stream")
        self.page.paste("")
        self.page.press_paste()
        self.assertEqual(self.page.pictures()[0].rows, converted(testcard)[1].rows)

    def test_a_damaged_stream_gets_rleconvs_words(self):
        testcard = (EXAMPLES / "testcard.rle").read_bytes()
        cases = [
            ("cut.rle", testcard[:3000]),
            ("no-opening.rle", b"Hello, no picture here.\n"),
            ("other-start.rle", testcard.replace(b"\x1bGH", b"\x1bXY", 1)),
            ("empty.rle", b""),
        ]
        for name, data in cases:
            with self.subTest(name), Folder() as folder:
                (folder / name).write_bytes(data)
                said = rleconv(name, "out.png", cwd=folder).stderr.decode().strip().splitlines()
                self.page.open_file(folder / name)
                shown = self.page.pictures()
                words = [word for picture in shown for word in picture.words] or [self.page.status()]
                # rleconv names itself where the page names itself.
                wanted = [line.removeprefix("rleconv: ").removeprefix("warning: ")
                          .replace("that rleconv reads", "that this page reads") for line in said]
                self.assertEqual(words, wanted)
                if shown:
                    self.assertEqual(shown[0].rows, read_png((folder / "out.png").read_bytes()).rows)

    def test_pictures_are_drawn_in_whole_blocks_of_screen_pixels_on_any_screen(self):
        # window width and height, screen pixels a CSS pixel, square pixels -> the block wanted
        cases = [
            (700, 1030, 2, False, (5, 6)),    # a high-density screen: exactly the CGA's shape
            (700, 1030, 2, True, (5, 5)),
            (1280, 1000, 1, False, (4, 5)),   # a desktop window: as near as whole pixels come
            (320, 640, 2, False, (2, 2)),     # a phone: the width decides
        ]
        card = (EXAMPLES / "testcard.rle").read_bytes().decode("latin-1")
        try:
            for width, height, ratio, square, block in cases:
                with self.subTest(width=width, ratio=ratio, square=square):
                    self.page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                        "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": width < 600})
                    self.page.reload()
                    self.page.set_square(square)
                    self.page.paste(card)
                    drawn = self.page.script(
                        "const canvas = document.querySelector('#pictures canvas');"
                        "const box = canvas.getBoundingClientRect();"
                        "return [box.width * devicePixelRatio, box.height * devicePixelRatio,"
                        "        getComputedStyle(canvas).imageRendering,"
                        "        document.documentElement.scrollWidth <= document.documentElement.clientWidth];")
                    # Nothing wider than the window, either.
                    self.assertEqual(drawn, [256 * block[0], 192 * block[1], "pixelated", True])
        finally:
            self.page.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_a_message_of_more_streams_than_are_shown_says_so(self):
        with Folder() as folder:
            (folder / "many.txt").write_bytes((EXAMPLES / "fractal.rle").read_bytes() * 150)
            self.page.open_file(folder / "many.txt")
            self.assertEqual(len(self.page.pictures()), 100)
            self.assertEqual(self.page.status(), "The first 100 pictures in many.txt, which holds more.")

    def test_the_page_loads_from_its_file_with_no_request_and_allows_none(self):
        with browser.Page() as page:
            page.paste((EXAMPLES / "testcard.rle").read_bytes().decode("latin-1"))
            self.assertEqual(len(page.pictures()), 1)
            self.assertEqual(page.requests(), [(page.url, None)])
            refused = page.driver.execute_async_script(
                "const done = arguments[arguments.length - 1];"
                "const refused = [];"
                "document.addEventListener('securitypolicyviolation', e => refused.push(e.violatedDirective));"
                "fetch('http://127.0.0.1:9/').then(() => done(['fetched']), () => {"
                "  const image = new Image();"
                "  image.onerror = () => setTimeout(() => done(refused), 0);"
                "  image.src = 'http://127.0.0.1:9/picture.png';"
                "});")
            # The fetch is refused before it begins, the image as it begins.
            self.assertEqual(refused, ["connect-src", "img-src"])
            self.assertEqual(page.requests(), [("http://127.0.0.1:9/picture.png", "csp")])


if __name__ == "__main__":
    unittest.main()
