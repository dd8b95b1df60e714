#!/usr/bin/env python3
"""End-to-end tests of snake.exe, the Windows program, under Wine on a display of its own.

  wine_e2e.py prefix --exe EXE --dir DIR
      makes the finished Wine prefix that every test copies (once per test run)
  wine_e2e.py run CASE --exe EXE --probe PROBE --prefix DIR --source SRC [--package ZIP]
      runs one case in a fresh copy of that prefix, on its own Xvfb, in a game folder of
      its own, with its own home; run again from scratch only when the Xvfb, the wineserver
      or the copy of the prefix could not start, with a line saying so for setup.sh
  wine_e2e.py cases
      prints the names of the cases, one a line (CMake makes a test of each)

Exit code 0 passed, 1 failed (snake.exe not built is a failure too: a broken Windows build
must not leave the tests green), 77 skipped (the case cannot run here and says why).

Every wait is on a condition with a timeout. What a window is (class, caption, style,
rectangles, child controls, texts) is read with probe.exe, a small Win32 helper run in
the same Wine session; pixels are read from screenshots of the whole screen; sounds from
what Wine's ALSA driver plays into files (audio.py).
"""

import argparse
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import zipfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from desktop.screen import (  # noqa: E402
    CannotStart, Display, Failure, run_again_said, skipping_allowed, wait_until)
from desktop.sheets import (  # noqa: E402
    BOARD_COLUMNS, BOARD_ROWS, CLIENT_SIZE, DIALOG_ICON_AT, DIALOG_PICTURE_AT, EMPTY, HEAD_DOWN,
    HEAD_LEFT, HEAD_RIGHT, HEAD_UP, MINUTES_FIELD, RATE_FIELD, SECONDS_FIELD, TILE, WALL, WINDOW,
    Sheets, copy_game_files, find_tile, heads, set_best_score)
from desktop import menu_picture, sessions  # noqa: E402
from desktop.steering import APPLES, BACK, nearest_apple, next_turn  # noqa: E402
import audio  # noqa: E402

SKIP = 77
CAPTION = " Duroz o.04 Remade in C++"
CLASS_NAME = " Wemblor Win32"
REPORT_TITLE = " Wemblor Snake"
DIALOG_CLASS = "#32770"
MENU_CLASS = "#32768"  # a drop-down menu while it is open
DOUBLE_CLICK_SPAN = 3  # pixels: more than half the span in which two clicks make a double click
PLAIN_STYLE = 0x90CA0000
WS_CLIPSIBLINGS = 0x04000000
WS_CHILD, WS_VISIBLE = 0x40000000, 0x10000000
SS_ICON, SS_BITMAP, WS_EX_STATICEDGE = 0x3, 0xE, 0x20000
# Wine's frame without a window manager: borders 3 px, caption 19 px, menu bar 19 px.
FRAME, CAPTION_BAR, MENU_BAR = 3, 19, 19
CLIENT = (WINDOW[0] + FRAME, WINDOW[1] + FRAME + CAPTION_BAR + MENU_BAR) + CLIENT_SIZE
# The strip's fields that change as the game runs.
CHANGING = [RATE_FIELD, MINUTES_FIELD, SECONDS_FIELD]
TIMEOUT = 30.0
# The files the game opens, as the tree and the Windows package hold them.
PICTURES = ["res/sys.bmp", "res/snake.bmp", "res/dial.bmp", "res/france.ico"]
SOUNDS = ["sound/pop.wav", "sound/end.wav", "sound/tankyou.wav", "sound/music.mid"]
SCORE_FILE = "res/snake.sna"
# The account a case's Wine session runs as when a fault needs permissions to hold and the
# tests run as root, whom no file's mode stops.
UNPRIVILEGED = (65534, 65534)
WAVES = {"pop": "sound/pop.wav", "end": "sound/end.wav", "thank-you": "sound/tankyou.wav"}


class Skip(Exception):
    """What a case raises when it cannot run here; its message says why."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def holds(what, probe, seconds, interval=0.1):
    """Checks that probe stays true for the given time (for what must not happen)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        check(probe(), what)
        time.sleep(interval)


# ---- icons ---------------------------------------------------------------------------


def read_icon_images(path):
    """{(width, height): [0xAARRGGBB, ...]} of the 32-bit images of an icon file."""
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack_from("<H", data, 4)[0]
    images = {}
    for i in range(count):
        offset = struct.unpack_from("<I", data, 6 + 16 * i + 12)[0]
        header_size, width, double_height, _, bits = struct.unpack_from("<IiiHH", data, offset)
        if bits != 32:
            continue
        height = double_height // 2
        start = offset + header_size
        pixels = []
        for y in range(height - 1, -1, -1):
            for x in range(width):
                b, g, r, a = data[start + 4 * (y * width + x): start + 4 * (y * width + x) + 4]
                pixels.append(a << 24 | r << 16 | g << 8 | b)
        images[(width, height)] = pixels
    return images


def x_icons(values):
    """The icons of an X window's _NET_WM_ICON: (width, height, [ARGB, ...]) each."""
    icons, i = [], 0
    while i + 2 <= len(values):
        width, height = values[i], values[i + 1]
        icons.append((width, height, values[i + 2:i + 2 + width * height]))
        i += 2 + width * height
    return icons


# ---- a Wine session on its own display ---------------------------------------------------


