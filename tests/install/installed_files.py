"""What an install of this build holds, and the program that makes one."""

import os
import subprocess
from pathlib import Path

BUILD = Path(os.environ["BUILD_DIRECTORY"])
EXAMPLES = Path(os.environ["EXAMPLES"])
TREE = Path(__file__).parent.parent.parent
SHARE = "share/picture_stream"

# Paths below the prefix.
PROGRAMS = ["bin/rleshow", "bin/rlegrab", "bin/rleconv"]
# Compressed, as Debian wants them; man and mandoc read them so.
MANUAL_PAGES = ["share/man/man1/rleshow.1.gz", "share/man/man1/rlegrab.1.gz",
                "share/man/man1/rleconv.1.gz", "share/man/man5/picture_stream.5.gz"]
DOS_DISK = [f"{SHARE}/rle-dos-disk.img", f"{SHARE}/rle-dos-disk.zip", f"{SHARE}/rlegrab.zip"]
# The browser page, where it was built.
WEB_PAGE = [f"{SHARE}/rlepage.html"] if os.environ.get("WEB_PAGE") else []
# Under the Debian package's name, which has no underscore.
DOCUMENTS = ["share/doc/picture-stream/copyright", "share/doc/picture-stream/changelog.gz"]


def example_files():
    return sorted(f"{SHARE}/examples/{path.name}" for path in EXAMPLES.glob("*.rle"))


def all_files():
    return set(PROGRAMS + MANUAL_PAGES + DOS_DISK + WEB_PAGE + DOCUMENTS + example_files())


def install(prefix):
    subprocess.run([os.environ["CMAKE_COMMAND"], "--install", str(BUILD), "--prefix", str(prefix)],
                   check=True, capture_output=True, timeout=300)
