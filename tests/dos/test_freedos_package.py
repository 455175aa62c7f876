"""The FreeDOS package that the build makes: a zip of APPINFO/RLEGRAB.LSM, BIN/ with the
programs, DOC/RLEGRAB/ with the guide, its pages, the licence, the pictures and the browser page,
SOURCE/RLEGRAB/SOURCES.ZIP with the source tree; DOS names, as zip -k writes them; an LSM with
every field; and a tree that, unpacked and mounted as C:, runs BIN\\RLESHOW.COM as from the
disk."""

import email.utils
import io
import os
import re
import unittest
import zipfile
from pathlib import Path

import dosbox
from test_disk import WEB_PAGE, disk_files, pages
from test_rleshow import shows_the_test_card

TREE = Path(__file__).parent.parent.parent
PACKAGE = Path(os.environ["FREEDOS_PACKAGE"])


def dos_text(path):
    return path.read_bytes().replace(b"\n", b"\r\n")


def package_files():
    """Path -> bytes of every file in the package (folders left out)."""
    with zipfile.ZipFile(PACKAGE) as archive:
        return {entry.filename: archive.read(entry) for entry in archive.infolist()
                if not entry.is_dir()}


def release():
    """Version, date (YYYY-MM-DD) and maintainer of the changelog's top entry."""
    changelog = (TREE / "cmake" / "debian" / "changelog").read_text()
    version = re.match(r"\S+ \(([^)]+)\)", changelog)[1]
    maintainer, date = re.search(r"^ -- (.+?)  (.+)$", changelog, re.MULTILINE).groups()
    return version, email.utils.parsedate_to_datetime(date).strftime("%Y-%m-%d"), maintainer


class FreeDosPackage(unittest.TestCase):
    def test_the_layout(self):
        files = package_files()
        pictures = {f"DOC/RLEGRAB/{path.name.upper()}": path.read_bytes()
                    for path in (TREE / "examples").glob("*.rle")}
        expected = {
            "BIN/RLEGRAB.COM": dosbox.find_program("RLEGRAB").read_bytes(),
            "BIN/RLESHOW.COM": dosbox.find_program("RLESHOW").read_bytes(),
            "DOC/RLEGRAB/README.TXT": dos_text(TREE / "dos_disk" / "README.TXT"),
            "DOC/RLEGRAB/LICENSE.TXT": dos_text(TREE / "LICENSE"),
            **pictures,
            # The guide's pages, as on the disk.
            **{f"DOC/RLEGRAB/{name}": page for name, page in pages(disk_files())},
        }
        if WEB_PAGE:
            expected["DOC/RLEGRAB/RLEPAGE.HTM"] = Path(WEB_PAGE).read_bytes()
        # what, what was found, what it must be
        cases = [
            ("the package's name: at most 8 of a-z, 0-9 and _, the LSM's",
             bool(re.fullmatch(r"[a-z0-9_]{1,8}\.zip", PACKAGE.name)), True),
            ("the files but the LSM and the source archive",
             {name: data for name, data in files.items()
              if name not in ("APPINFO/RLEGRAB.LSM", "SOURCE/RLEGRAB/SOURCES.ZIP")}, expected),
            ("the LSM and the source archive are there",
             sorted(name for name in files if name.startswith(("APPINFO/", "SOURCE/"))),
             ["APPINFO/RLEGRAB.LSM", "SOURCE/RLEGRAB/SOURCES.ZIP"]),
            ("names that are not DOS 8.3 names in capitals",
             [name for name in files for part in name.split("/")
              if not re.fullmatch(r"[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?", part)], []),
        ]
        with zipfile.ZipFile(PACKAGE) as archive:
            # zip -k marks each entry as made on DOS, with DOS's attributes only.
            cases.append(("entries not marked as made on DOS",
                          [entry.filename for entry in archive.infolist() if entry.create_system != 0],
                          []))
        for what, found, wanted in cases:
            with self.subTest(what):
                self.assertEqual(found, wanted)

    def test_every_field_of_the_lsm(self):
        lsm = package_files()["APPINFO/RLEGRAB.LSM"]
        self.assertTrue(lsm.endswith(b"\r\n"))
        lines = lsm.decode("ascii").split("\r\n")[:-1]
        self.assertEqual((lines[0], lines[-1]), ("Begin3", "End"))
        fields = [re.fullmatch(r"([A-Za-z-]+): +(\S.*)", line).groups() for line in lines[1:-1]]
        version, date, maintainer = release()
        author = re.search(r"^Copyright \(c\) [0-9, -]+ (.+)$", (TREE / "LICENSE").read_text(),
                           re.MULTILINE)[1]
        # field, a test of its value
        cases = [
            ("Title", lambda value: value == "rlegrab"),
            ("Version", lambda value: value == version),
            ("Entered-date", lambda value: value == date),
            ("Description", lambda value: "CGA" in value and len(value) <= 80),
            ("Keywords", lambda value: "cga" in value.split(", ")),
            ("Author", lambda value: value == author),
            ("Maintained-by", lambda value: value == maintainer and re.search(r"<[^@ ]+@[^@ ]+>", value)),
            ("Platforms", lambda value: value.startswith("DOS")),
            ("Copying-policy", lambda value: value == "MIT License"),
        ]
        self.assertEqual([name for name, _ in fields], [name for name, _ in cases])
        for (name, value), (_, holds) in zip(fields, cases):
            with self.subTest(name, value=value):
                self.assertTrue(holds(value))

    def test_the_source_archive_holds_the_source_tree(self):
        with zipfile.ZipFile(io.BytesIO(package_files()["SOURCE/RLEGRAB/SOURCES.ZIP"])) as archive:
            names = set(archive.namelist())
            self.assertLessEqual({"LICENSE", "CMakeLists.txt", "dos_disk/README.TXT",
                                  "display/rleshow.cpp", "tests/dos/test_freedos_package.py"}, names)
            self.assertEqual([name for name in names if name.startswith(("build", ".git/"))], [])
            for name in names:
                with self.subTest(name):
                    self.assertEqual(archive.read(name), (TREE / name).read_bytes())

    def test_dosbox_runs_rleshow_from_the_unpacked_tree(self):
        status, wrong = shows_the_test_card("C:\\BIN\\RLESHOW.COM", "C:\\DOC\\RLEGRAB\\TESTCARD.RLE",
                                            files=package_files())
        self.assertEqual(status, 0)
        self.assertEqual(wrong[:10], [], f"{len(wrong)} pixels differ")


if __name__ == "__main__":
    unittest.main()
