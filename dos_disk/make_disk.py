"""Makes the DOS disk, its zip and the FreeDOS package from the DOS programs, the pictures, the
texts and the browser page, each under its name in capitals, which must be a DOS 8.3 name (a text
without an extension gets .TXT, the page .HTM). The texts are kept with Unix line ends and get
DOS's CR LF here; the page is copied as it is.

- the disk: a 360 KB FAT12 floppy image with the programs, the pictures, the texts, the page,
  and the guide (the first text) once more in pages of a screen each, PAGE1.TXT, PAGE2.TXT, ...,
  for DOS shells that have no MORE to stop at each screen (DOSBox's);
- the zip: the same files;
- the FreeDOS package: APPINFO/NAME.LSM, BIN/ with the programs, DOC/NAME/ with the texts, the
  guide's pages, the pictures and the page, SOURCE/NAME/ with the source archive, zipped with
  zip -9 -r -k.

Run by dos_disk/CMakeLists.txt. Each result is made beside the old one and renamed over it at the
end, so that a failed run leaves nothing half-made under the real names."""

import argparse
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

# A page's text lines: with the blank line and the line that says which page comes next, the TYPE
# command above it and the prompt below, a page fits the 25 lines of the text screen.
PAGE_LINES = 20


def dos_name(path, text=False, page=False):
    name = path.name.upper()
    if text and "." not in name:
        name += ".TXT"
    if page:
        name = f"{path.stem.upper()}.HTM"
    found = re.fullmatch(r"([A-Z0-9_-]{1,8})(\.[A-Z0-9_-]{1,3})?", name)
    if not found:
        sys.exit(f"{path}: {name} is no DOS 8.3 file name; rename it")
    return name


def dos_text(path):
    text = path.read_text(encoding="ascii").replace("\r\n", "\n")
    return text.replace("\n", "\r\n").encode("ascii")


def blocks(text):
    """The guide as blocks of lines that no blank line parts, each with the number of blank lines
    before it. A block of one or two lines (a heading, a command line) or one that ends with a
    colon goes with the block after it, so that no page ends with what leads into the next."""
    found = []
    gap = 0
    current = []
    for line in text.split("\n"):
        if line.strip():
            current.append(line)
            continue
        if current:
            found.append([gap, current])
            current = []
            gap = 0
        gap += 1
    if current:
        found.append([gap, current])
    joined = []
    leads_on = False
    for gap, lines in found:
        if leads_on:
            joined[-1][1] += [""] * gap + lines
        else:
            joined.append([gap, lines])
        leads_on = len(lines) <= 2 or lines[-1].endswith(":")
    return joined


def indent(line):
    return len(line) - len(line.lstrip())


def pieces(lines):
    """A block longer than a page, in pieces that fit one, cut after a blank line or before a
    line that is less far in than the one above it (the next item of a list), else where the page
    is full; no piece begins with a blank line."""
    cuts = [number for number in range(1, len(lines))
            if not lines[number - 1].strip() or indent(lines[number]) < indent(lines[number - 1])]
    found = []
    start = 0
    for previous, cut in zip([0] + cuts, cuts + [len(lines)]):
        if cut - start > PAGE_LINES and previous > start:
            found.append(lines[start:previous])
            start = previous
        while cut - start > PAGE_LINES:
            found.append(lines[start:start + PAGE_LINES])
            start += PAGE_LINES
    found.append(lines[start:])
    return [[line for number, line in enumerate(piece) if line.strip() or any(
        kept.strip() for kept in piece[:number])] for piece in found]


