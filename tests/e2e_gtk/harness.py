"""Plays the real desktop game under an X server of its own: starts Xvfb and the game in a
temporary folder, reads the host's reports, grabs pixels, presses keys and clicks.

The X server, pictures, waits and the game's sheets are shared with the Wine suite
(tests/desktop); what is here only the GTK host needs. Everything waits on a condition with a
timeout; nothing sleeps for a fixed time.
"""
import ctypes
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from desktop import screen  # noqa: E402
from desktop.screen import Failure, die_with_parent, read_picture, wait_until  # noqa: E402
from desktop.sheets import Sheets, copy_game_files, set_best_score  # noqa: E402


def read_icon(path, width, height):
    """The image of that size in an icon file."""
    frames = subprocess.run(["identify", "-format", "%w %h\n", path], check=True,
                            capture_output=True, text=True).stdout.split("\n")
    for index, frame in enumerate(frames):
        if frame.split() == [str(width), str(height)]:
            return read_picture("%s[%d]" % (path, index))
    raise Failure("%s holds no %dx%d image" % (path, width, height))


TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """The processor time, user and system, the process has taken so far."""
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS_PER_SECOND


def cpu_use(pid, seconds, while_waiting=None):
    """Per cent of one core over `seconds`; `while_waiting` is polled meanwhile."""
    start_cpu, start = cpu_seconds(pid), time.monotonic()
    wait_until(lambda: (while_waiting and while_waiting()) or
               time.monotonic() - start >= seconds, seconds + 10, "the CPU sample")
    return 100 * (cpu_seconds(pid) - start_cpu) / (time.monotonic() - start)


def score_slots(folder):
    """The numbers of the game's score file, slot by slot."""
    path = os.path.join(folder, "res", "snake.sna")
    if not os.path.exists(path):
        return []
    data = open(path, "rb").read()
    return [struct.unpack_from("<I", data, i)[0] for i in range(0, len(data) - 3, 4)]


# What the host reports on standard error with SNAKE_REPORT=1, after the moment it said it
# ("@" and microseconds of the monotonic clock, which Game keeps apart); anything else there is
# the game or a library speaking to the player.
STAMP = re.compile(r"@(\d+) (.*)$")
REPORT = re.compile(r"(client|dialog|dialog-button|dialog-picture|dialog-icon|dialog-command|"
                    r"dialog-ended|dialog-close-refused|check|tick|modal-tick|message-box-open|"
                    r"message-box-closed|audio|soundfont|midi-open|pad-open|pad-closed|pad-none|"
                    r"pad-controllers|pad-press|pad-dropped|pad-script-refused|pad-test-refused)( |$)")


def is_report(line):
    return REPORT.match(line) is not None


# The title of the end-of-game message box.
REPORT_TITLE = r"^ Wemblor Snake$"


def close_report_box(game, display, window, after, timeout=30, played_keys=False):
    """Closes the end-of-game message box that the game opened after line `after`: waits for
    it on the screen, presses Return in it, waits for the game to report it closed and gives
    the focus back to the main window. Returns the number of the closing line. With
    `played_keys`, keys already sent may have closed the box (Alt+O is its OK button's
    mnemonic): then it is only waited for to be closed."""
    def shown():
        if played_keys and game.find_line(r"message-box-closed$", after):
            return "closed"
        return display.windows(REPORT_TITLE)
    boxes = wait_until(shown, timeout, "the message box")
    if boxes != "closed":
        display.focus(boxes[0])
        display.key("Return")
    closed, _ = game.wait_line(r"message-box-closed$", after=after)
    display.focus(window)
    return closed


# ---- the X server ---------------------------------------------------------------------------

class XEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                ("pad", ctypes.c_long * 12)]


class Display(screen.Display):
    """The shared display with what only the GTK cases do on it: keys and clicks through XTest
    from this process, a window manager's close request, a window's icon, the menus' windows
    and window geometry."""

    def _connect(self, read_end):
        super()._connect(read_end)
        x11 = self.x11
        xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.POINTER(XEvent)]
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                           ctypes.c_ulong]
        xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                              ctypes.c_ulong]
        xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                              ctypes.c_int, ctypes.c_ulong]
        self.xtst = xtst

    def key(self, *names):
        """Presses the keys in order and lets them go in reverse: key("alt+g") style chords."""
        codes = [self.x11.XKeysymToKeycode(self.connection, self.x11.XStringToKeysym(n.encode()))
                 for n in names]
        for code in codes:
            self.xtst.XTestFakeKeyEvent(self.connection, code, 1, 0)
        for code in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.connection, code, 0, 0)
        self.x11.XSync(self.connection, 0)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.connection, -1, x, y, 0)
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

