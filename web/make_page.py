"""Makes the page: one HTML file that holds its style, its script and the WebAssembly module (in
base64, inside the script), so that a browser opens it from a file with nothing else.

The page's Content-Security-Policy allows exactly that style and that script, by their SHA-256,
and the module's compilation; it allows no connection, no other script, style, font or frame,
and images only from the page's own blob: URLs (an image file that the user opens is read so).

Run by web/CMakeLists.txt. The page is written beside the old one and renamed over it."""

import argparse
import base64
import hashlib
import os
from pathlib import Path

POLICY = ("default-src 'none'; script-src '{script}' 'wasm-unsafe-eval'; style-src '{style}'; "
          "img-src blob:; base-uri 'none'; form-action 'none'")


def digest(text):
    return "sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode("ascii")


def fill(text, marker, value):
    if text.count(marker) != 1:
        raise SystemExit(f"make_page.py: {marker} is not in the text once")
    return text.replace(marker, value)


def main():
    parser = argparse.ArgumentParser()
    for option in ("template", "style", "script", "module", "page"):
        parser.add_argument(f"--{option}", type=Path, required=True)
    args = parser.parse_args()

    module = base64.b64encode(args.module.read_bytes()).decode("ascii")
    script = fill(args.script.read_text(encoding="utf-8"), "@MODULE@", module)
    style = args.style.read_text(encoding="utf-8")
    page = args.template.read_text(encoding="utf-8")
    page = fill(page, "@POLICY@", POLICY.format(script=digest(script), style=digest(style)))
    page = fill(page, "@STYLE@", style)
    page = fill(page, "@SCRIPT@", script)

    new = Path(f"{args.page}.new")
    new.write_text(page, encoding="utf-8")
    os.replace(new, args.page)


if __name__ == "__main__":
    main()