def pages(text):
    """The guide cut into pages at blank lines, each at most PAGE_LINES lines, each ending with the
    name of the next. A block longer than a page starts one."""
    cut = [[]]
    for gap, lines in blocks(text):
        long = len(lines) > PAGE_LINES
        if long and cut[-1]:
            cut.append([])
        for number, piece in enumerate(pieces(lines) if long else [lines]):
            before = gap if number == 0 else 0
            if cut[-1] and len(cut[-1]) + before + len(piece) > PAGE_LINES:
                cut.append([])
            cut[-1] += ([""] * before if cut[-1] else []) + piece
    found = {}
    for number, lines in enumerate(cut, 1):
        if number < len(cut):
            end = f"-- Page {number} of {len(cut)}. Next: TYPE PAGE{number + 1}.TXT"
        else:
            end = f"-- Page {number} of {len(cut)}, the last."
        found[f"PAGE{number}.TXT"] = "\r\n".join(lines + ["", end]).encode("ascii") + b"\r\n"
    return found


def run(*command, cwd=None):
    done = subprocess.run(command, cwd=cwd, capture_output=True, text=True,
                          env=dict(os.environ, MTOOLS_SKIP_CHECK="1", LC_ALL="C"))
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)}: {done.stdout}{done.stderr}")


def write_tree(root, files):
    """files: {path below root: bytes}; whatever root held before goes."""
    shutil.rmtree(root, ignore_errors=True)
    for name, data in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)


def main():
    parser = argparse.ArgumentParser()
    for option in ("programs", "pictures", "texts"):
        parser.add_argument(f"--{option}", nargs="+", type=Path, required=True)
    for option in ("lsm", "sources", "work", "image", "zip", "package"):
        parser.add_argument(f"--{option}", type=Path, required=True)
    # The browser page, where it was built.
    parser.add_argument("--page", type=Path)
    for option in ("mformat", "mcopy", "zip-program"):
        parser.add_argument(f"--{option}", required=True)
    args = parser.parse_args()

    binaries = {dos_name(path): path.read_bytes() for path in args.programs + args.pictures}
    texts = {dos_name(path, text=True): dos_text(path) for path in args.texts}
    documents = {dos_name(args.page, page=True): args.page.read_bytes()} if args.page else {}
    guide_pages = pages(args.texts[0].read_text(encoding="ascii").replace("\r\n", "\n"))
    disk = {**binaries, **texts, **documents, **guide_pages}
    if len(disk) != len(binaries) + len(texts) + len(documents) + len(guide_pages) or \
            len(binaries) != len(args.programs) + len(args.pictures):
        sys.exit("two files of the DOS disk get the same DOS name")

    files = args.work / "files"
    write_tree(files, disk)
    names = sorted(disk)
    for result in (args.image, args.zip, args.package):
        Path(f"{result}.new").unlink(missing_ok=True)
    run(args.mformat, "-C", "-f", "360", "-v", "RLEDISK", "-i", f"{args.image}.new", "::")
    # -m keeps each file's time, so that the disk and the zip show the same times.
    run(args.mcopy, "-m", "-i", f"{args.image}.new", *[str(files / name) for name in names], "::")
    run(args.zip_program, "-q", "-X", f"{args.zip}.new", *names, cwd=files)

    package = dos_name(args.lsm).split(".")[0]
    tree = {f"APPINFO/{package}.LSM": dos_text(args.lsm),
            f"SOURCE/{package}/{dos_name(args.sources)}": args.sources.read_bytes()}
    tree.update((f"BIN/{dos_name(path)}", path.read_bytes()) for path in args.programs)
    tree.update((f"DOC/{package}/{name}", data)
                for name, data in {**texts, **documents, **guide_pages,
                                   **{dos_name(path): path.read_bytes() for path in args.pictures}}.items())
    package_tree = args.work / "package"
    write_tree(package_tree, tree)
    # -k: names as DOS keeps them, and only the attributes that DOS has.
    run(args.zip_program, "-9", "-r", "-k", "-q", "-X", f"{args.package}.new",
        "APPINFO", "BIN", "DOC", "SOURCE", cwd=package_tree)

    for result in (args.image, args.zip, args.package):
        os.replace(f"{result}.new", result)


if __name__ == "__main__":
    main()
