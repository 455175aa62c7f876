"""The page makes a picture stream of an image as rleconv does: given through the file input, with
each way to two colours and each choice that comes before them, the stream text is rleconv's for
the same pixels and options; and bad input, a 100 MB file among it, gets one line."""

import os
import subprocess
import tempfile
import unittest
from pathlib import Path

import browser
import images

RLECONV = os.environ["RLECONV"]
EXAMPLES = Path(os.environ["EXAMPLES"])

# The page's choices and rleconv's options for them.
WAYS = [
    ("threshold", 50, []),
    ("threshold", 30, ["--threshold", "30"]),
    ("floyd-steinberg", 50, ["--dither"]),
    ("atkinson", 50, ["--dither=atkinson"]),
    ("ordered", 50, ["--dither=ordered"]),
]


def rleconv_stream(image, options, folder):
    result = subprocess.run([RLECONV, *options, image, folder / "out.rle"], capture_output=True, timeout=60)
    assert result.returncode == 0, result.stderr
    return (folder / "out.rle").read_bytes()


@unittest.skipIf(browser.missing(), browser.missing())
class Making(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.browser = browser.Page()
        cls.page = cls.browser.__enter__()
        cls.folder = tempfile.TemporaryDirectory(prefix="web-making-")
        cls.files = Path(cls.folder.name)

    @classmethod
    def tearDownClass(cls):
        cls.browser.__exit__(None, None, None)
        cls.folder.cleanup()

    def setUp(self):
        self.page.reload()

    def image(self, name, data):
        path = self.files / name
        path.write_bytes(data)
        return path

    def test_each_way_to_two_colours_gives_rleconvs_stream(self):
        photograph = images.photograph(480, 360)
        kinds = [
            # square pixels, reduced smoothly, or a strip of them centred
            ("photo.png", images.png(photograph), []),
            ("strip.png", images.png(photograph[::3][:90]), []),
            # a PNG that says its pixels are twice as wide as high, enlarged by a fraction
            ("wide-pixels.png", images.png([row[::4] for row in photograph[:180]], phys=(1, 2)), []),
            # taken as the screen's pixels
            ("as-screen.png", images.png(photograph), ["--square"]),
        ]
        for name, data, options in kinds:
            path = self.image(name, data)
            self.page.open_file(path)
            for way, threshold, way_options in WAYS:
                for invert in (False, True):
                    with self.subTest(name, way=way, threshold=threshold, invert=invert):
                        self.page.choose(way, threshold, invert=invert, screen_pixels="--square" in options)
                        wanted = rleconv_stream(path, options + way_options + (["--invert"] if invert else []),
                                                self.files)
                        self.assertEqual(self.page.made_stream(), wanted)

    def test_every_image_the_browser_decodes_is_made_of_its_own_pixels(self):
        # The same pixels as BMP, which rleconv does not read, and as PNG, which it does; an
        # example's picture made into an image and back; a small image enlarged whole.
        photograph = images.photograph(200, 150)
        picture = self.files / "testcard.png"
        subprocess.run([RLECONV, "--square", EXAMPLES / "testcard.rle", picture], check=True, timeout=60)
        small = [row[:70:2] for row in photograph[:46]]
        cases = [
            ("photo.bmp", images.bmp(photograph), self.image("photo-as.png", images.png(photograph))),
            ("testcard.png", picture.read_bytes(), picture),
            ("small.png", images.png(small), self.image("small-as.png", images.png(small))),
        ]
        for name, data, same in cases:
            with self.subTest(name):
                self.page.open_file(self.image(name, data))
                self.page.choose("floyd-steinberg")
                self.assertEqual(self.page.made_stream(), rleconv_stream(same, ["--dither"], self.files))
        with self.subTest("the example comes back as it was"):
            self.page.open_file(picture)
            self.page.choose("threshold")
            self.assertEqual(self.page.made_stream(), (EXAMPLES / "testcard.rle").read_bytes())

    def test_bad_input_gets_one_line_and_the_page_goes_on(self):
        # A large file of no stream, and an image that rleconv refuses too: rleconv's words. No
        # byte ESC in the noise: with one, and "GH" after it somewhere, it reads as pictures, as
        # the format has it.
        for name, data in [("noise.bin", os.urandom(100 << 20).replace(b"\x1b", b"\x1c")),
                           ("wide.png", images.png([[(255, 255, 255)] * 40000]))]:
            with self.subTest(name):
                path = self.image(name, data)
                said = subprocess.run([RLECONV, name, "out.rle"], capture_output=True, cwd=self.files,
                                      timeout=60).stderr.decode().strip()
                self.page.open_file(path)
                self.assertEqual(self.page.status(),
                                 said.removeprefix("rleconv: ").replace("that rleconv reads", "that this page reads"))
                path.unlink()
        # 100 MB of text pasted, or dragged in: more than a text field takes, so the page reads
        # it as it reads a file.
        for kind, event, where in [("paste", "ClipboardEvent('paste', { clipboardData: data, bubbles: true })",
                                    "document.getElementById('message')"),
                                   ("drop", "DragEvent('drop', { dataTransfer: data, bubbles: true })",
                                    "document.body")]:
            with self.subTest(f"a 100 MB {kind}"):
                self.page.after_job(lambda: self.page.script(
                    "const data = new DataTransfer();"
                    "data.setData('text/plain', 'No picture in these words. '.repeat(4 << 20));"
                    f"{where}.dispatchEvent(new {event});"))
                name = "pasted" if kind == "paste" else "dropped"
                self.assertEqual(self.page.status(),
                                 f"The {name} text: not a picture stream or an image that this page reads")
        with self.subTest("an image cut short"):
            self.page.open_file(self.image("cut.png", images.png(images.photograph(64, 48))[:300]))
            self.assertEqual(self.page.status(), "cut.png: an image that the browser cannot decode "
                                                 "(The source image could not be decoded.)")
        # The page goes on as before.
        self.page.paste((EXAMPLES / "triangle.rle").read_bytes().decode("latin-1"))
        self.assertEqual(len(self.page.pictures()), 1)


if __name__ == "__main__":
    unittest.main()
