"""cmake --install of this build into a temporary prefix: the programs, their manual pages, the
format's, the DOS disk and the examples, nothing else; each program runs from there, out of
sight of the build tree; and each manual page is clean to mandoc's lint and dated as the
changelog's release."""

import email.utils
import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from installed_files import EXAMPLES, MANUAL_PAGES, SHARE, all_files, install

EMPTY_PICTURE = b"\x1bGH\n\x1bGN"


class Install(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.prefix = Path(cls.folder.name) / "prefix"
        install(cls.prefix)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def run_installed(self, program, args, **options):
        # From a folder of its own, with nothing of this environment's screen or shell.
        environment = {name: value for name, value in os.environ.items()
                       if name not in ("CGA_SCREEN", "COMSPEC")}
        environment.update(options.pop("env", {}))
        with tempfile.TemporaryDirectory() as folder:
            done = subprocess.run([str(self.prefix / "bin" / program), *args], cwd=folder,
                                  env=environment, stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=60, **options)
            return done, {path.name: path.read_bytes() for path in Path(folder).iterdir()}

    def test_the_prefix_holds_the_listed_files_only(self):
        installed = {str(path.relative_to(self.prefix)) for path in self.prefix.rglob("*")
                     if not path.is_dir()}
        self.assertEqual(installed, all_files())
        for example in EXAMPLES.glob("*.rle"):
            self.assertEqual((self.prefix / SHARE / "examples" / example.name).read_bytes(),
                             example.read_bytes(), example.name)

    def test_each_program_runs_from_the_prefix(self):
        testcard = str(self.prefix / SHARE / "examples" / "testcard.rle")
        # program, arguments, environment, the start of standard output, the files it leaves in
        # its folder
        cases = [
            ("rleconv", ["--help"], {}, b"usage: rleconv ", {}),
            ("rleconv", [testcard, "copy.rle"], {}, b"",
             {"copy.rle": Path(testcard).read_bytes()}),
            # No terminal: nothing is drawn, the prompt is all it writes, and the end of input
            # ends the wait.
            ("rleshow", [testcard], {}, b"Press return: ", {}),
            # A nested shell that ends at once: no capture, the empty picture.
            ("rlegrab", ["picture.rle"], {"COMSPEC": "/bin/true"},
             b"No capture was taken; an empty picture was written to picture.rle.\n",
             {"picture.rle": EMPTY_PICTURE}),
        ]
        for program, args, env, output, files in cases:
            with self.subTest(program=program, args=args):
                done, left = self.run_installed(program, args, env=env)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertTrue(done.stdout.startswith(output), done.stdout)
                self.assertEqual(left, files)

    def test_every_manual_page_passes_mandoc_lint(self):
        if not shutil.which("mandoc"):
            self.skipTest("mandoc is not installed (Debian mandoc; scripts/setup installs it)")
        for page in MANUAL_PAGES:
            with self.subTest(page=page):
                done = subprocess.run(["mandoc", "-T", "lint", str(self.prefix / page)],
                                      capture_output=True, text=True, timeout=60)
                self.assertEqual((done.returncode, done.stdout + done.stderr), (0, ""))

    def test_every_manual_page_has_the_changelogs_date(self):
        changelog = gzip.decompress((self.prefix / "share/doc/picture-stream/changelog.gz").read_bytes())
        released = re.search(r"^ -- .+?  (.+)$", changelog.decode(), re.MULTILINE)[1]
        date = email.utils.parsedate_to_datetime(released).strftime("%Y-%m-%d")
        for page in MANUAL_PAGES:
            with self.subTest(page=page):
                title = gzip.decompress((self.prefix / page).read_bytes()).decode().split("\n")[0]
                self.assertEqual(title.split()[3], date, title)


if __name__ == "__main__":
    unittest.main()
