"""The browser page in headless Chromium, for the tests and the benchmark: Debian's chromium and
chromium-driver through python3-selenium (run with /usr/bin/python3, whose modules they are).

    with browser.Page() as page:          # the page opened from its file, ready
        page.paste(text)                  # into the text field, as a paste does
        page.pictures()                   # [Picture], each with .rgb rows and .words
        page.open_file(path)              # through the file input
        page.made_stream()                # the stream text of the picture made of an image

Each wait is for a sign on the page (the count of jobs done), within a limit that only a hang
reaches. The machine's network is closed, and Chromium is kept from trying it: no background
networking, no component updates, no sync. As root Chromium runs without its sandbox, which
needs an unprivileged user; its shared memory goes to /tmp, as a container's /dev/shm is small.
"""

import base64
import os
import shutil
import tempfile
import time
from pathlib import Path

PAGE = Path(os.environ.get("WEB_PAGE", "")) if os.environ.get("WEB_PAGE") else None
CHROMIUM = shutil.which("chromium")
CHROMEDRIVER = shutil.which("chromedriver")
LIMIT = 120  # seconds: what only a hang takes

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    webdriver = None


def missing():
    """What the machine lacks for the page's tests, or None."""
    if PAGE is None or not PAGE.is_file():
        return "the page was not built (it needs clang and lld)"
    if webdriver is None:
        return "python3-selenium is not installed"
    if not CHROMIUM or not CHROMEDRIVER:
        return "chromium and chromium-driver are not installed"
    return None


class Picture:
    def __init__(self, width, height, rgba, words):
        self.width, self.height = width, height
        self.rows = [[tuple(rgba[(y * width + x) * 4:(y * width + x) * 4 + 3]) for x in range(width)]
                     for y in range(height)]
        self.words = words


class Page:
    def __init__(self, width=1280, height=1024, page=None):
        self.size = (width, height)
        self.url = (page or PAGE).resolve().as_uri()
        self.downloads = Path(tempfile.mkdtemp(prefix="web-downloads-"))
        self.driver = None

    def __enter__(self):
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for argument in ("--headless=new", "--disable-background-networking",
                         "--disable-component-update", "--disable-sync", "--no-first-run",
                         "--disable-gpu", "--disable-dev-shm-usage",
                         f"--window-size={self.size[0]},{self.size[1]}"):
            options.add_argument(argument)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.add_experimental_option("prefs", {
            "download.default_directory": str(self.downloads),
            "download.prompt_for_download": False,
        })
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        self.driver.set_script_timeout(LIMIT)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": str(self.downloads)})
        self.reload()
        return self

    def __exit__(self, *exception):
        if self.driver:
            self.driver.quit()
        shutil.rmtree(self.downloads, ignore_errors=True)

    def reload(self):
        """The page afresh, as it opens from its file."""
        self.driver.get(self.url)
        self.wait(lambda d: d.execute_script("return document.documentElement.dataset.ready") == "yes")

    def wait(self, condition, limit=LIMIT):
        return WebDriverWait(self.driver, limit, poll_frequency=0.05).until(condition)

    def script(self, code, *arguments):
        return self.driver.execute_script(code, *arguments)

    def jobs(self):
        return int(self.script("return Number(document.body.dataset.jobs || 0)"))

    def after_job(self, action):
        """Does the action, then waits until the page has finished one more job."""
        before = self.jobs()
        action()
        self.wait(lambda d: self.jobs() > before)

    def status(self):
        return self.script("return document.getElementById('status').textContent")

    def paste(self, text):
        """The text into the text field, as a paste puts it there: the field's value, then its
        input event."""
        self.after_job(lambda: self.script(
            "const field = document.getElementById('message');"
            "field.value = arguments[0];"
            "field.dispatchEvent(new InputEvent('input', {inputType: 'insertFromPaste'}));", text))

    def open_file(self, path):
        field = self.driver.find_element(By.ID, "file")
        # The same file twice in a row is no change to the input: it is emptied first.
        self.script("arguments[0].value = ''", field)
        self.after_job(lambda: field.send_keys(str(Path(path).resolve())))

    def pictures(self, where="pictures"):
        """The pictures shown, each as its canvas holds it, with the words said under it."""
        found = self.script(
            "return [...document.querySelectorAll('#' + arguments[0] + ' figure')].map(figure => {"
            "  const canvas = figure.querySelector('canvas');"
            "  const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);"
            "  let text = '';"
            "  for (let at = 0; at < pixels.data.length; at += 8192)"
            "    text += String.fromCharCode(...pixels.data.subarray(at, at + 8192));"
            "  return [canvas.width, canvas.height, btoa(text),"
            "          [...figure.querySelectorAll('.words')].map(p => p.textContent)];"
            "})", where)
        return [Picture(width, height, base64.b64decode(rgba), words)
                for width, height, rgba, words in found]

    def made_stream(self):
        """The stream text of the picture made of the last image, as bytes."""
        text = self.script("return document.getElementById('made-stream').value")
        return text.encode("latin-1")

    def choose(self, dithering, threshold=50, invert=False, screen_pixels=False):
        """Chooses the way to two colours, the threshold, whether dark is foreground and whether
        the image's pixels are the screen's, as a person sets them, and waits until the picture
        is made anew."""
        self.after_job(lambda: self.script(
            "const [kind, threshold, invert, screenPixels] = arguments;"
            "for (const [id, on] of [['invert', invert], ['screen-pixels', screenPixels]])"
            "  if (document.getElementById(id).checked !== on) document.getElementById(id).click();"
            "document.getElementById('threshold').value = threshold;"
            "const radio = document.querySelector(`input[name=dithering][value='${kind}']`);"
            "radio.checked = true;"
            "radio.dispatchEvent(new Event('change'));", dithering, threshold, invert, screen_pixels))

    def set_square(self, square):
        self.script("const box = document.getElementById('square');"
                    "if (box.checked !== arguments[0]) box.click();", square)

    def click_button(self, text, where="pictures"):
        """Presses the first button of that text in the part of the page, as the keyboard does:
        focused, then Return."""
        from selenium.webdriver.common.keys import Keys
        found = [b for b in self.driver.find_elements(By.CSS_SELECTOR, f"#{where} button") if b.text == text]
        self.script("arguments[0].focus()", found[0])
        found[0].send_keys(Keys.RETURN)

    def press_paste(self):
        """Ctrl+V in the text field: what the clipboard holds, pasted by the browser itself."""
        from selenium.webdriver.common.keys import Keys
        field = self.driver.find_element(By.ID, "message")
        self.after_job(lambda: field.send_keys(Keys.CONTROL, "v"))

    def downloaded(self, name, remove=False):
        """A file that the page saved, once it is whole; removed after reading when asked, so that
        the next one of that name is seen."""
        path = self.downloads / name
        self.wait(lambda d: path.is_file() and not (self.downloads / f"{name}.crdownload").exists())
        data = path.read_bytes()
        if remove:
            path.unlink()
        return data

    def requests(self):
        """Every request that the page began since the last look, as the browser's log has them:
        [(url, why it was blocked: "csp", or None)]."""
        import json
        began, blocked = [], {}
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                began.append((message["params"]["requestId"], message["params"]["request"]["url"]))
            elif message["method"] == "Network.loadingFailed":
                blocked[message["params"]["requestId"]] = message["params"].get("blockedReason")
        return [(url, blocked.get(request)) for request, url in began]

    def screenshot(self, path):
        self.driver.save_screenshot(str(path))
