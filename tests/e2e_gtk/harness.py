"""Plays the real desktop game under an X server of its own: starts Xvfb and the game in a
temporary folder, reads the host's reports, grabs pixels, presses keys and clicks.

Everything waits on a condition with a timeout; nothing sleeps for a fixed time.
"""
import ctypes
import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import threading
import time


class Failure(Exception):
    pass


def die_with_parent():
    """For a child process: end it when the test that started it ends, however it ends."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def wait_until(condition, timeout, what, longest_poll=0.05):
    """Polls `condition` until it returns something true; that value is returned."""
    deadline = time.monotonic() + timeout
    delay = min(0.002, longest_poll)
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(delay)  # polling interval of the wait, not a timed expectation
        delay = min(delay * 2, longest_poll)


# ---- pictures ------------------------------------------------------------------------------

class Picture:
    """RGB pixels, rows top to bottom: pixel(x, y) is an (r, g, b) tuple."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])

    def crop(self, x, y, width, height):
        rows = []
        for row in range(y, y + height):
            i = 3 * (row * self.width + x)
            rows.append(self.rgb[i:i + 3 * width])
        return Picture(width, height, b"".join(rows))

    def differences(self, other):
        """How many pixels differ from a picture of the same size."""
        if (self.width, self.height) != (other.width, other.height):
            return self.width * self.height
        a, b = self.rgb, other.rgb
        return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])


def read_picture(path):
    """Decodes a picture file with ImageMagick, independently of the game's own decoder."""
    frame = path if path.endswith("]") else path + "[0]"
    size = subprocess.run(["identify", "-format", "%w %h", frame], check=True,
                          capture_output=True, text=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    rgb = subprocess.run(["convert", frame, "-depth", "8", "rgb:-"], check=True,
                         capture_output=True).stdout
    return Picture(width, height, rgb)


def read_icon(path, width, height):
    """The image of that size in an icon file."""
    frames = subprocess.run(["identify", "-format", "%w %h\n", path], check=True,
                            capture_output=True, text=True).stdout.split("\n")
    for index, frame in enumerate(frames):
        if frame.split() == [str(width), str(height)]:
            return read_picture("%s[%d]" % (path, index))
    raise Failure("%s holds no %dx%d image" % (path, width, height))


# ---- stand-in artwork for a tree that has none yet ------------------------------------------

def write_bmp(path, width, height, colour):
    rows = []
    pad = (4 - (3 * width) % 4) % 4
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = colour(x, y)
            row += bytes((b, g, r))
        rows.append(bytes(row) + b"\0" * pad)
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def write_wave(path, seconds, frequency):
    import math
    import wave
    rate = 22050
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(
            struct.pack("<h", int(12000 * math.sin(2 * math.pi * frequency * i / rate)))
            for i in range(int(rate * seconds))))


def write_midi(path):
    events = b""
    for note in (60, 64, 67, 72, 67, 64, 60, 64, 67, 72):
        events += b"\x00\x90" + bytes((note, 100)) + b"\x83\x60\x80" + bytes((note, 0))
    events += b"\x00\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480))
        f.write(b"MTrk" + struct.pack(">I", len(events)) + events)


