"""The ground of the browser tests: a web server of the test's own on 127.0.0.1 serving the built
page, a browser of one of three engines, and the page read back: the canvas's pixels, the host's
log (the page keeps one with ?test), the console. The engines: Debian's Chromium headless driven
by chromium-driver through Debian's python3-selenium; Debian's Firefox ESR headless driven by
puppeteer-core over WebDriver BiDi (firefox.js, on Node.js); WebKitGTK's MiniBrowser on an Xvfb
of its own, driven by Debian's webkit2gtk-driver through python3-selenium.
"""
import base64
import functools
import glob
import http.server
import json
import os
import queue
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))  # tests/, for the shared desktop module

from desktop.screen import (  # noqa: E402
    Display, Failure, Picture, end_process, wait_until)

SKIP = 77  # the machine cannot run the case's browser

ENGINES = ("chromium", "firefox", "webkit")
# Where puppeteer-core is installed (./setup.sh test puts it in the build folder): a node_modules
# folder, set by the driver from its --node-modules.
NODE_MODULES = os.environ.get("SNAKE_NODE_MODULES")


class Unavailable(Exception):
    """The machine has not the case's browser (the browser, its driver, selenium, Node.js or
    puppeteer-core): a skip, or under CI=true a failure."""


def find_chromium():
    """The browser: $CHROMIUM, else chromium on PATH; its driver: $CHROMEDRIVER, else on PATH."""
    browser = os.environ.get("CHROMIUM") or shutil.which("chromium") or \
        shutil.which("chromium-browser")
    driver = os.environ.get("CHROMEDRIVER") or shutil.which("chromedriver")
    if not browser or not driver:
        raise Unavailable("no chromium and chromedriver on PATH (apt-get install chromium "
                          "chromium-driver)")
    return browser, driver


def find_firefox():
    """Firefox: $FIREFOX, else firefox-esr or firefox on PATH; Node.js: $NODE, else node on PATH;
    puppeteer-core in NODE_MODULES."""
    browser = os.environ.get("FIREFOX") or shutil.which("firefox-esr") or shutil.which("firefox")
    node = os.environ.get("NODE") or shutil.which("node") or shutil.which("nodejs")
    if not browser:
        raise Unavailable("no firefox-esr on PATH (apt-get install firefox-esr)")
    if not node:
        raise Unavailable("no node on PATH (apt-get install nodejs)")
    if not NODE_MODULES or not os.path.isfile(os.path.join(NODE_MODULES, "puppeteer-core",
                                                             "package.json")):
        raise Unavailable("no puppeteer-core in %s (./setup.sh test installs it)" % NODE_MODULES)
    return browser, node, NODE_MODULES


def find_webkit():
    """WebKitGTK's WebDriver server: $WEBKIT_DRIVER, else WebKitWebDriver on PATH; its browser:
    $MINIBROWSER, else the MiniBrowser of the WebKitGTK library installed (in its libexec)."""
    driver = os.environ.get("WEBKIT_DRIVER") or shutil.which("WebKitWebDriver")
    browser = os.environ.get("MINIBROWSER") or next(iter(sorted(
        glob.glob("/usr/lib/*/webkit2gtk-4.*/MiniBrowser") +
        glob.glob("/usr/libexec/webkit2gtk-4.*/MiniBrowser"), reverse=True)), None)
    if not driver or not browser:
        raise Unavailable("no WebKitWebDriver and MiniBrowser (apt-get install webkit2gtk-driver)")
    if not shutil.which("Xvfb"):
        raise Unavailable("no Xvfb for MiniBrowser (apt-get install xvfb)")
    return driver, browser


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
    if running_as_root():
        options.add_argument("--no-sandbox")  # Chromium does not start as root without it
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return options


def running_as_root():
    return hasattr(os, "geteuid") and os.geteuid() == 0


def import_selenium():
    try:
        import selenium  # noqa: F401
    except ImportError as error:
        raise Unavailable("no selenium (apt-get install python3-selenium): %s" % error)


