#!/usr/bin/python3
"""The browser page against rleconv doing the same job on this machine, as medians of runs:

- showing: from a stream pasted into the page to its picture drawn, against
  `rleconv IN.rle OUT.png`;
- making: from an image given to the page (its file input's change) to its stream ready and the
  picture drawn, against `rleconv --dither IN.png OUT.rle`; and the picture and stream made
  again when the dithering changes, which rleconv has no counterpart of.

    benchmarks/web_page.py [--build build] [--runs 20]

The page runs in headless Chromium (tests/web/browser.py), from its file; its times are taken
in the page with performance.now(): "work" until the page has the picture and the stream (the
event handled), "drawn" until the frame after that, which shows the picture. rleconv runs as a
whole process, as a user runs it. The pictures: the bundled test card and the busiest stream
(alternating pixels, 49,351 bytes); the images: a photograph-like 640 x 480 PNG and a 12-megapixel
one (4000 x 3000). Build first (scripts/setup). Run with /usr/bin/python3, whose modules
Debian's python3-selenium is.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "web"))


def seconds(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def rleconv_median(command, runs):
    for _ in range(3):  # warm the caches
        seconds(command)
    return statistics.median(seconds(command) for _ in range(runs)) * 1000


PASTE = """
const [text, done] = [arguments[0], arguments[arguments.length - 1]];
const field = document.getElementById('message');
field.value = '';
field.dispatchEvent(new InputEvent('input'));
const start = performance.now();
field.value = text;
field.dispatchEvent(new InputEvent('input'));
const work = performance.now() - start;
requestAnimationFrame(() => setTimeout(() => done([work, performance.now() - start]), 0));
"""

# Armed before the file is given: the change event's time, on the window before the page's own
# handler, and the time the page counts the job done.
ARM = """
window.timing = new Promise(resolve => {
  let start = 0;
  window.addEventListener('change', () => { start = performance.now(); }, { capture: true, once: true });
  const observer = new MutationObserver(() => {
    observer.disconnect();
    const work = performance.now() - start;
    requestAnimationFrame(() => setTimeout(() => resolve([work, performance.now() - start]), 0));
  });
  observer.observe(document.body, { attributes: true, attributeFilter: ['data-jobs'] });
});
"""

REDITHER = """
const [kind, done] = [arguments[0], arguments[arguments.length - 1]];
const radio = document.querySelector(`input[name=dithering][value='${kind}']`);
const start = performance.now();
radio.checked = true;
radio.dispatchEvent(new Event('change'));
const work = performance.now() - start;
requestAnimationFrame(() => setTimeout(() => done([work, performance.now() - start]), 0));
"""


def medians(samples):
    return [statistics.median(sample[k] for sample in samples) for k in range(2)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--runs", type=int, default=20)
    arguments = parser.parse_args()
    build = Path(arguments.build)
    rleconv = build / "convert" / "rleconv"
    os.environ["WEB_PAGE"] = str(build / "web" / "rlepage.html")
    import browser
    import images
    if not rleconv.exists():
        print(f"{rleconv} is not built: run scripts/setup")
        return 1
    if browser.missing():
        print(f"skipped: {browser.missing()}")
        return 0

    with tempfile.TemporaryDirectory() as work, browser.Page() as page:
        work = Path(work)
        print(f"The page: {Path(os.environ['WEB_PAGE']).stat().st_size} bytes. Medians of {arguments.runs} runs, "
              "in milliseconds.")
        print()
        print("| job | page: work | page: drawn | rleconv | drawn / rleconv |")
        print("|---|---|---|---|---|")

        busiest = work / "busiest.pbm"
        busiest.write_bytes(b"P4\n256 192\n" + b"".join(
            (b"\xaa" if row % 2 == 0 else b"\x55") * 32 for row in range(192)))
        subprocess.run([rleconv, busiest, work / "busiest.rle"], check=True)
        streams = [("testcard", ROOT / "examples" / "testcard.rle"), ("busiest", work / "busiest.rle")]
        for name, stream in streams:
            text = stream.read_bytes().decode("latin-1")
            for _ in range(3):
                page.driver.execute_async_script(PASTE, text)
            page_times = medians([page.driver.execute_async_script(PASTE, text) for _ in range(arguments.runs)])
            theirs = rleconv_median([rleconv, stream, work / "out.png"], arguments.runs)
            print(f"| {name} ({stream.stat().st_size} bytes) pasted, shown | {page_times[0]:.2f} | "
                  f"{page_times[1]:.2f} | {theirs:.2f} | {page_times[1] / theirs:.2f} |")

        small = images.photograph(400, 300)
        photographs = [("640 x 480", images.png(images.photograph(640, 480))),
                       ("4000 x 3000", images.png([row * 10 for row in small] * 10))]
        for name, data in photographs:
            path = work / f"photo-{name.replace(' ', '')}.png"
            path.write_bytes(data)
            page.open_file(path)
            page.choose("floyd-steinberg")
            samples = []
            for run in range(arguments.runs + 2):
                page.script(ARM)
                page.open_file(path)
                timing = page.driver.execute_async_script("window.timing.then(arguments[0])")
                if run >= 2:  # the first ones warm the browser's caches
                    samples.append(timing)
            made = medians(samples)
            theirs = rleconv_median([rleconv, "--dither", path, work / "out.rle"], arguments.runs)
            print(f"| photograph {name} ({len(data)} bytes) given, made | {made[0]:.1f} | {made[1]:.1f} | "
                  f"{theirs:.1f} | {made[1] / theirs:.2f} |")
            redither = medians([page.driver.execute_async_script(REDITHER, kind)
                                for _ in range(arguments.runs) for kind in ("atkinson", "floyd-steinberg")])
            print(f"| the same, the dithering changed | {redither[0]:.2f} | {redither[1]:.2f} | | |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