def wine_environment(prefix, display, home=None):
    """Wine's environment for the prefix; with no display (None), none at all, so that Wine
    finds no X server to use; with a home, that one (a case's own, for its .asoundrc)."""
    env = dict(os.environ)
    # No .NET or Gecko installers, and no menu entries or file types in the user's home.
    env.update(WINEPREFIX=prefix, WINEARCH="win32", WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
    if display is not None:
        env["DISPLAY"] = display
    else:
        env.pop("DISPLAY", None)
    if home is not None:
        env["HOME"] = home
    env.pop("WAYLAND_DISPLAY", None)
    return env


def make_prefix(prefix):
    """A finished 32-bit prefix: unmanaged windows, Wine's ALSA audio driver (silent where the
    home has no ALSA configuration and the machine no sound card), no crash dialog, the Wine
    fonts."""
    work = tempfile.mkdtemp(prefix="snake-wine-prefix-")
    try:
        display = Display(work)
    except BaseException:
        shutil.rmtree(work, ignore_errors=True)
        raise
    try:
        shutil.rmtree(prefix, ignore_errors=True)
        env = wine_environment(prefix, display.name)

        def run(*command):  # a step of the prefix's start: one that fails is CannotStart
            # Into a file, not a pipe, which the wineserver it may start would hold open.
            path = os.path.join(work, "step.log")
            with open(path, "wb") as log:
                code = subprocess.run(command, env=env, stdin=subprocess.DEVNULL,
                                      stdout=subprocess.DEVNULL, stderr=log).returncode
            if code != 0:
                with open(path, errors="replace") as log:
                    raise CannotStart("the Wine prefix did not start: %s ended with %d: %s"
                                      % (" ".join(command[:2]), code, log.read().strip()[-1000:]))
        run("wineboot", "-i")
        run("wineserver", "-w")  # wineboot returns before it is complete
        for key, name, kind, value in (
                (r"HKCU\Software\Wine\X11 Driver", "Managed", "REG_SZ", "N"),
                (r"HKCU\Software\Wine\Drivers", "Audio", "REG_SZ", "alsa"),
                (r"HKCU\Software\Wine\WineDbg", "ShowCrashDialog", "REG_DWORD", "0")):
            run("wine", "reg", "add", key, "/v", name, "/t", kind, "/d", value, "/f")
        fonts = os.path.join(prefix, "drive_c", "windows", "Fonts")
        for name in os.listdir("/usr/share/wine/fonts"):
            shutil.copy(os.path.join("/usr/share/wine/fonts", name), fonts)
        run("wineserver", "-w")
    finally:
        display.close()
        shutil.rmtree(work, ignore_errors=True)


class Session:
    """snake.exe in a copy of the prefix, on a display of its own (or none), in a game folder
    with its pictures and sounds beside it, as players unpack it, with the case's folder as
    its home."""

    def __init__(self, args, folder, display=True):
        self.args, self.folder = args, folder
        self.probe_exe = args.probe
        self.as_user = {}  # the user every Wine process runs as: the tests' own, unless a case says
        self.prefix = os.path.join(folder, "pfx")
        self.game = os.path.join(folder, "game")
        self.res = os.path.join(self.game, "res")
        self.program = self.last_screen = self.tracer = None
        self.cwd = None  # where the program starts: its own folder unless a case says
        self.wineserver = False  # started by start_wineserver, ended by close
        copy = subprocess.run(["cp", "-a", args.prefix, self.prefix], capture_output=True,
                              text=True, errors="replace")
        if copy.returncode != 0:
            raise CannotStart("the Wine prefix could not be copied: %s" % copy.stderr.strip())
        # The program's pictures and sounds as the tree holds them; a case that needs a score
        # file writes its own.
        copy_game_files(args.source, self.game)
        self.exe = shutil.copy(args.exe, self.game)
        self.sheets = Sheets(self.res)
        self.display = Display(folder) if display else None
        self.env = wine_environment(self.prefix, self.display.name if display else None,
                                    home=folder)

    def run_as(self, uid, gid):
        """Makes the whole Wine session that user's, before anything of Wine has run: the case's
        folder (the prefix copy, the game, the home) is handed to it, for Wine takes only a
        prefix of the user's own and wineserver runs per user, and probe.exe is copied there,
        as the build tree may lie out of its reach."""
        self.probe_exe = shutil.copy(self.args.probe, self.folder)
        # Debian's Wine names in the prefix the folder of its wineserver, which is the tests'
        # user's: without that file, Wine makes one of the new user's own.
        if os.path.lexists(os.path.join(self.prefix, "wineserver")):
            os.remove(os.path.join(self.prefix, "wineserver"))
        subprocess.run(["chown", "-R", "--no-dereference", "%d:%d" % (uid, gid), self.folder],
                       check=True)
        for name in ("XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY"):
            self.env.pop(name, None)  # nothing of the tests' own session
        self.as_user = dict(user=uid, group=gid, extra_groups=[])

    def start_wineserver(self, *wrapper):
        """Starts the prefix's wineserver before any program of Wine: a server that does not
        start is CannotStart, not a fault of the game. It lives, as one that Wine starts itself,
        until 3 seconds after its last program has ended (Debian's wineserver command asks for
        0), which ends Wine's helper processes, and strace with them. With a wrapper, the
        command that runs it (an unshare)."""
        if self.wineserver:
            return
        # Into a file, not a pipe, which the server it forks would hold open.
        path = os.path.join(self.folder, "wineserver.log")
        with open(path, "wb") as log:
            code = subprocess.run([*wrapper, "wineserver", "-p3"], env=self.env,
                                  stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                  timeout=TIMEOUT, **self.as_user).returncode
        if code != 0:  # it returns once the server it forked holds the prefix
            with open(path, errors="replace") as log:
                raise CannotStart("the wineserver did not start (exit code %d): %s"
                                  % (code, log.read().strip()[-1000:]))
        self.wineserver = True

    def start(self, *arguments):
        self.start_wineserver()
        self.log = open(os.path.join(self.folder, "snake.log"), "wb")
        self.program = subprocess.Popen(["wine", self.exe] + list(arguments),
                                        cwd=self.cwd or self.game, env=self.env,
                                        stdout=self.log, stderr=subprocess.STDOUT,
                                        **self.as_user)

    def trace_file_calls(self, path):
        """Attaches strace to the running program, all its threads, for the calls that write
        and flush the file at `path`; returns, once strace has attached, a function that
        gives those calls so far as (name, result), thread by thread."""
        out = os.path.join(self.folder, "strace")
        messages = os.path.join(self.folder, "strace-messages.txt")
        with open(messages, "wb") as err:
            self.tracer = subprocess.Popen(
                ["strace", "-ff", "-y", "-P", path, "-o", out, "-e",
                 "trace=write,pwrite64,writev,pwritev,fsync,fdatasync", "-p",
                 str(self.program.pid)], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=err)

        def attached():
            with open(messages, "rb") as f:
                return b"attached" in f.read() or self.tracer.poll() is not None
        wait_until(attached, TIMEOUT, "strace to attach", every=0.05)
        check(self.tracer.poll() is None, "strace did not attach: %s" % open(messages).read())

        def calls():
            found = []
            for name in sorted(os.listdir(self.folder)):
                if name.startswith("strace."):  # strace.PID, a file for each thread
                    with open(os.path.join(self.folder, name), errors="replace") as f:
                        found += [(m.group(1), int(m.group(2))) for m in re.finditer(
                            r"^(\w+)\(.*\)\s+=\s+(-?\d+)", f.read(), re.M)]
            return found
        return calls

    def close(self):
        if self.program is not None and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        if self.tracer is not None and self.tracer.poll() is None:
            self.tracer.kill()
            self.tracer.wait()
        subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL,
                       **self.as_user)
        subprocess.run(["wineserver", "-w"], env=self.env, stderr=subprocess.DEVNULL,
                       **self.as_user)
        if self.display is not None:
            self.display.close()
        if self.last_screen is not None:  # the last screen seen, for a failed case's files
            with open(os.path.join(self.folder, "screen.ppm"), "wb") as f:
                f.write(b"P6\n%d %d\n255\n" % (self.last_screen.width, self.last_screen.height))
                f.write(self.last_screen.rgb)

    # -- looking at the program

    def run_probe(self, *arguments):
        """The JSON line that probe.exe prints for the arguments."""
        # Output into a file, not a pipe: the wineserver and Wine's helper processes that a
        # program may start (the desktop's explorer.exe) inherit it and would keep a pipe open.
        path = os.path.join(self.folder, "probe.out")
        self.start_wineserver()
        with open(path, "wb") as out:
            subprocess.run(["wine", self.probe_exe] + list(arguments), env=self.env,
                           stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL,
                           timeout=TIMEOUT, **self.as_user)
        with open(path, "rb") as f:
            lines = [line for line in f.read().decode("latin-1").splitlines()
                     if line.startswith("{")]
        check(lines, "probe.exe printed nothing")
        return json.loads(lines[-1])

    def probe(self, class_name, caption):
        """What probe.exe reports for the top-level window, or None when there is none."""
        report = self.run_probe(class_name or "-", caption or "-")
        return report["window"] if report["found"] else None

    def wait_window(self, class_name, caption, what):
        """Waits until the window is shown, with a visible button where it has buttons."""
        def shown():
            window = self.probe(class_name, caption)
            buttons = [c for c in window["children"] if c["class"].upper() == "BUTTON"
                       and c["style"] & 0xF != 0x7] if window else []  # not group boxes
            return window if window and window["visible"] and (
                not buttons or any(b["visible"] for b in buttons)) else None
        return wait_until(shown, TIMEOUT, what, every=0.2)

    def wait_gone(self, class_name, caption, what):
        wait_until(lambda: self.probe(class_name, caption) is None, TIMEOUT, what, every=0.2)

    def screenshot(self):
        """The whole screen; the last one is left in the case's folder as screen.ppm."""
        self.last_screen = self.display.screenshot()
        return self.last_screen

    def exit_code(self, timeout=TIMEOUT):
        try:
            return self.program.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("snake.exe did not end within %.0f s" % timeout)

    # -- input

    def keys(self, *names):
        for name in names:
            subprocess.run(["xdotool", "key", name], env=self.env, check=True)

    def click(self, x, y):
        where = subprocess.run(["xdotool", "getmouselocation", "--shell"], env=self.env,
                               capture_output=True, text=True, check=True).stdout
        # A move with --sync waits for the pointer to move, which it does not when it is there.
        move = [] if "X=%d\nY=%d\n" % (x, y) in where else ["mousemove", "--sync", str(x), str(y)]
        subprocess.run(["xdotool"] + move + ["click", "1"], env=self.env, check=True)

    # -- the steps every case shares

    def dialog(self):
        return self.wait_window(DIALOG_CLASS, CAPTION, "the start-up dialog")

    def pass_dialog(self):
        """Ends the start-up dialog with its button (space) and returns the main window."""
        self.dialog()
        self.keys("space")
        return self.wait_window(CLASS_NAME, CAPTION, "the main window")

    def client_origin(self, window):
        return window["clientX"], window["clientY"]

    def cells(self, client):
        return self.sheets.read_board(self.screenshot(), client)

    def wait_board(self, what, client, test):
        """Waits until the board on screen satisfies test(cells); returns the cells."""
        def shown():
            cells = self.cells(client)
            return cells if test(cells) else None
        return wait_until(shown, TIMEOUT, what, every=0.05)

    def overlay_shown(self, client, name):
        return self.sheets.overlay_shown(self.screenshot(), client, name)

    def new_game(self):
        self.keys("alt+g", "n")

    def start_playing(self, past=0):
        """Passes the dialog, starts a game and waits for the head to move right along the top
        row beyond column `past`; returns the client area's origin."""
        client = self.client_origin(self.pass_dialog())
        self.new_game()
        self.wait_board("the snake moving right along the top row", client,
                        lambda cells: find_tile(cells, HEAD_RIGHT, rows=[0],
                                                columns=range(past + 1, BOARD_COLUMNS)))
        return client

    def leave_the_board(self):
        """Passes the dialog, starts a game and, once the snake moves, steers it up off the
        board: the end-of-game message box follows."""
        self.start_playing()
        self.keys("Up")

    def game_over_score(self, reasons=("outside",)):
        """Waits for the end-of-game message box and returns the score it reports."""
        box = self.wait_window(DIALOG_CLASS, REPORT_TITLE, "the end-of-game message box")
        texts = [c["text"] for c in box["children"]
                 if c["class"].upper() == "STATIC" and c["text"]]
        pattern = r"< (?:%s) >  Score:(\d+) +Time: .*" % "|".join(
            {"outside": "Snake outside", "bitten": "Bitten snake"}[r] for r in reasons)
        match = texts and re.fullmatch(pattern, texts[0])
        check(match, "message box texts %r" % texts)
        return int(match.group(1))

    def close_message_box(self):
        self.keys("Return")
        self.wait_gone(DIALOG_CLASS, REPORT_TITLE, "the message box to close")

    def play_one_game(self, *quit_keys):
        """From the start-up dialog, one game that leaves the board; once its message box is
        closed the keys end the program, with exit code 0. Returns the score the box showed."""
        self.leave_the_board()
        score = self.game_over_score()
        self.close_message_box()
        self.keys(*quit_keys)
        check(self.exit_code() == 0, "exit code %d" % self.program.returncode)
        return score

    def menu_marks(self, window, name):
        """Opens the drop-down menu `name` with the mouse, so that no item is highlighted,
        reads each item's check mark off its picture and closes it again: {item: checked}."""
        top = window["y"] + FRAME + CAPTION_BAR
        seen = []

        def bar_items():  # the bar may still be drawing after the last menu or hold
            shot = self.screenshot().crop(window["clientX"], top, window["clientWidth"], MENU_BAR)
            seen[:] = [menu_picture.bar_items(shot)]
            return seen[0] if len(seen[0]) == len(menu_picture.MENU_BAR) else None
        try:
            centres = wait_until(bar_items, 10, "the menu bar's items", every=0.1)
        except Failure:
            raise Failure("menu bar items at %r" % seen[0])
        x, y = window["clientX"] + centres[menu_picture.MENU_BAR.index(name)], top + MENU_BAR // 2
        # Clicks at one place close together in time would make a double click, which opens
        # no menu: the opening and the closing click lie a few pixels apart.
        self.click(x - DOUBLE_CLICK_SPAN, y)
        popup = self.wait_window(MENU_CLASS, None, "the %s menu" % name)
        problems = []

        def read():
            shot = self.screenshot().crop(popup["x"], popup["y"], popup["width"], popup["height"])
            try:
                return menu_picture.check_marks(shot, menu_picture.MENUS[name])
            except Failure as problem:  # not drawn yet, or not as it should be
                problems[:] = [str(problem)]
                return None
        try:
            marks = wait_until(read, 10, "the %s menu's items" % name, every=0.1)
        except Failure:
            raise Failure("the %s menu's picture: %s" % (name, problems[0]))
        self.click(x + DOUBLE_CLICK_SPAN, y)  # the open item of the bar, clicked again, closes it
        self.wait_gone(MENU_CLASS, None, "the %s menu to close" % name)
        return marks