def game_folder(prefix="snake-e2e-"):
    """A folder of the case's own for the game's files that is the player's folder too: the
    game keeps the player's files in $XDG_DATA_HOME/snake, so the folder is named snake and its
    parent is the XDG_DATA_HOME a Game gives it."""
    folder = os.path.join(tempfile.mkdtemp(prefix=prefix), "snake")
    os.mkdir(folder)
    return folder


def remove_game_folder(folder):
    shutil.rmtree(os.path.dirname(folder), ignore_errors=True)


# The account a case's game runs as when a fault needs permissions to hold and the tests run as
# root, whom no file's mode stops.
UNPRIVILEGED = (65534, 65534)


def give_to(user, top):
    """Hands the case's folder, with everything in it, to the user (uid, gid)."""
    for folder, dirs, files in os.walk(top):
        for name in [folder] + [os.path.join(folder, n) for n in dirs + files]:
            os.chown(name, *user, follow_symlinks=False)


def start_as(user):
    """For the game's process: the user (uid, gid) with no other groups, then its end with the
    test's (the change of user clears that)."""
    def start():
        os.setgroups([])
        os.setgid(user[1])
        os.setuid(user[0])
        die_with_parent()
    return start


def copy_made_files(binary, folder):
    """The game's files the build makes beside the program (the soundfont), into a game folder
    that has the source tree's already: the folder then holds what the build tree has."""
    here = os.path.dirname(os.path.abspath(binary))
    for sub in ("res", "sound"):
        made = os.path.join(here, sub)
        for name in os.listdir(made) if os.path.isdir(made) else []:
            path = os.path.join(made, name)
            if os.path.isfile(path) and not name.endswith(".sna") and \
                    not os.path.exists(os.path.join(folder, sub, name)):
                shutil.copy(path, os.path.join(folder, sub, name))


def game_files(source, binary, folder):
    """The game's files as the build tree has them beside the program, into a game folder."""
    copy_game_files(source, folder)
    copy_made_files(binary, folder)


def place_program(binary, folder):
    """The program with the modules beside it, copied into the folder that holds the game's
    files, as the build tree has them: the game finds its pictures and sounds beside itself."""
    here = os.path.dirname(os.path.abspath(binary))
    for name in os.listdir(here):
        if name.endswith(".so"):
            shutil.copy(os.path.join(here, name), folder)
    shutil.copy(binary, folder)
    return os.path.join(folder, os.path.basename(binary))


