"""The ground of the browser tests: a web server of the test's own on 127.0.0.1 serving the built
page, Debian's Chromium headless driven by chromium-driver through Debian's python3-selenium, and
the page read back: the canvas's pixels, the host's log (the page keeps one with ?test), the
console.
"""
import base64
import functools
import http.server
import os
import shutil
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))  # tests/, for the shared desktop module

from desktop.screen import Picture, wait_until  # noqa: E402

SKIP = 77  # the machine cannot run a browser at all


class Unavailable(Exception):
    """The machine has no browser to run (no Chromium, no driver, no selenium): a skip."""


def find_chromium():
    """The browser: $CHROMIUM, else chromium on PATH; its driver: $CHROMEDRIVER, else on PATH."""
    browser = os.environ.get("CHROMIUM") or shutil.which("chromium") or \
        shutil.which("chromium-browser")
    driver = os.environ.get("CHROMEDRIVER") or shutil.which("chromedriver")
    if not browser or not driver:
        raise Unavailable("no chromium and chromedriver on PATH (apt-get install chromium "
                          "chromium-driver)")
    return browser, driver


class Server:
    """A static web server on 127.0.0.1 with a free port, serving `folder`; `missing` names paths
    it answers with 404 (a page with a file gone), `extra` paths it serves from given bytes,
    `slow` paths it answers only after SLOW seconds (a file that comes late), `streams` paths it
    answers with a session of about `size` bytes made as it is sent, `(size, sized)`: with a
    Content-Length when sized, else chunked. sent(path) is what of a stream got out before its
    answer ended, whole or because the reader went away; None while it runs. With a `prefix`
    ("games/snake/") the folder is served under that path, as a host serves a site published
    there: every path above names a file under it, and what is asked outside it is answered with
    404 and listed in `outside`."""

    SLOW = 1.5
    BLOCK = b"idle 0 13\n" * 104857  # a stream's lines, a mebibyte at a time

    def __init__(self, folder, missing=(), extra=None, slow=(), streams=None, prefix=""):
        self.missing, self.extra, self.slow = set(missing), dict(extra or {}), set(slow)
        self.streams, self.streamed = dict(streams or {}), {}
        self.prefix, self.outside, self.closed = prefix, [], False
        server = self

        def site_path(raw):
            """The path under the prefix, without the query; None outside it."""
            path = raw.split("?")[0].lstrip("/")
            if not path.startswith(server.prefix):
                return None
            return path[len(server.prefix):]

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                                  **{".wasm": "application/wasm", ".js": "text/javascript",
                                     ".opus": "audio/ogg"})

            def do_GET(self):
                path = site_path(self.path)
                if path is None:
                    server.outside.append(self.path)
                    self.send_error(404)
                    return
                if path in server.slow:
                    time.sleep(server.SLOW)
                if path in server.missing:
                    self.send_error(404)
                    return
                if path in server.extra:
                    body = server.extra[path]
                    self.send_response(200)
                    self.send_header("Content-Type", "text/plain")
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                    return
                if path in server.streams:
                    self.stream(path, *server.streams[path])
                    return
                super().do_GET()

            def stream(self, path, size, sized):
                head = b"snake-session 1\nbest 0\nclock 5\n"
                blocks = max(1, (size - len(head)) // len(server.BLOCK))
                self.protocol_version = "HTTP/1.1"  # for chunks
                self.close_connection = True
                self.send_response(200)
                self.send_header("Content-Type", "text/plain")
                if sized:
                    self.send_header("Content-Length", str(len(head) + blocks * len(server.BLOCK)))
                else:
                    self.send_header("Transfer-Encoding", "chunked")
                self.send_header("Connection", "close")
                self.end_headers()
                sent = 0
                try:
                    for piece in [head] + [server.BLOCK] * blocks + [b""]:
                        if not sized:
                            self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                        elif piece:
                            self.wfile.write(piece)
                        sent += len(piece)
                    self.wfile.flush()
                except OSError:
                    pass  # the reader went away
                finally:
                    server.streamed[path] = sent

            def translate_path(self, path):
                under = site_path(path)
                return super().translate_path("/" + under if under is not None else
                                              "/no file outside the prefix")

            def end_headers(self):
                self.send_header("Cache-Control", "no-store")
                super().end_headers()

            def log_message(self, *args):
                pass

        handler = functools.partial(Handler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def sent(self, path):
        return self.streamed.get(path)

    def url(self, path="index.html", query=""):
        return "http://127.0.0.1:%d/%s%s%s" % (self.port, self.prefix, path,
                                               ("?" + query) if query else "")

    def close(self):
        """Stops serving: from then on the page's host cannot be reached (a case may stop it
        before its end, to play offline)."""
        if self.closed:
            return
        self.closed = True
        self.httpd.shutdown()
        self.httpd.server_close()


def chromium_options(profile, scale=None, width=900, height=800):
    from selenium import webdriver
    browser, _ = find_chromium()
    options = webdriver.ChromeOptions()
    options.binary_location = browser
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--user-data-dir=" + profile,
                 "--window-size=%d,%d" % (width, height), "--mute-audio"):
        options.add_argument(flag)
    if scale:
        options.add_argument("--force-device-scale-factor=%s" % scale)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium does not start as root without it
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return options


class Browser:
    """Headless Chromium with a new empty profile, driven through chromium-driver."""

    def __init__(self, scale=None, width=900, height=800):
        try:
            from selenium import webdriver
            from selenium.webdriver.chrome.service import Service
        except ImportError as error:
            raise Unavailable("no selenium (apt-get install python3-selenium): %s" % error)
        _, driver = find_chromium()
        self.profile = tempfile.mkdtemp(prefix="snake-web-profile-")
        try:
            self.driver = webdriver.Chrome(service=Service(executable_path=driver),
                                           options=chromium_options(self.profile, scale, width,
                                                                    height))
        except Exception:
            shutil.rmtree(self.profile, ignore_errors=True)
            raise
        self.driver.set_script_timeout(30)
        self.console = []

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    def run(self, script, *args):
        return self.driver.execute_script(script, *args)

    def open(self, url):
        self.driver.get(url)

    def read_console(self):
        """The console's messages since the last read, kept in self.console too."""
        entries = self.driver.get_log("browser")
        self.console.extend(entries)
        return entries

    # ---- what the page shows ------------------------------------------------------------------
    def canvas(self):
        """The client area's pixels (the canvas's own), or None before the window exists."""
        shot = self.run("return window.snakeTest && window.snakeTest.canvas();")
        if not shot:
            return None
        return Picture(shot["width"], shot["height"], base64.b64decode(shot["rgb"]))

    def log(self, since=0):
        return self.run("return window.snakeTest ? window.snakeTest.log.slice(arguments[0]) : [];",
                        since)

    def wait_log(self, match, what, timeout=20, since=0):
        """The first entry of the host's log from `since` on for which match(entry) holds."""
        def found():
            for entry in self.log(since):
                if match(entry):
                    return entry
            return None
        return wait_until(found, timeout, what, longest_poll=0.05)

    def exit_code(self):
        return self.run("return window.snakeTest ? window.snakeTest.exitCode : null;")

    def notes(self):
        """Every notice the page has said since it was loaded, the first first."""
        return self.run("return window.snakeTest ? window.snakeTest.notes.slice() : "
                        "[document.getElementById('notice').textContent];")

    def notices(self):
        """The texts of the alerts the page shows now, without their buttons'."""
        return self.run("return [...document.querySelectorAll('[role=alert]')]"
                        ".filter(e => !e.closest('[hidden]') && e.getClientRects().length > 0)"
                        ".map(e => [...e.childNodes].filter(n => n.nodeName !== 'BUTTON')"
                        ".map(n => n.textContent).join(''));")

    def shown(self, css):
        """Whether an element matching the selector is on the page and shown."""
        return self.run("const e = document.querySelector(arguments[0]);"
                        "return !!e && !e.closest('[hidden]') && e.getClientRects().length > 0;", css)

    def click(self, css):
        self.driver.find_element("css selector", css).click()

    def keys(self, *keys):
        """Key presses as a player makes them: a key name of Selenium's Keys or a character."""
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        chain = ActionChains(self.driver)
        for key in keys:
            chain.send_keys(getattr(Keys, key.upper(), key) if len(key) > 1 else key)
        chain.perform()

    def chord(self, modifier, letter):
        """A letter with a modifier held, by its name in Selenium's Keys ("CONTROL")."""
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        key = getattr(Keys, modifier)
        ActionChains(self.driver).key_down(key).send_keys(letter).key_up(key).perform()

    def alt(self, letter):
        self.chord("ALT", letter)

    def screenshot(self, path):
        self.driver.save_screenshot(path)

    # ---- a phone, through Chromium's DevTools protocol -------------------------------------------
    def emulate_phone(self, width, height, ratio):
        """A touch screen of width x height CSS pixels at `ratio` device pixels each, as a phone's
        browser has it (its viewport, text and zooming a phone's), from the next page on."""
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": True})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                    {"enabled": True, "maxTouchPoints": 5})

    def centre(self, css):
        """The middle of the element, in CSS pixels of the viewport."""
        return self.run("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                        "return [r.left + r.width / 2, r.top + r.height / 2];", css)

    def touch(self, kind, points):
        """One touch event as the screen sends it: touchStart, touchMove, touchEnd with the
        points (x, y) touching."""
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": kind, "touchPoints": [{"x": x, "y": y} for x, y in points]})

    def tap(self, css):
        """A finger's tap on the middle of the element."""
        x, y = self.centre(css)
        self.touch("touchStart", [(x, y)])
        self.touch("touchEnd", [])

    def stroke(self, x, y, dx, dy, steps=6):
        """A finger put down at x, y, drawn dx, dy in `steps` moves and lifted."""
        self.touch("touchStart", [(x, y)])
        for step in range(1, steps + 1):
            self.touch("touchMove", [(x + dx * step / steps, y + dy * step / steps)])
        self.touch("touchEnd", [])