def make_stand_in(folder, name):
    """A plain test picture or sound of the right size for a file the tree does not hold."""
    path = os.path.join(folder, name)
    if name == "res/sys.bmp":
        def sys_colour(x, y):
            if y < 26:  # the strip: a pattern, with the blank patches' stretch plain
                return (40, 60, 90) if 470 <= x < 494 or (x + y) % 7 else (90, 120, 160)
            if x >= 448 and y < 36:  # the digit glyphs: each its own pattern
                d = (x - 448) // 7
                return (250, 250, 250) if (x * 3 + y * d) % 5 < 2 else (20, 20, 20 + 20 * d)
            return ((x * 5) % 256, (y * 9) % 256, 128 if x < 96 else 200)
        write_bmp(path, 518, 84, sys_colour)
    elif name == "res/snake.bmp":
        write_bmp(path, 272, 16, lambda x, y: ((x // 16) * 15, (x * 7 + y * 13) % 256,
                                                (x % 16 == y) * 255))
    elif name == "res/dial.bmp":
        write_bmp(path, 120, 90, lambda x, y: (x * 2, y * 2, 128))
    elif name == "res/france.ico":
        subprocess.run(["convert", "-size", "32x32", "xc:#0055a4", "-fill", "white", "-draw",
                        "rectangle 11,0 21,31", "-fill", "#ef4135", "-draw",
                        "rectangle 22,0 31,31", "-type", "TrueColor", "ico:" + path], check=True)
    elif name.endswith(".wav"):
        write_wave(path, 1.5 if "tankyou" in name else 0.3, 440 if "pop" in name else 330)
    elif name.endswith(".mid"):
        write_midi(path)


GAME_FILES = ["res/sys.bmp", "res/snake.bmp", "res/dial.bmp", "res/france.ico",
              "sound/pop.wav", "sound/end.wav", "sound/tankyou.wav", "sound/music.mid"]


def prepare_folder(source, folder):
    """Copies res/ and sound/ from the source tree; stands in for what is not there yet."""
    for sub in ("res", "sound"):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
        here = os.path.join(source, sub)
        if os.path.isdir(here):
            for name in os.listdir(here):
                if os.path.isfile(os.path.join(here, name)):
                    shutil.copy(os.path.join(here, name), os.path.join(folder, sub, name))
    for name in GAME_FILES:
        if not os.path.exists(os.path.join(folder, name)):
            make_stand_in(folder, name)


def score_slots(folder):
    path = os.path.join(folder, "res", "snake.sna")
    if not os.path.exists(path):
        return []
    data = open(path, "rb").read()
    return [struct.unpack_from("<I", data, i)[0] for i in range(0, len(data) - 3, 4)]


def set_best_score(folder, best):
    with open(os.path.join(folder, "res", "snake.sna"), "wb") as f:
        f.write(struct.pack("<III", 0, 0, best))


# ---- the X server ---------------------------------------------------------------------------

class XEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                ("pad", ctypes.c_long * 12)]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class Display:
    """An Xvfb of its own (-displayfd picks a free number) and a connection to it."""

    def __init__(self, folder, size="1024x768x24"):
        self.folder = folder
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=die_with_parent)
        os.close(write_end)
        self.connection = None
        try:
            self._connect(read_end)
        except BaseException:
            self.close()
            raise

    def _connect(self, read_end):
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise Failure("Xvfb did not start")
                number += chunk
        self.name = ":" + number.decode().strip()
        x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.POINTER(XImage)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.POINTER(XEvent)]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                           ctypes.c_ulong]
        xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                              ctypes.c_ulong]
        xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                              ctypes.c_int, ctypes.c_ulong]
        self.x11, self.xtst = x11, xtst
        self.connection = x11.XOpenDisplay(self.name.encode())
        if not self.connection:
            raise Failure("cannot connect to " + self.name)
        self.root = x11.XDefaultRootWindow(self.connection)

    def close(self):
        if self.connection:
            self.x11.XCloseDisplay(self.connection)
            self.connection = None
        if self.server.poll() is None:
            self.server.terminate()
            try:
                self.server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()

    def grab(self, x, y, width, height):
        """The screen's pixels in that rectangle."""
        image = self.x11.XGetImage(self.connection, self.root, x, y, width, height,
                                   0xFFFFFFFF, 2)
        if not image:
            raise Failure("cannot read the screen at %d,%d %dx%d" % (x, y, width, height))
        info = image.contents
        raw = ctypes.string_at(info.data, info.bytes_per_line * info.height)
        rgb = bytearray(3 * width * height)
        for row in range(height):
            line = raw[row * info.bytes_per_line: row * info.bytes_per_line + 4 * width]
            rgb[3 * width * row + 0: 3 * width * (row + 1): 3] = line[2::4]
            rgb[3 * width * row + 1: 3 * width * (row + 1): 3] = line[1::4]
            rgb[3 * width * row + 2: 3 * width * (row + 1): 3] = line[0::4]
        self.x11.XFree(info.data)
        self.x11.XFree(image)
        return Picture(width, height, bytes(rgb))

    def key(self, *names):
        """Presses the keys in order and lets them go in reverse: key("alt+g") style chords."""
        codes = [self.x11.XKeysymToKeycode(self.connection, self.x11.XStringToKeysym(n.encode()))
                 for n in names]
        for code in codes:
            self.xtst.XTestFakeKeyEvent(self.connection, code, 1, 0)
        for code in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.connection, code, 0, 0)
        self.x11.XSync(self.connection, 0)

    def click(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.connection, -1, x, y, 0)
        self.xtst.XTestFakeButtonEvent(self.connection, 1, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.connection, 1, 0, 0)
        self.x11.XSync(self.connection, 0)

    def ask_to_close(self, window):
        """What a window manager's close button sends: WM_DELETE_WINDOW."""
        event = XEvent()
        event.type = 33  # ClientMessage
        event.window = window
        event.message_type = self.x11.XInternAtom(self.connection, b"WM_PROTOCOLS", 0)
        event.format = 32
        event.data[0] = self.x11.XInternAtom(self.connection, b"WM_DELETE_WINDOW", 0)
        event.data[1] = 0
        self.x11.XSendEvent(self.connection, window, 0, 0, ctypes.byref(event))
        self.x11.XSync(self.connection, 0)

    def icon(self, window):
        """The window's _NET_WM_ICON: (width, height, [ARGB...]) of its first image, or None."""
        x11 = self.x11
        x11.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
            ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        kind, form = ctypes.c_ulong(), ctypes.c_int()
        count, left, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        atom = x11.XInternAtom(self.connection, b"_NET_WM_ICON", 0)
        x11.XGetWindowProperty(self.connection, window, atom, 0, 1 << 20, 0, 0,
                               ctypes.byref(kind), ctypes.byref(form), ctypes.byref(count),
                               ctypes.byref(left), ctypes.byref(data))
        if not data or count.value < 2:
            return None
        # Format 32 comes as C longs.
        values = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[:count.value]
        x11.XFree(data)
        width, height = values[0], values[1]
        return width, height, [v & 0xFFFFFFFF for v in values[2:2 + width * height]]

    def env(self):
        return dict(os.environ, DISPLAY=self.name)

    def windows(self, pattern):
        """The visible windows whose title matches the regular expression."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern],
                               env=self.env(),
                               capture_output=True, text=True).stdout.split()
        return [int(w) for w in found]

    def top_windows(self):
        """The visible windows just below the root, named or not (menus have no name)."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--maxdepth", "1",
                                "--name", ""], env=self.env(), capture_output=True,
                               text=True).stdout.split()
        return set(int(w) for w in found)

    def focus(self, window):
        subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], env=self.env(),
                       check=True, capture_output=True, timeout=20)

    def window_geometry(self, window):
        out = subprocess.run(["xdotool", "getwindowgeometry", str(window)], env=self.env(),
                             check=True, capture_output=True, text=True).stdout
        x, y = re.search(r"Position: (-?\d+),(-?\d+)", out).groups()
        w, h = re.search(r"Geometry: (\d+)x(\d+)", out).groups()
        return int(x), int(y), int(w), int(h)