class Game:
    """The real binary beside the game's files in a folder of its own, which is the player's
    folder too, on a display of its own. An installed game (beside=False) is run where it
    lies: it finds its files where it is installed."""

    def __init__(self, binary, folder, display, extra_env=None, args=(), beside=True,
                 cwd=None, test_settings=True, user=None):
        """Without `test_settings` GTK starts as it does for a new player: the theme, settings
        store, accessibility bridge and animations of its own, no settings file. With a `user`
        (uid, gid) the game runs as that user, in the case's folder handed to it as its home."""
        self.folder, self.display = folder, display
        if beside:
            binary = place_program(binary, folder)
        env = display.env()
        env["XDG_DATA_HOME"] = os.path.dirname(folder)
        env.update(GDK_BACKEND="x11", GDK_SCALE="1", GDK_DPI_SCALE="1", SNAKE_REPORT="1",
                   SDL_AUDIODRIVER="dummy")
        for name in ("NO_AT_BRIDGE", "GSETTINGS_BACKEND", "GTK_THEME"):
            env.pop(name, None)
        config = os.path.join(folder, ".config")
        os.makedirs(os.path.join(config, "gtk-3.0"), exist_ok=True)
        if test_settings:
            env.update(NO_AT_BRIDGE="1", GSETTINGS_BACKEND="memory", GTK_THEME="Adwaita")
            # No animations: a menu or a button is drawn in its final state at once.
            with open(os.path.join(config, "gtk-3.0", "settings.ini"), "w") as f:
                f.write("[Settings]\ngtk-enable-animations=0\n")
        env["XDG_CONFIG_HOME"] = config
        env.update(extra_env or {})
        start = die_with_parent
        if user is not None:
            # A home and a runtime folder of its own; nothing of the tests' user's session.
            top = os.path.dirname(folder)
            runtime = os.path.join(top, "runtime")
            os.makedirs(runtime, mode=0o700, exist_ok=True)
            env.update(HOME=top, XDG_RUNTIME_DIR=runtime)
            for name in ("DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY", "XDG_CACHE_HOME"):
                env.pop(name, None)
            give_to(user, top)
            start = start_as(user)
        self.lines = []  # (when this process read it, the line without its stamp)
        self.said_at = []  # when the game said each line, on this process's monotonic clock
        self.changed = threading.Condition()
        self.started = time.monotonic()
        self.process = subprocess.Popen([binary, *args], cwd=cwd or folder, env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True, preexec_fn=start)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stderr:
            now, line = time.monotonic(), line.rstrip("\n")
            stamp = STAMP.match(line)
            with self.changed:
                # time.monotonic() reads CLOCK_MONOTONIC too; a line without a stamp (not a
                # report) is taken as said when it was read.
                self.said_at.append(int(stamp.group(1)) / 1e6 if stamp else now)
                self.lines.append((now, stamp.group(2) if stamp else line))
                self.changed.notify_all()

    def log(self):
        return "\n".join(line for _, line in self.lines)

    def find_line(self, pattern, after=0):
        for index, (_, line) in enumerate(self.lines[after:], after):
            match = re.match(pattern, line)
            if match:
                return index, match
        return None

    def wait_line(self, pattern, timeout=20, after=0, longest_poll=0.05):
        found = wait_until(lambda: self.find_line(pattern, after) or self._gone(), timeout,
                           "the line %r" % pattern, longest_poll=longest_poll)
        if found is True:
            raise Failure("the game ended while waiting for %r:\n%s" % (pattern, self.log()))
        return found

    def _gone(self):
        return self.process.poll() is not None and not self.reader.is_alive()

    def rectangle(self, what, after=0, timeout=20, longest_poll=0.05):
        _, match = self.wait_line(r"%s (-?\d+) (-?\d+) (\d+) (\d+)$" % re.escape(what),
                                  timeout=timeout, after=after, longest_poll=longest_poll)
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

    def __init__(self, source, binary, extra_env=None, best=None, size=screen.SCREEN,
                 beside=True, cwd=None, test_settings=True, user=None):
        self.folder = game_folder()
        try:
            if beside:
                game_files(source, binary, self.folder)
            else:
                copy_game_files(source, self.folder)  # the game finds its own where it lies
            if best is not None:
                set_best_score(self.folder, best)
            self.sheets = Sheets(os.path.join(self.folder, "res"))
            self.display = Display(self.folder, size)
        except BaseException:
            remove_game_folder(self.folder)
            raise
        self.binary, self.extra_env, self.beside, self.cwd = binary, extra_env, beside, cwd
        self.test_settings, self.user = test_settings, user
        self.game = None

    def launch(self, args=()):
        self.game = Game(self.binary, self.folder, self.display, self.extra_env, args,
                         self.beside, self.cwd, self.test_settings, self.user)
        return self.game

    def close(self, keep=False):
        if self.game:
            self.game.stop()
        self.display.close()
        if not keep:
            remove_game_folder(self.folder)

    def dialog_on_screen(self, timeout=20, longest_poll=0.05):
        """Waits until the start-up dialog's picture is on the screen, not only reported: the
        report comes with the first draw, before the frame reaches the screen, and a click
        sent on it alone can be lost. Returns the moment of the poll that saw it."""
        px, py, pw, _ = self.game.rectangle("dialog-picture", timeout=timeout,
                                            longest_poll=longest_poll)
        dial = self.sheets.dial
        # At a display scale of 2 each picture pixel is a 2 x 2 block. At a scale of 1 the
        # rows are the picture's own: widening them pixel by pixel took about 10 ms, which the
        # benchmark counted as the game's start.
        scale = max(1, pw // (dial.width + 2))
        rows = []
        for y in range(dial.height):
            row = dial.rgb[3 * dial.width * y:3 * dial.width * (y + 1)]
            if scale > 1:
                row = b"".join(row[i:i + 3] * scale for i in range(0, len(row), 3))
            rows.extend([row] * scale)
        # A poll reads three whole rows of the picture, its top, middle and bottom, and the
        # whole picture once they match: each poll costs little, so the benchmark can time it.
        lines = [0, len(rows) // 2, len(rows) - 1]

        def shown():
            seen = time.monotonic()
            return all(self.display.grab(px + scale, py + scale + y, dial.width * scale, 1).rgb ==
                       rows[y] for y in lines) and \
                self.display.grab(px + scale, py + scale, dial.width * scale,
                                  dial.height * scale).rgb == b"".join(rows) and seen
        return wait_until(shown, timeout, "the dialog on screen", longest_poll=longest_poll)

    def pass_dialog(self, picture=True):
        """Waits for the start-up dialog on screen and clicks its button; returns the client
        area. Without its picture (res/dial.bmp faulty) the button drawn is waited for."""
        bx, by, bw, bh = self.game.rectangle("dialog-button")
        if picture:
            self.dialog_on_screen()
        else:
            wait_until(lambda: len(set(self.display.grab(bx, by, bw, bh).rgb[i:i + 3]
                                       for i in range(0, 3 * bw * bh, 3))) > 2, 20,
                       "the dialog's button on screen")
        self.display.click(bx + bw // 2, by + bh // 2)
        self.game.wait_line(r"dialog-ended")
        return self.game.rectangle("client")

    def main_window(self, pattern):
        windows = wait_until(lambda: self.display.windows(pattern), 20, "the main window")
        self.display.focus(windows[0])
        return windows[0]
