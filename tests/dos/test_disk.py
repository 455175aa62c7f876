"""The DOS disk that the build makes: a 360 KB FAT12 floppy image that DOSBox mounts as A:, from
which RLESHOW.COM shows the test card as the host rleshow draws it; a zip of the same files; and
README.TXT, the guide, in the form DOS shows: ASCII, CR LF, at most 80 columns."""

import os
import struct
import time
import unittest
import zipfile
from pathlib import Path

import dosbox
from test_rlegrab import files_on_floppy
from test_rleshow import differences, host_frame, prompt_shown

TREE = Path(__file__).parent.parent.parent
DISK = Path(os.environ["DOS_DISK"])
ZIP = Path(os.environ["DOS_DISK_ZIP"])


def expected_files():
    """Name on the disk -> bytes: the DOS build's programs, the examples in capitals, the guide
    with CR LF."""
    files = {name: dosbox.find_program(name).read_bytes() for name in ("RLEGRAB.COM", "RLESHOW.COM")}
    files.update((path.name.upper(), path.read_bytes()) for path in (TREE / "examples").glob("*.rle"))
    files["README.TXT"] = (TREE / "dos_disk" / "README.TXT").read_bytes().replace(b"\n", b"\r\n")
    return files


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
        expected = expected_files()
        self.assertEqual(disk_files(), expected)
        with zipfile.ZipFile(ZIP) as archive:
            self.assertEqual({name: archive.read(name) for name in archive.namelist()}, expected)

    def test_the_guide_is_ascii_with_cr_lf_and_at_most_80_columns(self):
        guide = disk_files()["README.TXT"]
        self.assertTrue(guide.endswith(b"\r\n"))
        lines = guide.split(b"\r\n")[:-1]
        for number, line in enumerate(lines, 1):
            with self.subTest(line=number):
                self.assertTrue(all(0x20 <= byte <= 0x7E for byte in line), line)
                self.assertLessEqual(len(line), 80, line)

    def test_rleshow_runs_from_the_disk_as_drive_a_and_shows_the_test_card(self):
        testcard = (TREE / "examples" / "testcard.rle").read_bytes()
        step = dosbox.Step("A:\\RLESHOW.COM", ["A:\\TESTCARD.RLE"], stdin=None, stdout=False)
        with dosbox.Session([step], disks={"a": DISK.read_bytes()}, display=True,
                            timeout=120) as session:
            deadline = time.monotonic() + 30
            while not prompt_shown(picture := session.screenshot()):
                if time.monotonic() > deadline:
                    self.fail("no prompt on the screen")
                time.sleep(0.1)
            session.press("Return")
        self.assertEqual(session.result.status, 0)
        # The prompt's cells are the screenshot's own; every other pixel is the host's frame.
        wrong = differences(picture, host_frame(testcard), picture)
        self.assertEqual(wrong[:10], [], f"{len(wrong)} pixels differ")


if __name__ == "__main__":
    unittest.main()