class Engine:
    """What a case does and reads in the page through any of the engines: the page's own test
    record (?test) and what a player does. A subclass has run, open, click, keys (key names of
    Selenium's Keys, or characters), chord, read_console, screenshot, set_size and close;
    `console` keeps every message read, {"level", "message"}, an error's level "SEVERE"."""

    name = None

    def alt(self, letter):
        self.chord("ALT", letter)

    # ---- what the page shows ------------------------------------------------------------------
    def canvas(self):
        """The client area's pixels (the canvas's own), or None before the window exists."""
        shot = self.run("return window.snakeTest && window.snakeTest.canvas();")
        if not shot:
            return None
        return Picture(shot["width"], shot["height"], base64.b64decode(shot["rgb"]))

    def canvas_part(self, x, y, width, height):
        """A rectangle of the client area's pixels, or None before the window exists: a read
        short enough not to hold the page's passes as a whole canvas's read does."""
        rgb = self.run(
            "const page = window.snakeTest && window.snakeTest.page;"
            "if (!page || !page.canvas) return null;"
            "const data = page.canvas.getContext('2d').getImageData(...arguments).data;"
            "const rgb = [];"
            "for (let i = 0; i < data.length; i += 4) rgb.push(data[i], data[i + 1], data[i + 2]);"
            "return rgb;", x, y, width, height)
        return None if rgb is None else Picture(width, height, bytes(rgb))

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


class SeleniumEngine(Engine):
    """An engine driven through its WebDriver server by Debian's python3-selenium."""

    driver = None

    def run(self, script, *args):
        return self.driver.execute_script(script, *args)

    def open(self, url):
        self.driver.get(url)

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

    def screenshot(self, path):
        self.driver.save_screenshot(path)

    def set_size(self, width, height):
        self.driver.set_window_size(width, height)


class Browser(SeleniumEngine):
    """Headless Chromium with a new empty profile, driven through chromium-driver."""

    name = "chromium"

    def __init__(self, scale=None, width=900, height=800):
        import_selenium()
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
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

    def read_console(self):
        """The console's messages since the last read, kept in self.console too."""
        entries = self.driver.get_log("browser")
        self.console.extend(entries)
        return entries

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


class Firefox(Engine):
    """Debian's Firefox ESR, headless with a new empty profile, driven by puppeteer-core over
    WebDriver BiDi through firefox.js, one request a line. It starts as root as it is: it has no
    sandbox flag that root needs."""

    name = "firefox"
    ANSWER = 60  # seconds a request may take: the page's scripts are short, a load a few seconds

    def __init__(self, width=900, height=800):
        browser, node, modules = find_firefox()
        self.errors = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            [node, os.path.join(HERE, "firefox.js"), modules, browser, str(width), str(height)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.errors, text=True)
        self.answers = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.console, self.pid = [], None
        try:
            started = self.request("started")
            self.version, self.pid = started["version"], started["pid"]
        except BaseException:
            self.close()
            raise

    def _read(self):
        for line in self.process.stdout:
            self.answers.put(line)
        self.answers.put(None)

    def request(self, op, **fields):
        self.process.stdin.write(json.dumps(dict(fields, op=op)) + "\n")
        self.process.stdin.flush()
        try:
            line = self.answers.get(timeout=self.ANSWER)
        except queue.Empty:
            raise Failure("Firefox did not answer %s in %d s" % (op, self.ANSWER))
        if line is None:
            self.errors.seek(0)
            raise Failure("Firefox's driver ended at %s: %s" % (
                op, self.errors.read().decode(errors="replace")[-2000:]))
        answer = json.loads(line)
        if "error" in answer:
            raise Failure("Firefox: %s: %s" % (op, answer["error"]))
        return answer["value"]

    def close(self):
        closed = False  # the driver closed the browser and ended
        try:
            if self.process.poll() is None:
                self.process.stdin.write(json.dumps({"op": "close"}) + "\n")
                self.process.stdin.flush()
                closed = self.process.wait(timeout=30) == 0
        except (OSError, subprocess.TimeoutExpired):
            pass
        finally:
            end_process(self.process)
            self.errors.close()
            if self.pid and not closed:
                try:
                    os.killpg(self.pid, signal.SIGKILL)  # the browser the driver left
                except OSError:
                    pass

    def run(self, script, *args):
        return self.request("run", script=script, args=list(args))

    def open(self, url):
        self.request("open", url=url)

    def click(self, css):
        self.request("click", css=css)

    def keys(self, *keys):
        for key in keys:
            self.request("press", key=key.upper() if len(key) > 1 else key)

    def chord(self, modifier, letter):
        self.request("down", key=modifier)
        self.request("press", key=letter)
        self.request("up", key=modifier)

    def read_console(self):
        entries = self.request("console")
        self.console.extend(entries)
        return entries

    def screenshot(self, path):
        self.request("screenshot", path=path)

    def set_size(self, width, height):
        self.request("size", width=width, height=height)


