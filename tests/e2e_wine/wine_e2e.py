#!/usr/bin/env python3
"""End-to-end tests of snake.exe, the Windows program, under Wine on a display of its own.

  wine_e2e.py prefix --exe EXE --dir DIR
      makes the finished Wine prefix that every test copies (once per test run)
  wine_e2e.py run CASE --exe EXE --probe PROBE --prefix DIR --source SRC
      runs one case in a fresh copy of that prefix, on its own Xvfb, in a game folder of
      its own; a failed run is retried once from scratch

Exit code 0 passed, 1 failed, 77 skipped (snake.exe has not been built).

Every wait is on a condition with a timeout. What a window is (class, caption, style,
rectangles, child controls, texts) is read with probe.exe, a small Win32 helper run in
the same Wine session; pixels are read from screenshots of the whole screen.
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

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from desktop.screen import Display, Failure, wait_until  # noqa: E402
from desktop.sheets import (  # noqa: E402
    BOARD_COLUMNS, BOARD_ROWS, CLIENT_SIZE, DIALOG_ICON_AT, DIALOG_PICTURE_AT, EMPTY, HEAD_DOWN,
    HEAD_RIGHT, MINUTES_FIELD, RATE_FIELD, SECONDS_FIELD, WALL, WINDOW, Sheets, copy_game_files,
    find_tile, set_best_score)

SKIP = 77
CAPTION = " Duroz o.04 Remade in C++"
CLASS_NAME = " Wemblor Win32"
REPORT_TITLE = " Wemblor Snake"
DIALOG_CLASS = "#32770"
PLAIN_STYLE = 0x90CA0000
WS_CLIPSIBLINGS = 0x04000000
WS_CHILD, WS_VISIBLE = 0x40000000, 0x10000000
SS_ICON, SS_BITMAP, WS_EX_STATICEDGE = 0x3, 0xE, 0x20000
# Wine's frame without a window manager: borders 3 px, caption 19 px, menu bar 19 px.
CLIENT = (WINDOW[0] + 3, WINDOW[1] + 3 + 19 + 19) + CLIENT_SIZE
# The strip's fields that change as the game runs.
CHANGING = [RATE_FIELD, MINUTES_FIELD, SECONDS_FIELD]
TIMEOUT = 30.0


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


def wine_environment(prefix, display):
    env = dict(os.environ)
    # No .NET or Gecko installers, and no menu entries or file types in the user's home.
    env.update(WINEPREFIX=prefix, WINEARCH="win32", WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d", DISPLAY=display)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def make_prefix(prefix):
    """A finished 32-bit prefix: unmanaged windows, no audio driver, no crash dialog, the
    Wine fonts."""
    work = tempfile.mkdtemp(prefix="snake-wine-prefix-")
    display = Display(work)
    try:
        shutil.rmtree(prefix, ignore_errors=True)
        env = wine_environment(prefix, display.name)
        quiet = dict(env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        subprocess.run(["wineboot", "-i"], **quiet)
        subprocess.run(["wineserver", "-w"], **quiet)  # wineboot returns before it is complete
        for key, name, kind, value in (
                (r"HKCU\Software\Wine\X11 Driver", "Managed", "REG_SZ", "N"),
                (r"HKCU\Software\Wine\Drivers", "Audio", "REG_SZ", ""),
                (r"HKCU\Software\Wine\WineDbg", "ShowCrashDialog", "REG_DWORD", "0")):
            subprocess.run(["wine", "reg", "add", key, "/v", name, "/t", kind, "/d", value, "/f"],
                           **quiet)
        fonts = os.path.join(prefix, "drive_c", "windows", "Fonts")
        for name in os.listdir("/usr/share/wine/fonts"):
            shutil.copy(os.path.join("/usr/share/wine/fonts", name), fonts)
        subprocess.run(["wineserver", "-w"], **quiet)
    finally:
        display.close()
        shutil.rmtree(work, ignore_errors=True)


class Session:
    """snake.exe in a copy of the prefix, on a display of its own, in a game folder."""

    def __init__(self, args, folder):
        self.args, self.folder = args, folder
        self.prefix = os.path.join(folder, "pfx")
        self.game = os.path.join(folder, "game")
        self.res = os.path.join(self.game, "res")
        self.program = self.last_screen = None
        subprocess.run(["cp", "-a", args.prefix, self.prefix], check=True)
        # The program's pictures and sounds as the tree holds them; a case that needs a score
        # file writes its own.
        copy_game_files(args.source, self.game)
        self.sheets = Sheets(self.res)
        self.display = Display(folder)
        self.env = wine_environment(self.prefix, self.display.name)

    def start(self):
        self.log = open(os.path.join(self.folder, "snake.log"), "wb")
        self.program = subprocess.Popen(["wine", self.args.exe], cwd=self.game, env=self.env,
                                        stdout=self.log, stderr=subprocess.STDOUT)

    def close(self):
        if self.program is not None and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=self.env, stderr=subprocess.DEVNULL)
        self.display.close()
        if self.last_screen is not None:  # the last screen seen, for a failed case's files
            with open(os.path.join(self.folder, "screen.ppm"), "wb") as f:
                f.write(b"P6\n%d %d\n255\n" % (self.last_screen.width, self.last_screen.height))
                f.write(self.last_screen.rgb)

    # -- looking at the program

    def probe(self, class_name, caption):
        """What probe.exe reports for the top-level window, or None when there is none."""
        # Output into a file, not a pipe: the wineserver and Wine's helper processes that a
        # program may start (the desktop's explorer.exe) inherit it and would keep a pipe open.
        path = os.path.join(self.folder, "probe.out")
        with open(path, "wb") as out:
            subprocess.run(["wine", self.args.probe, class_name or "-", caption or "-"],
                           env=self.env, stdin=subprocess.DEVNULL, stdout=out,
                           stderr=subprocess.DEVNULL, timeout=TIMEOUT)
        with open(path, "rb") as f:
            lines = [line for line in f.read().decode("latin-1").splitlines()
                     if line.startswith("{")]
        check(lines, "probe.exe printed nothing")
        report = json.loads(lines[-1])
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
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"],
                       env=self.env, check=True)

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


# ---- the cases -------------------------------------------------------------------------


def case_dialog(s):
    """The dialog comes first and alone; Return and Escape leave it open; its button, clicked
    with the mouse, ends it and the main window follows."""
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

    s.click(dialog["clientX"] + button["x"] + button["width"] // 2,
            dialog["clientY"] + button["y"] + button["height"] // 2)
    s.wait_window(CLASS_NAME, CAPTION, "the main window after the click")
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
    window = s.pass_dialog()
    client = s.client_origin(window)
    s.new_game()
    # The head moves right along the top row, then down after Down, then right after Right.
    s.wait_board("the snake moving right", client,
                 lambda cells: find_tile(cells, HEAD_RIGHT, rows=[0], columns=range(2, 32)))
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
    window = s.pass_dialog()
    client = s.client_origin(window)
    s.new_game()
    s.wait_board("the game running", client,
                 lambda cells: find_tile(cells, HEAD_RIGHT, rows=[0], columns=range(1, 32)))
    s.keys("Up")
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
    with open(score_file, "rb") as f:
        stored = f.read()
    check(stored == struct.pack("<III", 0, 0, score),
          "score file %s after a best of %d" % (stored.hex(), score))
    s.keys("Return")
    s.wait_gone(DIALOG_CLASS, REPORT_TITLE, "the message box to close")
    s.keys("Escape")
    check(s.exit_code() == 0, "exit code %d" % s.program.returncode)


def case_music(s):
    """Music On shows the music overlay on the window during the one-second wait, then the
    whole picture again; the game does not hang without a sound card."""
    s.start()
    window = s.pass_dialog()
    client = s.client_origin(window)
    s.wait_board("the first board", client, lambda cells: cells[0][0] == HEAD_RIGHT)

    def overlay_shown():
        return s.overlay_shown(client, "MusicOverlay")

    s.keys("alt+o", "m")
    # The overlay is on screen for one second only, so look often.
    wait_until(overlay_shown, 10, "the music overlay", every=0.02)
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
    window = s.pass_dialog()
    client = s.client_origin(window)
    s.new_game()
    s.wait_board("the game running", client,
                 lambda cells: find_tile(cells, HEAD_RIGHT, rows=[0], columns=range(2, 32)))
    s.keys("alt+o", "z")
    cells = s.wait_board("walls on the board", client, lambda cells: find_tile(cells, WALL))
    check(cells[0][0] == HEAD_RIGHT, "the snake is not back in its corner")
    check(find_tile(cells, -1) == [], "cells that show no tile: %r" % find_tile(cells, -1))
    holds("the board changed after Maze", lambda: s.cells(client) == cells,
          seconds=0.6)  # three slow ticks
    s.keys("Escape")
    check(s.exit_code() == 0, "exit code %d" % s.program.returncode)


def close_box(s):
    window = s.probe(CLASS_NAME, CAPTION)
    # The close button, drawn by Wine at the right end of the caption bar.
    s.click(window["x"] + window["width"] - 14, window["y"] + 13)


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
    "dialog": case_dialog,
    "window": case_window,
    "pixels": case_pixels,
    "play": case_play,
    "game_over": case_game_over,
    "music": case_music,
    "maze": case_maze,
    "exit_menu": exit_case("alt+g", "x"),
    "exit_escape": exit_case("Escape"),
    "exit_close_box": exit_case(close_box),
}


def run_case(args):
    case = CASES[args.case]
    for attempt in (1, 2):  # a failed run is retried once from scratch
        folder = tempfile.mkdtemp(prefix="snake-wine-%s-" % args.case)
        started = time.monotonic()
        session, passed = None, False
        try:
            session = Session(args, folder)
            case(session)
            passed = True
        except Exception as error:
            detail = str(error) if isinstance(error, Failure) else traceback.format_exc()
            print("%s attempt %d failed after %.1f s: %s (files in %s)" % (
                args.case, attempt, time.monotonic() - started, detail, folder))
        finally:
            if session is not None:
                session.close()  # while the prefix exists: wineserver -k finds its server by it
        shutil.rmtree(os.path.join(folder, "pfx"), ignore_errors=True)  # 600 MB
        if passed:
            print("%s passed in %.1f s (attempt %d)" % (args.case, time.monotonic() - started,
                                                       attempt))
            if not os.environ.get("SNAKE_E2E_KEEP"):  # set it to keep the last screen and logs
                shutil.rmtree(folder, ignore_errors=True)
            return 0
    return 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("command", choices=["prefix", "run"])
    parser.add_argument("case", nargs="?", choices=sorted(CASES))
    parser.add_argument("--exe", required=True)
    parser.add_argument("--probe")
    parser.add_argument("--prefix")
    parser.add_argument("--dir")
    parser.add_argument("--source")
    args = parser.parse_args()
    if not os.path.isfile(args.exe):
        print("SKIP: %s has not been built (cmake --preset win32 && cmake --build build/win32)"
              % args.exe)
        return SKIP
    if args.command == "prefix":
        make_prefix(args.dir)
        return 0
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