# ---- the game -------------------------------------------------------------------------------

class Game:
    """The real binary in a folder of its own on a display of its own."""

    def __init__(self, binary, folder, display, extra_env=None):
        self.folder, self.display = folder, display
        env = display.env()
        env.update(GDK_BACKEND="x11", NO_AT_BRIDGE="1", GSETTINGS_BACKEND="memory",
                   GTK_THEME="Adwaita", GDK_SCALE="1", GDK_DPI_SCALE="1", SNAKE_REPORT="1",
                   SDL_AUDIODRIVER="dummy")
        # No animations: a menu or a button is drawn in its final state at once.
        config = os.path.join(folder, ".config")
        os.makedirs(os.path.join(config, "gtk-3.0"), exist_ok=True)
        with open(os.path.join(config, "gtk-3.0", "settings.ini"), "w") as f:
            f.write("[Settings]\ngtk-enable-animations=0\n")
        env["XDG_CONFIG_HOME"] = config
        env.update(extra_env or {})
        self.lines = []
        self.changed = threading.Condition()
        self.started = time.monotonic()
        self.process = subprocess.Popen([binary], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        text=True, preexec_fn=die_with_parent)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stderr:
            with self.changed:
                self.lines.append((time.monotonic(), line.rstrip("\n")))
                self.changed.notify_all()

    def log(self):
        return "\n".join(line for _, line in self.lines)

    def find_line(self, pattern, after=0):
        for index, (_, line) in enumerate(self.lines[after:], after):
            match = re.match(pattern, line)
            if match:
                return index, match
        return None

    def wait_line(self, pattern, timeout=20, after=0):
        found = wait_until(lambda: self.find_line(pattern, after) or self._gone(), timeout,
                           "the line %r" % pattern)
        if found is True:
            raise Failure("the game ended while waiting for %r:\n%s" % (pattern, self.log()))
        return found

    def _gone(self):
        return self.process.poll() is not None and not self.reader.is_alive()

    def rectangle(self, what, after=0):
        _, match = self.wait_line(r"%s (-?\d+) (-?\d+) (\d+) (\d+)$" % re.escape(what),
                                  after=after)
        return tuple(int(v) for v in match.groups())

    def wait_exit(self, timeout=20):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the game did not end within %d s" % timeout)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()
        self.reader.join(timeout=5)


class Session:
    """A temporary folder with the game's files, a display, and the game once started."""

    def __init__(self, source, binary, extra_env=None, best=None, screen="1024x768x24"):
        self.folder = tempfile.mkdtemp(prefix="snake-e2e-")
        try:
            prepare_folder(source, self.folder)
            if best is not None:
                set_best_score(self.folder, best)
            self.display = Display(self.folder, screen)
        except BaseException:
            shutil.rmtree(self.folder, ignore_errors=True)
            raise
        self.binary, self.extra_env = binary, extra_env
        self.game = None

    def launch(self):
        self.game = Game(self.binary, self.folder, self.display, self.extra_env)
        return self.game

    def close(self, keep=False):
        if self.game:
            self.game.stop()
        self.display.close()
        if not keep:
            shutil.rmtree(self.folder, ignore_errors=True)

    def sheet(self, name):
        return read_picture(os.path.join(self.folder, "res", name))

    def pass_dialog(self):
        """Waits for the start-up dialog and clicks its button; returns the client area."""
        bx, by, bw, bh = self.game.rectangle("dialog-button")
        self.display.click(bx + bw // 2, by + bh // 2)
        self.game.wait_line(r"dialog-ended")
        return self.game.rectangle("client")

    def main_window(self, pattern):
        windows = wait_until(lambda: self.display.windows(pattern), 20, "the main window")
        self.display.focus(windows[0])
        return windows[0]