class WebKit(SeleniumEngine):
    """WebKitGTK's MiniBrowser in automation mode on an Xvfb of its own, with a new empty
    profile, driven through WebKitWebDriver (whose output is driver.log, kept while it runs).
    It starts as root as it is: MiniBrowser sandboxes its web process only when asked."""

    name = "webkit"
    SCREEN = (1280, 1024)  # room for the browser's window with its toolbar

    def __init__(self, width=900, height=800):
        import_selenium()
        from selenium.webdriver.remote.webdriver import WebDriver
        from selenium.webdriver.webkitgtk.options import Options
        from selenium.webdriver.webkitgtk.service import Service
        driver, browser = find_webkit()
        self.folder = tempfile.mkdtemp(prefix="snake-web-webkit-")
        self.display = self.service = self.driver = None
        self.console = []
        try:
            self.display = Display(self.folder, self.SCREEN)
            options = Options()
            options.binary_location = browser
            options.add_argument("--automation")
            self.log_path = os.path.join(self.folder, "driver.log")
            env = dict(self.display.env(), HOME=self.folder, XDG_DATA_HOME=self.folder,
                       XDG_CACHE_HOME=self.folder, XDG_CONFIG_HOME=self.folder)
            self.service = Service(driver, log_path=self.log_path, env=env)
            self.service.start()
            self.driver = WebDriver(command_executor=self.service.service_url, options=options)
            self.driver.set_window_size(width, height)
            self.driver.set_script_timeout(30)
        except BaseException:
            self.close()
            raise

    def close(self):
        try:
            if self.driver:
                self.driver.quit()
        finally:
            try:
                if self.service:
                    self.service.stop()
            finally:
                if self.display:
                    self.display.close()
                shutil.rmtree(self.folder, ignore_errors=True)

    # MiniBrowser in automation mode keeps its console to itself (it takes no setting that
    # would write it out) and WebDriver has no script to run before a page's own: the errors
    # are heard from the end of each load on. An uncaught fault before then the page says itself.
    LISTEN = ("if (!window.snakeConsole) {"
              "  const heard = window.snakeConsole = [], error = console.error;"
              "  console.error = function(...words) {"
              "    heard.push(words.map(String).join(' ')); return error.apply(console, words); };"
              "  window.addEventListener('error', e => heard.push(String(e.message)));"
              "  window.addEventListener('unhandledrejection', e => heard.push(String(e.reason)));"
              "}")

    def open(self, url):
        self.read_console()
        self.driver.get(url)
        self.run(self.LISTEN)

    def screenshot(self, path):
        """The page's view as the screen shows it: WebKit's own snapshot leaves out what the page
        has put in layers of their own (the dialog). No window manager: the window lies at its
        screenX and screenY, frameless, its toolbar above the view."""
        x, y, width, height, outer_width, outer_height = self.run(
            "return [screenX, screenY, innerWidth, innerHeight, outerWidth, outerHeight];")
        shot = self.display.grab(x + outer_width - width, y + outer_height - height, width,
                                 height)
        subprocess.run(["convert", "ppm:-", path], check=True, capture_output=True,
                       input=b"P6 %d %d 255\n" % (width, height) + bytes(shot.rgb))

    def read_console(self):
        entries = [{"level": "SEVERE", "message": m} for m in
                   self.run("return window.snakeConsole ? window.snakeConsole.splice(0) : [];")]
        self.console.extend(entries)
        return entries


def open_browser(engine, scale=None, width=900, height=800):
    """A browser of that engine ("chromium", "firefox" or "webkit") with a new empty profile;
    a device scale for Chromium alone."""
    if engine == "firefox":
        return Firefox(width, height)
    if engine == "webkit":
        return WebKit(width, height)
    return Browser(scale, width, height)
