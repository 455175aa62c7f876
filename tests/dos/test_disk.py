"""The DOS disk that the build makes: a 360 KB FAT12 floppy image that DOSBox mounts as A:, from
which RLESHOW.COM shows the test card as the host rleshow draws it; a zip of the same files; and
README.TXT, the guide, in the form DOS shows: ASCII, CR LF, at most 80 columns, and again in
pages PAGE1.TXT, PAGE2.TXT, ... that each fit the 25 lines of the screen with the TYPE command
and the prompt."""

import os
import re
import struct
import unittest
import zipfile
from pathlib import Path

import dosbox
from test_rlegrab import files_on_floppy
from test_rleshow import shows_the_test_card

TREE = Path(__file__).parent.parent.parent
DISK = Path(os.environ["DOS_DISK"])
ZIP = Path(os.environ["DOS_DISK_ZIP"])
# The browser page, empty when it was not built.
WEB_PAGE = os.environ.get("WEB_PAGE", "")


def expected_files():
    """Name on the disk -> bytes, but for the guide's pages: the DOS build's programs, the
    examples in capitals, the guide and the licence with CR LF, the browser page as it is."""
    files = {name: dosbox.find_program(name).read_bytes() for name in ("RLEGRAB.COM", "RLESHOW.COM")}
    files.update((path.name.upper(), path.read_bytes()) for path in (TREE / "examples").glob("*.rle"))
    files["README.TXT"] = (TREE / "dos_disk" / "README.TXT").read_bytes().replace(b"\n", b"\r\n")
    files["LICENSE.TXT"] = (TREE / "LICENSE").read_bytes().replace(b"\n", b"\r\n")
    if WEB_PAGE:
        files["RLEPAGE.HTM"] = Path(WEB_PAGE).read_bytes()
    return files


def pages(files):
    """The guide's pages among files, in their order: [(name, bytes)]."""
    numbered = sorted((int(found[1]), name) for name in files
                      if (found := re.fullmatch(r"PAGE([0-9]+)\.TXT", name)))
    return [(name, files[name]) for _, name in numbered]


def disk_files():
    """Name -> bytes of every file in the root folder of the disk image, read by mtools."""
    return files_on_floppy(DISK.read_bytes())


class Disk(unittest.TestCase):
    def test_the_image_is_a_360_kb_fat12_floppy(self):
        image = DISK.read_bytes()
        self.assertEqual(len(image), 368640)
        (sector_size,) = struct.unpack_from("<H", image, 11)
        sectors, media = struct.unpack_from("<HB", image, 19)
        self.assertEqual((sector_size, sectors, media), (512, 720, 0xFD))
        self.assertEqual(image[54:62], b"FAT12   ")

    def test_the_disk_and_the_zip_hold_the_same_files(self):
        files = disk_files()
        self.assertEqual({name: data for name, data in files.items()
                          if name not in dict(pages(files))}, expected_files())
        with zipfile.ZipFile(ZIP) as archive:
            self.assertEqual({name: archive.read(name) for name in archive.namelist()}, files)

    def test_the_guide_and_its_pages_are_ascii_with_cr_lf_and_at_most_80_columns(self):
        files = disk_files()
        for name, text in [("README.TXT", files["README.TXT"]), *pages(files)]:
            self.assertTrue(text.endswith(b"\r\n"), name)
            lines = text.split(b"\r\n")[:-1]
            for number, line in enumerate(lines, 1):
                with self.subTest(name, line=number):
                    self.assertTrue(all(0x20 <= byte <= 0x7E for byte in line), line)
                    self.assertLessEqual(len(line), 80, line)

    def test_the_pages_hold_the_whole_guide_in_order_each_a_screen(self):
        files = disk_files()
        found = pages(files)
        self.assertGreater(len(found), 1)
        self.assertEqual([name for name, _ in found], [f"PAGE{number}.TXT" for number in
                                                       range(1, len(found) + 1)])
        text = []
        for number, (name, page) in enumerate(found, 1):
            lines = page.decode("ascii").split("\r\n")[:-1]
            # The TYPE command above, DOSBox's blank line and its prompt below: 25 in all.
            self.assertLessEqual(len(lines) + 3, 25, name)
            last = (f"-- Page {number} of {len(found)}. Next: TYPE PAGE{number + 1}.TXT"
                    if number < len(found) else f"-- Page {number} of {len(found)}, the last.")
            self.assertEqual(lines[-2:], ["", last], name)
            text += lines[:-2]
        words = files["README.TXT"].decode("ascii").split()
        self.assertEqual(" ".join(text).split(), words)

    def test_rleshow_runs_from_the_disk_as_drive_a_and_shows_the_test_card(self):
        status, wrong = shows_the_test_card("A:\\RLESHOW.COM", "A:\\TESTCARD.RLE",
                                            disks={"a": DISK.read_bytes()})
        self.assertEqual(status, 0)
        self.assertEqual(wrong[:10], [], f"{len(wrong)} pixels differ")


if __name__ == "__main__":
    unittest.main()