def check_score_file(path, score):
    """The score file a first game left: the best score in slot 2, the other slots 0."""
    with open(path, "rb") as f:
        stored = f.read()
    check(stored == struct.pack("<III", 0, 0, score),
          "score file %s after a best of %d" % (stored.hex(), score))


# ---- the cases -------------------------------------------------------------------------


def case_dialog(s, ending):
    """The dialog comes first and alone; Return and Escape leave it open (its button is no
    default button, and the game ignores the OK and cancel commands they send); its button,
    clicked with the mouse or pressed with Space, ends it and the main window follows."""
    s.start()
    dialog = s.dialog()
    # Windows adds WS_CLIPSIBLINGS to a top-level window and DS_3DLOOK to a dialog.
    check(dialog["style"] & ~(WS_CLIPSIBLINGS | 0x4) == 0x90C008C0,
          "dialog style %#x" % dialog["style"])
    check(s.probe(CLASS_NAME, None) is None, "the main window exists while the dialog is open")
    controls = {(c["class"].upper(), c["text"]): c for c in dialog["children"]}
    button = controls.get(("BUTTON", "OK, Ready"))
    check(button is not None, "no \"OK, Ready\" button among %r" % list(controls))
    check(button["id"] == 103 and button["style"] == WS_CHILD | WS_VISIBLE,
          "button id %d style %#x" % (button["id"], button["style"]))
    statics = [c for c in dialog["children"] if c["class"].upper() == "STATIC" and not c["text"]]
    picture = [c for c in statics if c["style"] & 0x1F == SS_BITMAP]
    icon = [c for c in statics if c["style"] & 0x1F == SS_ICON]
    check(len(picture) == 1 and len(icon) == 1, "picture and icon controls: %r" % statics)
    title = s.sheets.dial
    picture = picture[0]
    check(picture["exStyle"] & WS_EX_STATICEDGE, "the picture has no static edge")
    check((picture["x"], picture["y"], picture["width"], picture["height"]) ==
          DIALOG_PICTURE_AT + (title.width, title.height),
          "picture control at (%d, %d), %dx%d, for a %dx%d picture" % (
              picture["x"], picture["y"], picture["width"], picture["height"], title.width,
              title.height))
    check((icon[0]["x"], icon[0]["y"]) == DIALOG_ICON_AT, "icon control at (%d, %d)" % (
        icon[0]["x"], icon[0]["y"]))

    s.keys("Return", "Escape")
    # Neither key may end the dialog: it stays, and no main window comes.
    holds("Return or Escape ended the dialog", lambda: s.probe(DIALOG_CLASS, CAPTION) and
          s.probe(CLASS_NAME, None) is None, seconds=2)

    if ending == "click":
        s.click(dialog["clientX"] + button["x"] + button["width"] // 2,
                dialog["clientY"] + button["y"] + button["height"] // 2)
    else:
        s.keys("space")  # the button has the focus
    s.wait_window(CLASS_NAME, CAPTION, "the main window after the %s" % ending)
    check(s.probe(DIALOG_CLASS, CAPTION) is None, "the dialog is still open")
    s.keys("Escape")
    check(s.exit_code() == 0, "exit code %d" % s.program.returncode)


def case_window(s):
    """Class, caption, style, position and size of the main window on a 1024 x 768 screen,
    as Windows and as the X server see it."""
    s.start()
    window = s.pass_dialog()
    check(window["class"] == CLASS_NAME, "class %r" % window["class"])
    check(window["text"] == CAPTION, "caption %r" % window["text"])
    check(window["style"] & ~WS_CLIPSIBLINGS == PLAIN_STYLE, "style %#x" % window["style"])
    check(window["exStyle"] & ~0x100 == 0, "extended style %#x" % window["exStyle"])
    geometry = (window["x"], window["y"], window["width"], window["height"])
    check(geometry == WINDOW, "window at %r, not %r" % (geometry, WINDOW))
    client = (window["clientX"], window["clientY"], window["clientWidth"], window["clientHeight"])
    check(client == CLIENT, "client area %r, not %r" % (client, CLIENT))

    ids = [str(i) for i in wait_until(
        lambda: s.display.windows("^" + re.escape(CAPTION) + "$"), TIMEOUT, "the X window",
        every=0.1)]
    check(len(ids) == 1, "X windows named like the caption: %r" % ids)
    info = subprocess.run(["xwininfo", "-id", ids[0]], env=s.env, capture_output=True,
                          text=True).stdout
    fields = {k.strip(): v.strip() for k, v in re.findall(r"^\s*([^:\n]+):\s*(.*)$", info, re.M)}
    x_geometry = tuple(int(fields[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                                  "Width", "Height"))
    check(x_geometry == WINDOW, "X window %r" % (x_geometry,))
    name = subprocess.run(["xprop", "-id", ids[0], "WM_NAME"], env=s.env, capture_output=True,
                          text=True).stdout
    check(('"%s"' % CAPTION) in name, "X window name: %s" % name.strip())
    # The class icon is the one the start-up dialog loaded: the X window shows an image of
    # res/france.ico, pixel for pixel.
    out = subprocess.run(["xprop", "-id", ids[0], "-notype", "32c", "_NET_WM_ICON"], env=s.env,
                         capture_output=True, text=True).stdout
    values = [int(v) for v in re.findall(r"\d+", out.partition("=")[2])]
    images = read_icon_images(os.path.join(s.res, "france.ico"))
    icons = x_icons(values)
    check(any(images.get((width, height)) == pixels for width, height, pixels in icons),
          "the window's icons %r are not images of france.ico %r" % (
              [icon[:2] for icon in icons], sorted(images)))
    s.keys("Escape")
    check(s.exit_code() == 0, "exit code %d" % s.program.returncode)


def case_pixels(s):
    """The first picture: every board cell empty but the snake's head in the top-left
    corner, and the status strip with the score 0 and the best score from the file, all
    exactly as the sheets draw them."""
    set_best_score(s.game, 305)
    s.start()
    window = s.pass_dialog()
    client = s.client_origin(window)
    expected = [[EMPTY] * BOARD_COLUMNS for _ in range(BOARD_ROWS)]
    expected[0][0] = HEAD_RIGHT
    try:
        s.wait_board("the first board", client, lambda cells: cells == expected)
    except Failure:
        cells = s.cells(client)
        wrong = [(x, y, cells[y][x]) for y in range(BOARD_ROWS) for x in range(BOARD_COLUMNS)
                 if cells[y][x] != expected[y][x]]
        raise Failure("board cells that differ (x, y, tile shown): %r" % wrong[:20])

    # The client area is 471 rows high, so the strip shows its rows 448 to 470; the rate
    # and clock fields change with time and are left out.
    area = client + (window["clientWidth"], window["clientHeight"])

    def wrong_strip_pixels():
        return s.sheets.strip_differences(s.screenshot(), area, 0, 305, CHANGING)

    try:
        wait_until(lambda: not wrong_strip_pixels(), 10, "the status strip", every=0.1)
    except Failure:
        wrong = wrong_strip_pixels()
        raise Failure("%d strip pixels differ, first %r" % (len(wrong), wrong[:10]))
    s.keys("Escape")
    check(s.exit_code() == 0, "exit code %d" % s.program.returncode)


def case_play(s):
    """New Game through the menu's mnemonics, the arrow keys steering, and Pause's overlay
    on the board until the game goes on."""
    s.start()
    # The head moves right along the top row, then down after Down, then right after Right.
    client = s.start_playing(past=1)
    s.keys("Down")
    cells = s.wait_board("the head moving down", client,
                         lambda cells: find_tile(cells, HEAD_DOWN, rows=range(2, 28)))
    column = find_tile(cells, HEAD_DOWN)[0][0]
    s.keys("Right")
    s.wait_board("the head moving right again", client, lambda cells: find_tile(
        cells, HEAD_RIGHT, rows=range(2, 28), columns=range(column + 1, 32)))

    def overlay_shown():
        return s.overlay_shown(client, "PauseOverlay")

    s.keys("alt+g", "p")
    wait_until(overlay_shown, TIMEOUT, "the pause overlay", every=0.1)
    # Paused, nothing repaints: the overlay and the snake stay, over three slow ticks.
    before = s.cells(client)
    holds("the overlay or the board changed while paused", lambda: overlay_shown() and
          s.cells(client) == before, seconds=0.6)
    s.keys("alt+g", "p")
    wait_until(lambda: not overlay_shown(), TIMEOUT, "the overlay gone after resuming", every=0.1)
    s.keys("Escape")
    check(s.exit_code() == 0, "exit code %d" % s.program.returncode)


def case_game_over(s):
    """A game that leaves the board shows the report with its title and text, and the
    score file, missing before, then holds the new best in slot 2."""
    score_file = os.path.join(s.res, "snake.sna")
    s.start()
    s.leave_the_board()
    box = s.wait_window(DIALOG_CLASS, REPORT_TITLE, "the end-of-game message box")
    texts = [c["text"] for c in box["children"] if c["class"].upper() == "STATIC" and c["text"]]
    check(len(texts) == 1, "texts in the box: %r" % texts)
    match = re.fullmatch(r"< Snake outside >  Score:(\d+) +Time:  0 mn (\d) s ", texts[0]) or \
        re.fullmatch(r"< Snake outside >  Score:(\d+) +Time:  0 mn (\d\d)s ", texts[0])
    check(match, "message text %r" % texts[0])
    score = int(match.group(1))
    buttons = [c for c in box["children"] if c["class"].upper() == "BUTTON" and c["visible"]]
    check([(b["id"], b["text"]) for b in buttons] == [(1, "OK")], "buttons %r" % buttons)
    icons = [c for c in box["children"] if c["class"].upper() == "STATIC" and
             c["style"] & 0x1F == SS_ICON and c["visible"]]
    check(len(icons) == 1, "the box shows no icon")
    check_score_file(score_file, score)
    s.keys("Return")
    s.wait_gone(DIALOG_CLASS, REPORT_TITLE, "the message box to close")
    s.keys("Escape")
    check(s.exit_code() == 0, "exit code %d" % s.program.returncode)


def cells_under(rectangle, client):
    """(x, y) of the board cells a rectangle on screen (x, y, width, height) covers, wholly or
    in part."""
    left, top = rectangle[0] - client[0], rectangle[1] - client[1]
    right, bottom = left + rectangle[2], top + rectangle[3]
    return [(x, y) for y in range(BOARD_ROWS) for x in range(BOARD_COLUMNS)
            if left < TILE * (x + 1) and TILE * x < right and
            top < TILE * (y + 1) and TILE * y < bottom]


def case_music(s):
    """Music On shows the music overlay on the window during the one-second wait, then the
    whole picture again; the game does not hang without a sound card. All through the wait
    the board where the Option menu was shows the board, not a piece of the closed menu."""
    s.start()
    window = s.pass_dialog()
    client = s.client_origin(window)
    s.wait_board("the first board", client, lambda cells: cells[0][0] == HEAD_RIGHT)
    board = [[EMPTY] * BOARD_COLUMNS for _ in range(BOARD_ROWS)]
    board[0][0] = HEAD_RIGHT

    def overlay_shown():
        return s.overlay_shown(client, "MusicOverlay")

    def overlay_screen():
        shot = s.screenshot()
        return shot if s.sheets.overlay_shown(shot, client, "MusicOverlay") else None

    s.keys("alt+o")
    menu = s.wait_window(MENU_CLASS, None, "the Option menu")
    under = cells_under((menu["x"], menu["y"], menu["width"], menu["height"]), client)
    check(under, "the Option menu at %r covers no cell" % menu)
    s.keys("m")
    # The overlay is on screen for one second only, so look often.
    shot = wait_until(overlay_screen, 10, "the music overlay", every=0.02)
    while shot is not None:
        cells = s.sheets.read_board(shot, client)
        wrong = [(x, y, cells[y][x]) for x, y in under if cells[y][x] != board[y][x]]
        check(not wrong, "during the wait, cells the menu covered show %r" % wrong[:10])
        shot = overlay_screen()
    wait_until(lambda: not overlay_shown(), TIMEOUT, "the music overlay gone", every=0.1)
    cells = s.cells(client)
    check(cells[0][0] == HEAD_RIGHT and
          find_tile(cells, -1) == [], "the board after the music overlay: %r" % cells[:2])
    s.keys("Escape")
    check(s.exit_code() == 0, "exit code %d" % s.program.returncode)


def case_maze(s):
    """Option > Maze through the mnemonics scatters walls over a new board and stops the
    game: the snake waits in the top-left corner."""
    s.start()
    client = s.start_playing(past=1)
    s.keys("alt+o", "z")
    cells = s.wait_board("walls on the board", client, lambda cells: find_tile(cells, WALL))
    check(cells[0][0] == HEAD_RIGHT, "the snake is not back in its corner")
    check(find_tile(cells, -1) == [], "cells that show no tile: %r" % find_tile(cells, -1))
    holds("the board changed after Maze", lambda: s.cells(client) == cells,
          seconds=0.6)  # three slow ticks
    s.keys("Escape")
    check(s.exit_code() == 0, "exit code %d" % s.program.returncode)


def case_no_display(s):
    """With no X server at all, the program ends at once with a non-zero exit code instead
    of running on without a window. probe.exe first shows that this Wine session really
    cannot open a window."""
    check(s.run_probe("--display") == {"display": False},
          "Wine opens windows without a display")
    started = time.monotonic()
    s.start()
    code = s.exit_code(timeout=TIMEOUT)
    took = time.monotonic() - started
    check(code != 0, "exit code 0 without a display")
    check(took < 10, "snake.exe took %.1f s to end without a display" % took)


def case_menu_checks(s):
    """Each item's check mark, read off the picture of its open menu: at start only Speed
    Slow; the three speeds move together; Old apple, Maze and Music follow their options;
    Pause is checked only while a game is paused."""
    s.start()
    window = s.pass_dialog()
    client = s.client_origin(window)
    s.wait_board("the first board", client, lambda cells: cells[0][0] == HEAD_RIGHT)
    checked = {"Speed Slow"}

    def expect(menu):
        marks = s.menu_marks(window, menu)
        wrong = {item: shown for item, shown in marks.items() if shown != (item in checked)}
        check(not wrong, "%s menu: check marks shown (True) or missing (False): %r, after %r"
              % (menu, wrong, steps))

    steps = ["start"]
    expect("Game")
    expect("Option")
    for key, speed in (("d", "Speed Medium"), ("f", "Speed Fast"), ("s", "Speed Slow")):
        s.keys("alt+o", key)
        steps.append(speed)
        checked -= {"Speed Slow", "Speed Medium", "Speed Fast"}
        checked.add(speed)
        expect("Option")
    for key, option in (("o", "Old apple"), ("z", "Maze"), ("m", "Music On/Off")):
        for on in (True, False):
            s.keys("alt+o", key)
            steps.append(option + (" on" if on else " off"))
            (checked.add if on else checked.discard)(option)
            expect("Option")
    s.new_game()
    steps.append("New Game")
    expect("Game")
    for paused in (True, False):
        s.keys("alt+g", "p")
        steps.append("Pause" if paused else "Pause again")
        (checked.add if paused else checked.discard)("Pause On/Off")
        expect("Game")
    s.keys("Escape")
    check(s.exit_code() == 0, "exit code %d" % s.program.returncode)


HEADINGS = {HEAD_RIGHT: "Right", HEAD_DOWN: "Down", HEAD_LEFT: "Left", HEAD_UP: "Up"}


def eat_an_apple(s, client, timeout=90):
    """Steers the snake to the nearest apple until it has eaten one; returns the heading."""
    deadline = time.monotonic() + timeout
    cells = s.cells(client)
    while time.monotonic() < deadline:
        found = heads(cells)
        check(len(found) == 1, "heads on the board: %r" % found)
        head, heading = found[0][0], HEADINGS[found[0][1]]
        apples = [(x, y) for y in range(BOARD_ROWS) for x in range(BOARD_COLUMNS)
                  if cells[y][x] in APPLES]
        way = next_turn(cells, head, heading, nearest_apple(cells, head))
        if way != heading:
            s.keys(way)
        cells = s.wait_board("the head to move", client,
                             lambda c: len(heads(c)) == 1 and heads(c)[0][0] != head)
        if heads(cells)[0][0] in apples:
            return HEADINGS[heads(cells)[0][1]]
    raise Failure("no apple eaten in %d s" % timeout)


def case_sound(s):
    """What the game plays, heard through Wine's ALSA driver: nothing before the first apple,
    the pop when one is eaten, the end sound when the game ends, nothing for Music On (the
    MIDI music needs the ALSA sequencer, which a machine without the kernel's sequencer
    lacks), and the thank-you when the program closes; each recording is the sound of its
    wave, not silence, and of its length."""
    heard = os.path.join(s.folder, "heard")
    audio.configure(s.folder, heard)
    sources = {name: audio.wave_envelope(os.path.join(s.game, path))
               for name, path in WAVES.items()}
    s.start()
    client = s.start_playing()
    check(audio.recordings(heard) == [], "sounds before any apple: %r" % audio.recordings(heard))
    heading = eat_an_apple(s, client)
    wait_until(lambda: audio.recordings(heard), 10, "the pop's recording", every=0.05)
    s.keys(BACK[heading])  # back into its own body: bitten
    s.game_over_score(reasons=("bitten", "outside"))

    def end_heard():  # the last stream is the end sound, played to its end
        played = audio.recordings(heard)
        return played if audio.identify(played[-1], sources)[0] == "end" else None
    through_end = wait_until(end_heard, 10, "the end sound's recording", every=0.1)
    s.close_message_box()
    s.keys("alt+o", "m")
    wait_until(lambda: s.overlay_shown(client, "MusicOverlay"), 10, "the music overlay",
               every=0.02)
    wait_until(lambda: not s.overlay_shown(client, "MusicOverlay"), TIMEOUT,
               "the music overlay gone", every=0.1)
    after_music = audio.recordings(heard)
    s.keys("alt+g", "x")
    check(s.exit_code() == 0, "exit code %d" % s.program.returncode)
    played = audio.recordings(heard)
    check(after_music == through_end and len(played) == len(through_end) + 1,
          "streams up to the end sound %d, after the music %d, at exit %d" % (
              len(through_end), len(after_music), len(played)))
    named = []
    for path in played:
        name, scores = audio.identify(path, sources)
        named.append(name)
        check(name is not None, "%s is none of the waves: %r" % (os.path.basename(path), scores))
    # The pop for each apple the snake ate, then the end of the game, then the thank-you.
    check(len(named) >= 3 and set(named[:-2]) == {"pop"} and named[-2:] == ["end", "thank-you"],
          "sounds heard, in order: %r" % named)


def case_drives_alike(s):
    """Played for a minute at random, with every command and New Game after each end, while
    it records: snake-headless replays the session to the same games, every report as the
    Windows game showed it, and leaves the same score file."""
    check(s.args.headless, "this case needs --headless, the snake-headless binary")
    s.start("--record", "played.session")
    s.pass_dialog()
    shown = []  # the reports the game's message boxes showed, in order

    def close_report():
        box = s.probe(DIALOG_CLASS, REPORT_TITLE)
        if box is None:
            return False
        shown.extend(c["text"] for c in box["children"]
                     if c["class"].upper() == "STATIC" and c["text"])
        s.close_message_box()
        return True

    checked = time.monotonic()
    for action, pause in sessions.random_play(14, 60, time.monotonic):
        if time.monotonic() - checked > 1.0:  # a probe takes a Wine process of its own
            checked = time.monotonic()
            if close_report():
                s.new_game()
        if action in sessions.MENU_KEYS:
            menu, item = sessions.MENU_KEYS[action]
            s.keys("alt+" + menu, item)
        else:
            s.keys(action)
        time.sleep(pause)
    recording = os.path.join(s.game, "played.session")

    def choose(name):
        menu, item = sessions.MENU_KEYS[name]
        s.keys("alt+" + menu, item)
    sessions.reach_every_command(lambda: sessions.commands(recording), choose, close_report)
    wait_until(lambda: not close_report(), TIMEOUT, "every report closed", every=0.5)
    s.keys("Escape")
    check(s.exit_code() == 0, "exit code %d" % s.program.returncode)

    sessions.replays_alike(s.args.headless, recording, shown)


def case_elsewhere(s):
    """Started from another folder than its own, snake.exe still finds its pictures and sounds
    beside it and keeps the best score there; a session named on its command line lands where
    it was started."""
    s.cwd = s.folder
    s.start("--record", "mine.session")
    score = s.play_one_game("Escape")
    check_score_file(os.path.join(s.res, "snake.sna"), score)
    check(sessions.session_ended(os.path.join(s.folder, "mine.session")),
          "no whole session where the game was started")
    check(not os.path.exists(os.path.join(s.folder, "res")), "a res folder where it started")


def case_replay_escape(s):
    """A replay leaves the player's score file as it was, and Escape on its message box ends
    the replay there, long before the box's recorded minute."""
    check(s.args.headless, "this case needs --headless, the snake-headless binary")
    recording = sessions.record_script(s.args.headless, sessions.LONG_BOX_SCRIPT, s.game,
                                       "long_box")
    set_best_score(s.game, 163)
    player = os.path.join(s.res, "snake.sna")
    with open(player, "rb") as f:
        before = f.read()
    s.start("--replay", recording)
    s.wait_window(DIALOG_CLASS, REPORT_TITLE, "the replay's message box")
    closed = time.monotonic()
    s.keys("Escape")
    check(s.exit_code() == 0, "exit code %d" % s.program.returncode)
    check(time.monotonic() - closed < 15, "the replay went on after Escape on its message box")
    with open(player, "rb") as f:
        check(f.read() == before, "the replay changed the player's score file")


def case_application_data(s):
    """Where the program's folder cannot be written (Program Files, say), the best score is
    kept in the player's application data, %APPDATA%\\Snake\\res\\snake.sna."""
    if os.geteuid() == 0:
        # Permissions do not stop root: the game's res folder is mounted read-only in a mount
        # namespace of its own, where the prefix's wineserver, which opens the files for the
        # program, runs (started there before anything else of Wine).
        if subprocess.run(["unshare", "-m", "true"], capture_output=True).returncode != 0:
            why = "root without a mount namespace cannot make a folder unwritable"
            check(skipping_allowed(), why + " (with CI=true nothing is skipped)")
            raise Skip(why)
        s.start_wineserver("unshare", "-m", "sh", "-c",
                           'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && '
                           'exec "$@"', s.res)
    else:
        os.chmod(s.res, 0o555)
    s.start()
    score = s.play_one_game("Escape")
    os.chmod(s.res, 0o755)
    check(not os.path.exists(os.path.join(s.res, "snake.sna")), "a score file beside the game")
    kept = [os.path.join(d, f) for d, _, files in os.walk(os.path.join(s.prefix, "drive_c"))
            for f in files if f == "snake.sna"]
    check(len(kept) == 1 and kept[0].endswith(os.path.join("AppData", "Roaming", "Snake", "res",
                                                           "snake.sna")),
          "score files in the prefix: %r" % kept)
    check_score_file(kept[0], score)


def unpack_package(s):
    """The package unpacked into the case's game folder, emptied first; returns the names
    it holds."""
    shutil.rmtree(s.game)
    os.makedirs(s.game)
    with zipfile.ZipFile(s.args.package) as package:
        names = sorted(package.namelist())
        package.extractall(s.game)
    return names


def case_package(s):
    """The zip for Windows players, unpacked into an empty folder, holds Snake\\ with
    snake.exe (stripped), README.txt and LICENSE.txt (Windows line ends, the licence naming
    the parts linked in) and the game's pictures and sounds as the tree has them, and no score
    file; the game plays from there: the dialog, a game to its message box, the best score
    kept beside it, and Exit with exit code 0."""
    check(os.path.isfile(s.args.package), "%s has not been built (the windows_zip target)"
          % s.args.package)
    names = unpack_package(s)
    expected = sorted(["Snake/snake.exe", "Snake/README.txt", "Snake/LICENSE.txt"] +
                      ["Snake/" + name for name in PICTURES + SOUNDS])
    check(names == expected, "the package holds %r" % names)
    folder = os.path.join(s.game, "Snake")
    for name in PICTURES + SOUNDS:
        with open(os.path.join(folder, name), "rb") as a, \
                open(os.path.join(s.args.source, name), "rb") as b:
            check(a.read() == b.read(), "%s differs from the tree's" % name)
    for text in ("README.txt", "LICENSE.txt"):
        with open(os.path.join(folder, text), "rb") as f:
            lines = f.read()
        check(lines and lines.count(b"\n") == lines.count(b"\r\n"),
              "%s has line ends other than CRLF" % text)
    with open(os.path.join(folder, "LICENSE.txt"), "rb") as f:
        licence = f.read().decode()
    for part in ("MIT License", "stb_image", "MinGW-w64", "GCC Runtime Library Exception"):
        check(part in licence, "LICENSE.txt does not name %s" % part)
    with open(os.path.join(folder, "snake.exe"), "rb") as f:
        exe = f.read()
    # The COFF header's symbol count, after the PE signature: none once stripped.
    header = struct.unpack_from("<I", exe, 0x3C)[0] + 4
    check(struct.unpack_from("<I", exe, header + 12)[0] == 0, "snake.exe is not stripped")
    s.exe, s.game = os.path.join(folder, "snake.exe"), folder
    s.start()
    score = s.play_one_game("alt+g", "x")
    check_score_file(os.path.join(folder, "res", "snake.sna"), score)


def case_score_flush(s):
    """A new best score reaches the disk before the message box: the program's write to
    res\\snake.sna is followed by a flush of that file (strace, attached to snake.exe,
    sees fsync)."""
    path = os.path.join(s.res, "snake.sna")
    s.start()
    calls = s.trace_file_calls(path)
    score = s.play_one_game("Escape")
    try:
        s.tracer.wait(TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure("strace did not end with the program")
    calls = calls()
    writes = [i for i, (name, result) in enumerate(calls) if "write" in name and result == 4]
    flushes = [i for i, (name, result) in enumerate(calls) if name in ("fsync", "fdatasync")
               and result == 0]
    check(writes and flushes and flushes[-1] > writes[-1],
          "calls on the score file: %r" % calls)
    check_score_file(path, score)


# ---- file faults: what stands in a file's place --------------------------------------------


def remove(path):
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path)
    elif os.path.lexists(path):
        os.remove(path)


def truncate(path):
    with open(path, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(data[:len(data) // 2])


def replace_with(make):
    def fault(path):
        remove(path)
        make(path)
    return fault


FAULTS = {
    "missing": remove,
    "empty": lambda path: open(path, "wb").close(),
    "truncated": truncate,
    "directory": replace_with(os.mkdir),
    "fifo": replace_with(os.mkfifo),  # Wine's Z: drive maps /, so the pipe is the file
    "dev_zero": replace_with(lambda path: os.symlink("/dev/zero", path)),
    "unreadable": lambda path: os.chmod(path, 0),
}
# Faults after which the score file is a file the game can write.
WRITABLE_SCORE = {"missing", "empty", "truncated"}
FAULTY_FILES = {"game_files": PICTURES + SOUNDS, "score": [SCORE_FILE]}


def kind_of(path):
    """What stands at the path, as a fault leaves it: its type, and for a file its mode and
    bytes."""
    if not os.path.lexists(path):
        return "missing"
    if os.path.islink(path):
        return "link to " + os.readlink(path)
    info = os.stat(path)
    if not os.path.isfile(path):
        return "mode %o" % info.st_mode
    if not info.st_mode & 0o444:  # unreadable to anyone but root: opened by no one else
        return "file %o" % info.st_mode
    with open(path, "rb") as f:
        return "file %o %s" % (info.st_mode, f.read().hex())


def fault_case(fault, group):
    """The files of the group (every picture and sound, or the score file) with the fault:
    the game still shows its dialog and window, plays a game to its message box, switches the
    music on and closes with exit code 0; the faulty files are left as they were, and the new
    best score is kept unless the score file is the faulty one."""
    def case(s):
        if group == "score":
            set_best_score(s.game, 7)  # an old best, below any score once the file is faulty
        if fault == "unreadable" and os.geteuid() == 0:
            # Root reads a file whatever its mode: the session is user 65534's then.
            s.run_as(*UNPRIVILEGED)
        names = FAULTY_FILES[group]
        for name in names:
            FAULTS[fault](os.path.join(s.game, name))
        left = {name: kind_of(os.path.join(s.game, name)) for name in names}
        s.start()
        uid = os.stat("/proc/%d" % s.program.pid).st_uid
        check(uid == s.as_user.get("user", os.geteuid()), "snake.exe runs as user %d" % uid)
        s.pass_dialog()
        s.new_game()
        s.keys("Up")
        score = s.game_over_score()
        s.close_message_box()
        s.keys("alt+o", "m", "Escape")  # Escape waits out Music On's one-second hold
        check(s.exit_code() == 0, "exit code %d" % s.program.returncode)
        print("%s %s: snake.exe played on and ended cleanly (as user %d)" % (group, fault, uid))
        keeps = group != "score" or fault in WRITABLE_SCORE
        for name in names:
            if name != SCORE_FILE or not keeps:
                now = kind_of(os.path.join(s.game, name))
                check(now == left[name], "%s was %s, is %s" % (name, left[name], now))
        if keeps:
            with open(os.path.join(s.game, SCORE_FILE), "rb") as f:
                stored = f.read()
            check(stored[8:12] == struct.pack("<I", score),
                  "score file %s after a best of %d" % (stored.hex(), score))
    case.__doc__ = fault_case.__doc__
    return case


def exit_through_menu(s):
    """Game > Exit; all through the closing second, once the menu bar shows the menu closed,
    the cells the Game menu covered show the board, not a piece of the closed menu."""
    window = s.probe(CLASS_NAME, CAPTION)
    client = s.client_origin(window)
    s.wait_board("the first board", client, lambda cells: cells[0][0] == HEAD_RIGHT)
    bar = (window["clientX"], window["y"] + FRAME + CAPTION_BAR, window["clientWidth"], MENU_BAR)
    closed = s.screenshot().block(*bar)  # no item of the bar highlighted
    s.keys("alt+g")
    menu = s.wait_window(MENU_CLASS, None, "the Game menu")
    under = cells_under((menu["x"], menu["y"], menu["width"], menu["height"]), client)
    elsewhere = [(x, y) for y in range(BOARD_ROWS) for x in range(BOARD_COLUMNS)
                 if (x, y) not in under and (x, y) != (0, 0)]
    s.keys("x")
    held = 0
    while s.program.poll() is None:
        shot = s.screenshot()
        cells = s.sheets.read_board(shot, client)
        # The window is still there, with its menu closed.
        if shot.block(*bar) == closed and all(cells[y][x] == EMPTY for x, y in elsewhere):
            held += 1
            wrong = [(x, y, cells[y][x]) for x, y in under
                     if cells[y][x] not in (EMPTY, HEAD_RIGHT)]
            check(not wrong, "while closing, cells the menu covered show %r" % wrong[:10])
    check(held, "the window was not seen with its menu closed while the game closed")


def close_box(s):
    window = s.probe(CLASS_NAME, CAPTION)
    # The close button, drawn by Wine at the right end of the caption bar.
    s.click(window["x"] + window["width"] - 14, window["y"] + 13)


# ---- the gamepad ---------------------------------------------------------------------------

# XInput's button bits (xinput.h).
PAD_DPAD_UP, PAD_DPAD_DOWN, PAD_DPAD_LEFT, PAD_DPAD_RIGHT = 0x0001, 0x0002, 0x0004, 0x0008
PAD_START, PAD_BACK, PAD_LEFT_THUMB, PAD_RIGHT_THUMB = 0x0010, 0x0020, 0x0040, 0x0080
PAD_LEFT_SHOULDER, PAD_RIGHT_SHOULDER = 0x0100, 0x0200
PAD_A, PAD_B, PAD_X, PAD_Y = 0x1000, 0x2000, 0x4000, 0x8000
PAD_IDLE_BUTTONS = (PAD_B, PAD_X, PAD_Y, PAD_BACK, PAD_LEFT_THUMB, PAD_RIGHT_THUMB,
                    PAD_LEFT_SHOULDER, PAD_RIGHT_SHOULDER)


def mapped_xinput(s):
    """The XInput DLLs this session's snake.exe has mapped (under Wine, a DLL is a file its
    process maps); other cases' sessions, run at the same time, have prefixes of their own."""
    found, prefix = set(), ("WINEPREFIX=%s" % s.prefix).encode()
    for pid in (name for name in os.listdir("/proc") if name.isdigit()):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if b"snake.exe" not in f.read():
                    continue
            with open("/proc/%s/environ" % pid, "rb") as f:
                if prefix not in f.read().split(b"\0"):
                    continue
            with open("/proc/%s/maps" % pid) as f:
                found |= {line.split()[-1] for line in f if "xinput" in line.lower()}
        except OSError:
            pass  # gone meanwhile
    return sorted(found)


class StandInPad:
    """The pad of tests/e2e_wine/xinput_stand_in.cpp, put beside snake.exe as its xinput1_4.dll
    with Wine told to take it over its own: each step is a state of the pad in slot 0, written
    whole into the file it reads, and waited for until the stand-in has answered it."""

    def __init__(self, s, dll):
        shutil.copy(dll, os.path.join(s.game, "xinput1_4.dll"))
        self.path = os.path.join(s.folder, "pad.txt")
        s.env["WINEDLLOVERRIDES"] += ";xinput1_4=n"
        s.env["SNAKE_TEST_PAD"] = "Z:" + self.path.replace("/", "\\")
        self.step, self.buttons, self.stick = 0, 0, (0, 0)
        self.set(0, 0, 0, wait=False)  # the game is not started yet

    def set(self, buttons, x, y, wait=True):
        self.step += 1
        self.buttons, self.stick = buttons, (x, y)
        with open(self.path + ".new", "w") as f:
            f.write("%d %x %d %d\n" % (self.step, buttons, x, y))
        os.replace(self.path + ".new", self.path)
        if wait:
            def seen():
                try:
                    with open(self.path + ".seen") as f:
                        return int(f.read().strip() or 0) >= self.step
                except (OSError, ValueError):
                    return False
            wait_until(seen, TIMEOUT, "the game to poll the pad's step %d" % self.step,
                       every=0.01)

    def press(self, *buttons):
        """Each button pressed and let go, the stick where it is."""
        for button in buttons:
            self.set(button, *self.stick)
            self.set(0, *self.stick)

    def move(self, x, y):
        """The left stick to (x, y), y up, as XInput has it."""
        self.set(self.buttons, x, y)


def case_pad(s):
    """A pad (XInput, here a stand-in for it) plays the game as the keyboard and the menu do: A
    passes the start-up dialog, where nothing else does; the d-pad and the left stick steer;
    Start pauses and resumes; A closes the end-of-game message box, where Start and the d-pad
    do nothing; no other button does anything and none ends the game."""
    pad = StandInPad(s, os.path.join(os.path.dirname(os.path.abspath(s.args.probe)),
                                     "xinput1_4.dll"))
    s.start()
    s.dialog()
    pad.press(PAD_START, PAD_DPAD_DOWN, PAD_DPAD_RIGHT, *PAD_IDLE_BUTTONS)
    pad.move(32767, 0)
    pad.move(0, 0)
    holds("a button other than A ended the dialog",
          lambda: s.probe(CLASS_NAME, CAPTION) is None and s.probe(DIALOG_CLASS, CAPTION),
          seconds=0.5)
    check(any(name.endswith("game/xinput1_4.dll") for name in mapped_xinput(s)),
          "the stand-in XInput is not loaded: %r" % mapped_xinput(s))
    pad.press(PAD_A)
    client = s.client_origin(s.wait_window(CLASS_NAME, CAPTION, "the main window"))
    s.wait_gone(DIALOG_CLASS, CAPTION, "the dialog to go")
    s.new_game()
    s.wait_board("the snake moving right along the top row", client,
                 lambda cells: find_tile(cells, HEAD_RIGHT, rows=[0], columns=range(2, 32)))
    pad.press(PAD_DPAD_DOWN)
    cells = s.wait_board("the head moving down", client,
                         lambda cells: find_tile(cells, HEAD_DOWN, rows=range(2, 28)))
    column = find_tile(cells, HEAD_DOWN)[0][0]
    pad.move(-30000, 0)  # the stick to the left, and held there
    s.wait_board("the head moving left", client, lambda cells: find_tile(
        cells, HEAD_LEFT, rows=range(2, 28), columns=range(0, column)))
    pad.move(-12000, 0)  # back through the dead zone: nothing
    pad.move(0, 0)

    def overlay_shown():
        return s.overlay_shown(client, "PauseOverlay")

    pad.press(PAD_START)
    wait_until(overlay_shown, TIMEOUT, "the pause overlay", every=0.1)
    before = s.cells(client)
    pad.press(*PAD_IDLE_BUTTONS)
    holds("the overlay or the board changed while paused", lambda: overlay_shown() and
          s.cells(client) == before, seconds=0.6)
    pad.press(PAD_START)
    wait_until(lambda: not overlay_shown(), TIMEOUT, "the overlay gone after resuming", every=0.1)

    pad.move(0, 32767)  # up, out at the top of the board
    s.game_over_score()
    pad.move(0, 0)
    pad.press(PAD_START, PAD_DPAD_LEFT, *PAD_IDLE_BUTTONS)
    holds("a button other than A closed the message box",
          lambda: s.probe(DIALOG_CLASS, REPORT_TITLE), seconds=0.5)
    pad.press(PAD_A)
    s.wait_gone(DIALOG_CLASS, REPORT_TITLE, "the message box to close")
    pad.press(*PAD_IDLE_BUTTONS)
    check(s.program.poll() is None, "a pad's button ended the game")
    s.keys("Escape")
    check(s.exit_code() == 0, "exit code %d" % s.program.returncode)


def case_pad_absent(s):
    """Without a pad, XInput is not loaded: not at start, not in the main window, not when the
    system says its devices changed."""
    s.start()
    s.pass_dialog()
    check(not mapped_xinput(s), "without a pad XInput is loaded: %r" % mapped_xinput(s))
    check(s.run_probe("--devices-changed")["sent"], "WM_DEVICECHANGE was not sent")
    check(not mapped_xinput(s), "XInput is loaded once the devices changed: %r" %
          mapped_xinput(s))
    s.keys("Escape")
    check(s.exit_code() == 0, "exit code %d" % s.program.returncode)


def exit_case(*steps):
    """A case in which the steps (key names, or a function of the session) end the program
    with exit code 0."""
    def case(s):
        s.start()
        s.pass_dialog()
        for step in steps:
            step(s) if callable(step) else s.keys(step)
        check(s.exit_code() == 0, "exit code %d" % s.program.returncode)
    return case


CASES = {
    "dialog": lambda s: case_dialog(s, "click"),
    "dialog_space": lambda s: case_dialog(s, "space"),
    "window": case_window,
    "pixels": case_pixels,
    "play": case_play,
    "game_over": case_game_over,
    "music": case_music,
    "maze": case_maze,
    "exit_menu": exit_case(exit_through_menu),
    "exit_escape": exit_case("Escape"),
    "exit_close_box": exit_case(close_box),
    "no_display": case_no_display,
    "menu_checks": case_menu_checks,
    "sound": case_sound,
    "package": case_package,
    "score_flush": case_score_flush,
    "drives_alike": case_drives_alike,
    "elsewhere": case_elsewhere,
    "replay_escape": case_replay_escape,
    "application_data": case_application_data,
    "pad": case_pad,
    "pad_absent": case_pad_absent,
}
for _fault in FAULTS:
    for _group in FAULTY_FILES:
        CASES["fault_%s_%s" % (_fault, _group)] = fault_case(_fault, _group)
# Cases whose session has no display at all.
NO_DISPLAY = {"no_display"}


def run_case(args):
    """Runs the case in a fresh session; once more only when its X server, wineserver or copy
    of the prefix could not start (CannotStart), saying so for setup.sh's summary."""
    case = CASES[args.case]
    for attempt in (1, 2):
        folder = tempfile.mkdtemp(prefix="snake-wine-%s-" % args.case)
        started = time.monotonic()
        session, outcome = None, None
        try:
            session = Session(args, folder, display=args.case not in NO_DISPLAY)
            case(session)
            outcome = 0
        except Skip as reason:
            print("SKIP: %s: %s" % (args.case, reason))
            outcome = SKIP
        except CannotStart as why:  # the ground, not the game: once more on a fresh one
            print("%s: the session could not start after %.1f s: %s (files in %s)" % (
                args.case, time.monotonic() - started, why, folder))
            if attempt == 1:
                run_again_said(why)
        except Exception as error:
            detail = str(error) if isinstance(error, Failure) else traceback.format_exc()
            print("%s failed after %.1f s: %s (files in %s)" % (
                args.case, time.monotonic() - started, detail, folder))
            outcome = 1
        finally:
            if session is not None:
                session.close()  # while the prefix exists: wineserver -k finds its server by it
        shutil.rmtree(os.path.join(folder, "pfx"), ignore_errors=True)  # 600 MB
        if outcome == 0:
            print("%s passed in %.1f s%s" % (args.case, time.monotonic() - started,
                                             " when run again" if attempt == 2 else ""))
        # SNAKE_E2E_KEEP keeps a passed case's last screen and logs; a failed case keeps them.
        if outcome == SKIP or (outcome == 0 and not os.environ.get("SNAKE_E2E_KEEP")):
            shutil.rmtree(folder, ignore_errors=True)
        if outcome is not None:
            return outcome
    return 1


def make_prefix_started(folder):
    """The prefix, made once more only when its X server or its own start failed."""
    for attempt in (1, 2):
        try:
            make_prefix(folder)
            return 0
        except CannotStart as why:
            print("the Wine prefix could not start: %s" % why)
            if attempt == 1:
                run_again_said(why)
    return 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("command", choices=["prefix", "run", "cases"])
    parser.add_argument("case", nargs="?", choices=sorted(CASES))
    parser.add_argument("--exe")
    parser.add_argument("--probe")
    parser.add_argument("--prefix")
    parser.add_argument("--dir")
    parser.add_argument("--source")
    parser.add_argument("--package", help="the Windows package, snake-win32.zip")
    parser.add_argument("--headless", help="snake-headless, which replays a recorded session")
    args = parser.parse_args()
    if args.command == "cases":
        print("\n".join(sorted(CASES)))
        return 0
    check(args.exe, "--exe is needed")
    if not os.path.isfile(args.exe):
        print("FAIL: %s has not been built (cmake --preset win32 && cmake --build --preset win32)"
              % args.exe)
        return 1
    if args.command == "prefix":
        return make_prefix_started(args.dir)
    check(args.case, "which case?")
    if not os.path.isfile(args.probe):
        print("%s is missing: it is built with i686-w64-mingw32-g++" % args.probe)
        return 1
    if not os.path.isdir(os.path.join(args.prefix, "drive_c")):
        print("no finished Wine prefix in %s (the wine_prefix test makes it)" % args.prefix)
        return 1
    return run_case(args)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())
