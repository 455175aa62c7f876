"""cpack -G DEB: a Debian package of the install. It lists the installed files under /usr, it
depends on the packages of the libraries that its programs link, lintian finds nothing wrong with
it, and, where we are root (as in CI), it installs with dpkg -i and goes again with dpkg -r,
leaving nothing behind."""

import fcntl
import gzip
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from installed_files import BUILD, PROGRAMS, SHARE, TREE, all_files

PACKAGE = "picture-stream"
DOCUMENTS = "usr/share/doc/picture-stream"
# Held while the package is on the system, so that two runs of this test never meet there.
LOCK = Path(tempfile.gettempdir()) / "picture-stream-package-test.lock"
C_LOCALE = dict(os.environ, LC_ALL="C")


def run(*args, check=True):
    return subprocess.run(list(args), check=check, stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=300, env=C_LOCALE)


def dpkg(*args):
    """dpkg, tried again while another dpkg or apt holds its lock (others share this machine)."""
    deadline = time.monotonic() + 300
    while True:
        done = run("dpkg", *args, check=False)
        if done.returncode == 0 or "lock" not in done.stderr or time.monotonic() > deadline:
            return done
        time.sleep(2)


def package_state():
    """dpkg's state of the package: "installed", "config-files" and so on, or "" when dpkg does
    not know it."""
    return run("dpkg-query", "-W", "-f=${db:Status-Status}", PACKAGE, check=False).stdout


def own_warnings(done):
    return [line for line in done.stderr.splitlines()
            if "warning" in line and (PACKAGE in line or "picture_stream" in line)]


def library_packages(program):
    """The packages of the shared libraries that program names (ELF NEEDED), as dpkg -S finds
    them on this machine."""
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", run("readelf", "-d", program).stdout)
    listed = run("ldd", program).stdout
    found = dict(re.findall(r"^\s*(\S+) => (/\S+)", listed, re.MULTILINE))
    # The dynamic loader, NEEDED by a program that links the C++ run time statically, is listed
    # by its path alone.
    found.update((os.path.basename(path), path) for path in re.findall(r"^\s*(/\S+) \(", listed, re.MULTILINE))
    packages = set()
    for library in needed:
        # dpkg knows a file by the path its package ships it at, with or without /usr in front.
        real = os.path.realpath(found[library])
        for path in (found[library], real, real.removeprefix("/usr")):
            owner = run("dpkg", "-S", path, check=False)
            if owner.returncode == 0:
                packages.add(owner.stdout.split(":")[0])
                break
        else:
            raise AssertionError(f"no package holds {library} ({found[library]})")
    return packages


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        output = Path(cls.folder.name)
        run(os.environ["CPACK_COMMAND"], "-G", "DEB", "--config", str(BUILD / "CPackConfig.cmake"),
            "-B", str(output))
        (cls.package,) = output.glob("*.deb")
        cls.files = {"/usr/" + path for path in all_files()}

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_the_package_lists_the_installed_files_under_usr(self):
        entries = [line.split()[-1] for line in run("dpkg-deb", "-c", str(self.package)).stdout.splitlines()]
        self.assertEqual({entry.removeprefix(".") for entry in entries if not entry.endswith("/")},
                         self.files)

    def test_it_depends_on_the_packages_of_the_libraries_its_programs_link(self):
        depends = run("dpkg-deb", "-f", str(self.package), "Depends").stdout
        declared = {re.match(r"\s*([^\s(]+)", choice).group(1)
                    for choice in re.split(r"[,|]", depends) if choice.strip()}
        root = Path(self.folder.name) / "root"
        run("dpkg-deb", "-x", str(self.package), str(root))
        needed = set()
        for program in PROGRAMS:
            needed |= library_packages(str(root / "usr" / program))
        self.assertLessEqual(needed, declared)
        for library in ("libpng", "libchafa"):
            self.assertTrue(any(name.startswith(library) for name in needed), needed)

    def test_lintian_finds_no_fault_and_the_documents_say_what_they_must(self):
        if not shutil.which("lintian"):
            self.skipTest("lintian is not installed (Debian lintian; scripts/setup installs it)")
        root = Path(self.folder.name) / "documents"
        run("dpkg-deb", "-x", str(self.package), str(root))
        lintian = run("lintian", str(self.package), check=False).stdout.splitlines()
        description = run("dpkg-deb", "-f", str(self.package), "Description").stdout
        copyright_file = (root / DOCUMENTS / "copyright").read_text()
        licence = (TREE / "LICENSE").read_text()
        changelog = gzip.decompress((root / DOCUMENTS / "changelog.gz").read_bytes()).decode()
        version = run("dpkg-deb", "-f", str(self.package), "Version").stdout.strip()
        # what, what was found, what it must be
        cases = [
            ("lintian's errors and warnings", [line for line in lintian if line[:2] in ("E:", "W:")], []),
            ("the formats in the description", [name for name in ("PNG", "PBM", "PGM", "PPM")
                                                if not re.search(rf"\b{name}\b", description)], []),
            ("the copyright file's form", copyright_file.splitlines()[0],
             "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"),
            ("the licence's terms in the copyright file",
             " ".join(re.sub(r"^ \.?$", "", copyright_file.split("License: Expat\n ")[-1],
                             flags=re.MULTILINE).split()),
             " ".join(licence[licence.index("Permission"):].split())),
            ("the copyright's holder", re.search(r"^Copyright: (.+)$", copyright_file, re.MULTILINE)[1],
             re.search(r"^Copyright \(c\) (.+)$", licence, re.MULTILINE)[1]),
            ("the changelog", changelog, (TREE / "cmake" / "debian" / "changelog").read_text()),
            ("the changelog's version", re.match(r"\S+ \(([^)]+)\)", changelog)[1], version),
        ]
        for what, found, expected in cases:
            with self.subTest(what):
                self.assertEqual(found, expected)

    def test_it_installs_and_removes_cleanly(self):
        if os.geteuid() != 0:
            self.skipTest("dpkg -i and dpkg -r need root (CI runs as root): not tried")
        with open(LOCK, "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if package_state() not in ("", "not-installed"):
                self.skipTest(f"{PACKAGE} is on this machine already ({package_state()}): left alone")
            clashes = sorted(path for path in self.files if os.path.lexists(path))
            if clashes:
                self.skipTest(f"{clashes[0]} exists already, and dpkg would replace it: not tried")

            installed = dpkg("-i", str(self.package))
            try:
                self.assertEqual(installed.returncode, 0, installed.stderr)
                self.assertEqual(own_warnings(installed), [])
                self.assertEqual(package_state(), "installed")
                self.assertEqual(sorted(path for path in self.files if not os.path.isfile(path)), [])
                self.assertTrue(run("/usr/bin/rleconv", "--help").stdout.startswith("usage: rleconv "))
                shown = run("/usr/bin/rleshow", f"/usr/{SHARE}/examples/testcard.rle")
                self.assertEqual(shown.stdout, "Press return: ")
            finally:
                removed = dpkg("-r", PACKAGE)
            self.assertEqual(removed.returncode, 0, removed.stderr)
            self.assertEqual(own_warnings(removed), [])
            self.assertIn(package_state(), ("", "not-installed"))
            self.assertEqual(sorted(path for path in self.files if os.path.lexists(path)), [])
            self.assertFalse(os.path.lexists(f"/usr/{SHARE}"))


if __name__ == "__main__":
    unittest.main()
