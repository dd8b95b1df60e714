"""An X server of its own, pictures and screen grabs, and waits: the ground both desktop suites
stand on. Every wait is on a condition with a timeout; nothing sleeps for a fixed time, because
the machines that run the tests are shared and loaded.
"""
import ctypes
import os
import signal
import subprocess
import time

# The screen of every test's Xvfb, 24 bits deep so that pixel colours are exact.
SCREEN = (1024, 768)


class Failure(Exception):
    """What a case raises when the game does not do what it should: a test failure, not a bug
    of the harness (the suites print its message without a traceback)."""


class CannotStart(Exception):
    """What the ground a case stands on raises where it is started, when it does not come up:
    the X server, a Wayland compositor, a wineserver, a Wine prefix. It says nothing of the
    game, so it is the one failure after which a suite runs the case again; anything else
    fails the case at once. Not a Failure, so that no case's message wrapping turns it into
    one."""


def skipping_allowed():
    """Whether a case may be skipped (exit code 77) for what the machine lacks: not with CI=true
    in the environment, where setup.sh has installed everything, so that what is missing fails
    the run instead of leaving it green."""
    return os.environ.get("CI") != "true"


# The line a suite prints when it runs a case again, for setup.sh's summary, which gathers
# them from ctest's log: RUN_AGAIN, then what could not start.
RUN_AGAIN = "snake-run-again: "


def run_again_said(what):
    """Prints the line that tells setup.sh a case is run again, and why."""
    print(RUN_AGAIN + " ".join(str(what).split()), flush=True)


def end_process(process):
    """Ends a server the tests started: asked first, killed when it takes over 10 s."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def wait_until(condition, timeout, what, longest_poll=0.05, every=None):
    """Polls `condition` until it returns something true, and returns that value.

    The poll starts at 2 ms and doubles up to `longest_poll`, so that a condition met at once is
    seen at once (the benchmark times key presses with it). `every` polls at that one interval
    instead, for conditions that are costly to test (a probe.exe run under Wine)."""
    deadline = time.monotonic() + timeout
    if every is not None:
        longest_poll = every
    delay = min(0.002, longest_poll) if every is None else every
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(delay)  # polling interval of the wait, not a timed expectation
        delay = min(delay * 2, longest_poll)


def die_with_parent():
    """For a child process: end it when the test that started it ends, however it ends."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


# ---- pictures ------------------------------------------------------------------------------

class Picture:
    """RGB pixels, rows top to bottom, 3 bytes a pixel: pixel(x, y) is an (r, g, b) tuple."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, bytes(rgb)

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])

    def block(self, x, y, width, height):
        """The rectangle's rows joined, clipped to the picture: bytes to compare with a
        picture's rgb."""
        rows = []
        for row in range(max(y, 0), min(y + height, self.height)):
            start = 3 * (row * self.width + max(x, 0))
            end = 3 * (row * self.width + min(x + width, self.width))
            rows.append(self.rgb[start:end])
        return b"".join(rows)

    def crop(self, x, y, width, height):
        return Picture(width, height, self.block(x, y, width, height))

    def differing_pixels(self, other, mask=()):
        """(x, y) of the pixels that differ from a picture of the same size, outside the
        rectangles (x, y, width, height) of mask: the fields that change as the game runs."""
        out = []
        stride = 3 * self.width
        for y in range(self.height):
            a, b = self.rgb[y * stride:(y + 1) * stride], other.rgb[y * stride:(y + 1) * stride]
            if a == b:
                continue
            for x in range(self.width):
                if a[3 * x:3 * x + 3] != b[3 * x:3 * x + 3] and not any(
                        mx <= x < mx + mw and my <= y < my + mh for mx, my, mw, mh in mask):
                    out.append((x, y))
        return out

    def differences(self, other):
        """How many pixels differ from another picture; all of them when the sizes differ."""
        if (self.width, self.height) != (other.width, other.height):
            return self.width * self.height
        return len(self.differing_pixels(other))


def read_picture(path):
    """Decodes a picture file (the first image of it, or path[N]) with ImageMagick,
    independently of the game's own decoder."""
    frame = path if path.endswith("]") else path + "[0]"
    size = subprocess.run(["identify", "-format", "%w %h", frame], check=True,
                          capture_output=True, text=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    rgb = subprocess.run(["convert", frame, "-depth", "8", "rgb:-"], check=True,
                         capture_output=True).stdout
    return Picture(width, height, rgb)


# ---- the X server --------------------------------------------------------------------------

class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class Display:
    """An Xvfb of its own (-displayfd picks a free number, so tests run side by side) and an
    Xlib connection to it that reads the screen. Its log is xvfb.log in `folder`."""

    def __init__(self, folder, screen=SCREEN):
        self.folder, self.size = folder, screen
        read_end, write_end = os.pipe()
        self.log_path = os.path.join(folder, "xvfb.log")
        try:
            with open(self.log_path, "wb") as log:
                self.server = subprocess.Popen(
                    ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % screen,
                     "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                    stderr=log, preexec_fn=die_with_parent)
        except OSError as error:
            os.close(read_end)
            raise CannotStart("Xvfb cannot be run: %s" % error)
        finally:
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
                    try:
                        code = self.server.wait(timeout=10)
                    except subprocess.TimeoutExpired:
                        code = "none yet"
                    raise CannotStart("Xvfb did not start (exit code %s): %s"
                                      % (code, self._log_tail()))
                number += chunk
        self.name = ":" + number.decode().strip()
        x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.POINTER(XImage)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11 = x11
        self.connection = x11.XOpenDisplay(self.name.encode())
        if not self.connection:
            raise CannotStart("cannot connect to the new Xvfb at %s: %s"
                              % (self.name, self._log_tail()))
        self.root = x11.XDefaultRootWindow(self.connection)

    def _log_tail(self):
        try:
            with open(self.log_path, errors="replace") as log:
                return log.read()[-1000:].strip() or "nothing in its log"
        except OSError as error:
            return "no log: %s" % error

    def close(self):
        if self.connection:
            self.x11.XCloseDisplay(self.connection)
            self.connection = None
        end_process(self.server)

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
        return Picture(width, height, rgb)

    def screenshot(self):
        """The whole screen."""
        return self.grab(0, 0, *self.size)

    def env(self):
        return dict(os.environ, DISPLAY=self.name)

    def windows(self, pattern):
        """The visible windows whose title matches the regular expression (only the visible
        ones: GDK keeps a hidden leader window that matches too)."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern],
                               env=self.env(), capture_output=True, text=True).stdout.split()
        return [int(w) for w in found]
