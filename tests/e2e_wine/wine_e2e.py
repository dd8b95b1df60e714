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

SKIP = 77
CAPTION = " Duroz o.04 Remade in C++"
CLASS_NAME = " Wemblor Win32"
REPORT_TITLE = " Wemblor Snake"
DIALOG_CLASS = "#32770"
PLAIN_STYLE = 0x90CA0000
WS_CLIPSIBLINGS = 0x04000000
WS_CHILD, WS_VISIBLE = 0x40000000, 0x10000000
SS_ICON, SS_BITMAP, WS_EX_STATICEDGE = 0x3, 0xE, 0x20000
SCREEN = (1024, 768)
TIMEOUT = 30.0


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(what, probe, timeout=TIMEOUT, interval=0.1):
    """Calls probe until it returns a true value, and returns that value."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def holds(what, probe, seconds, interval=0.1):
    """Checks that probe stays true for the given time (for what must not happen)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        check(probe(), what)
        time.sleep(interval)


# ---- pictures ------------------------------------------------------------------------


class Picture:
    """RGB pixels, rows top to bottom, 3 bytes a pixel."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, bytes(data)

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])

    def block(self, x, y, width, height):
        """The rectangle's rows joined, clipped to the picture."""
        rows = []
        for row in range(max(y, 0), min(y + height, self.height)):
            start = 3 * (row * self.width + max(x, 0))
            end = 3 * (row * self.width + min(x + width, self.width))
            rows.append(self.data[start:end])
        return b"".join(rows)

    def crop(self, x, y, width, height):
        return Picture(width, height, self.block(x, y, width, height))


def read_bmp(path):
    """Decodes an uncompressed BMP (1, 4, 8, 24 or 32 bits, either row order)."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:2] == b"BM", "%s is not a BMP file" % path)
    offset = struct.unpack_from("<I", data, 10)[0]
    header_size, width, height, _, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    check(compression in (0, 3), "%s is compressed (%d)" % (path, compression))
    colours = struct.unpack_from("<I", data, 46)[0] if header_size >= 40 else 0
    palette = []
    if bits <= 8:
        count = colours or (1 << bits)
        base = 14 + header_size
        palette = [(data[base + 4 * i + 2], data[base + 4 * i + 1], data[base + 4 * i])
                   for i in range(count)]
    top_down = height < 0
    height = abs(height)
    stride = ((width * bits + 31) // 32) * 4
    out = bytearray()
    for row in range(height):
        source_row = row if top_down else height - 1 - row
        line = data[offset + source_row * stride: offset + (source_row + 1) * stride]
        for x in range(width):
            if bits == 24 or bits == 32:
                step = bits // 8
                b, g, r = line[step * x: step * x + 3]
                out += bytes((r, g, b))
            else:
                per_byte = 8 // bits
                byte = line[x // per_byte]
                shift = 8 - bits * (x % per_byte + 1)
                out += bytes(palette[(byte >> shift) & ((1 << bits) - 1)])
    return Picture(width, height, out)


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


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    check(match is not None, "screenshot %s is not a PPM picture" % path)
    width, height = int(match.group(1)), int(match.group(2))
    return Picture(width, height, data[match.end():match.end() + 3 * width * height])


# ---- the sheets as the game lays them out ----------------------------------------------

BOARD_COLUMNS, BOARD_ROWS, TILE = 32, 28, 16
STRIP_Y, DIGIT_ROW = 448, 455
SCORE_X, RATE_X, BEST_X, MINUTES_X, SECONDS_X = 47, 114, 217, 293, 328
OVERLAY_X, OVERLAY_Y = 208, 150
PAUSE_PIECE = (96, 26, 96, 58)
MUSIC_PIECE = (0, 26, 96, 58)
TILE_HEAD_RIGHT, TILE_HEAD_DOWN, TILE_EMPTY, TILE_WALL = 1, 2, 0, 15


class Sheets:
    def __init__(self, res):
        self.tiles = read_bmp(os.path.join(res, "snake.bmp"))
        self.system = read_bmp(os.path.join(res, "sys.bmp"))
        self.tile_index = {}
        for i in range(self.tiles.width // TILE - 1, -1, -1):  # the lowest index wins
            self.tile_index[self.tiles.block(TILE * i, 0, TILE, TILE)] = i

    def expected_strip(self, score, best):
        """The status strip after window creation: background, score and best drawn."""
        strip = bytearray(self.system.block(0, 0, 518, 26))
        for value, x in ((score, SCORE_X), (best, BEST_X)):
            for n, digit in enumerate(str(value)):
                glyph = self.system.block(448 + 7 * int(digit), 26, 7, 10)
                for row in range(10):
                    start = 3 * ((DIGIT_ROW - STRIP_Y + row) * 518 + x + 7 * n)
                    strip[start:start + 21] = glyph[21 * row:21 * row + 21]
        return Picture(518, 26, strip)


def board_cells(shot, client, sheets):
    """The tile index each board cell shows on screen, -1 where no tile matches."""
    x0, y0 = client
    return [[sheets.tile_index.get(shot.block(x0 + TILE * x, y0 + TILE * y, TILE, TILE), -1)
             for x in range(BOARD_COLUMNS)] for y in range(BOARD_ROWS)]


def differing_pixels(a, b, mask=()):
    """(x, y) of the pixels that differ between two pictures of one size, outside the
    rectangles (x, y, width, height) of mask."""
    out = []
    for y in range(a.height):
        for x in range(a.width):
            if any(mx <= x < mx + mw and my <= y < my + mh for mx, my, mw, mh in mask):
                continue
            if a.pixel(x, y) != b.pixel(x, y):
                out.append((x, y))
    return out


# ---- a Wine session on its own display ---------------------------------------------------


def wine_environment(prefix, display):
    env = dict(os.environ)
    # No .NET or Gecko installers, and no menu entries or file types in the user's home.
    env.update(WINEPREFIX=prefix, WINEARCH="win32", WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d", DISPLAY=display)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def start_xvfb(folder):
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % SCREEN,
         "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
        stderr=open(os.path.join(folder, "xvfb.log"), "wb"))
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + TIMEOUT
    with os.fdopen(read_end, "rb") as pipe:
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = pipe.read(1)
            if not chunk:
                break
            number += chunk
    if not number.strip():
        server.kill()
        raise Failure("Xvfb did not start")
    return server, ":" + number.decode().strip()


def make_prefix(prefix):
    """A finished 32-bit prefix: unmanaged windows, no audio driver, no crash dialog, the
    Wine fonts."""
    work = tempfile.mkdtemp(prefix="snake-wine-prefix-")
    server, display = start_xvfb(work)
    try:
        shutil.rmtree(prefix, ignore_errors=True)
        env = wine_environment(prefix, display)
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
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


class Session:
    """snake.exe in a copy of the prefix, on a display of its own, in a game folder."""

    def __init__(self, args, folder):
        self.args, self.folder = args, folder
        self.prefix = os.path.join(folder, "pfx")
        self.game = os.path.join(folder, "game")
        self.res = os.path.join(self.game, "res")
        self.program = None
        subprocess.run(["cp", "-a", args.prefix, self.prefix], check=True)
        os.makedirs(self.res)
        os.makedirs(os.path.join(self.game, "sound"))
        # The program's pictures and sounds as the tree holds them, next to a score file
        # of the case's own.
        for folder_name in ("res", "sound"):
            source = os.path.join(args.source, folder_name)
            for name in os.listdir(source):
                if not name.endswith(".sna"):
                    shutil.copy(os.path.join(source, name), os.path.join(self.game, folder_name))
        self.sheets = Sheets(self.res)
        self.xvfb, self.display = start_xvfb(folder)
        self.env = wine_environment(self.prefix, self.display)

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
        self.xvfb.terminate()
        self.xvfb.wait()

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
        return wait_until(what, shown, interval=0.2)

    def wait_gone(self, class_name, caption, what):
        wait_until(what, lambda: self.probe(class_name, caption) is None, interval=0.2)

    def x_windows(self, name_pattern):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name_pattern],
                             env=self.env, capture_output=True)
        return out.stdout.decode().split()

    def screenshot(self):
        """The whole screen; the last one stays in the case's folder (2.3 MB each)."""
        path = os.path.join(self.folder, "screen.ppm")
        subprocess.run(["import", "-window", "root", "-depth", "8", path], env=self.env,
                       check=True, stderr=subprocess.DEVNULL)
        return read_ppm(path)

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

    def wait_board(self, what, client, test):
        """Waits until the board on screen satisfies test(cells); returns the cells."""
        def shown():
            cells = board_cells(self.screenshot(), client, self.sheets)
            return cells if test(cells) else None
        return wait_until(what, shown, interval=0.05)

    def new_game(self):
        self.keys("alt+g", "n")


def find_tile(cells, tile, rows=range(BOARD_ROWS), columns=range(BOARD_COLUMNS)):
    return [(x, y) for y in rows for x in columns if cells[y][x] == tile]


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
    title = read_bmp(os.path.join(s.res, "dial.bmp"))
    picture = picture[0]
    check(picture["exStyle"] & WS_EX_STATICEDGE, "the picture has no static edge")
    check((picture["x"], picture["y"], picture["width"], picture["height"]) ==
          (36, 66, title.width, title.height),
          "picture control at (%d, %d), %dx%d, for a %dx%d picture" % (
              picture["x"], picture["y"], picture["width"], picture["height"], title.width,
              title.height))
    check((icon[0]["x"], icon[0]["y"]) == (14, 24), "icon control at (%d, %d)" % (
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
    check(geometry == (253, 126, 518, 515), "window at %r, not (253, 126, 518, 515)" % (geometry,))
    client = (window["clientX"], window["clientY"], window["clientWidth"], window["clientHeight"])
    check(client == (256, 167, 512, 471), "client area %r, not (256, 167, 512, 471)" % (client,))

    ids = wait_until("the X window", lambda: s.x_windows("^" + re.escape(CAPTION) + "$"))
    check(len(ids) == 1, "X windows named like the caption: %r" % ids)
    info = subprocess.run(["xwininfo", "-id", ids[0]], env=s.env, capture_output=True,
                          text=True).stdout
    fields = {k.strip(): v.strip() for k, v in re.findall(r"^\s*([^:\n]+):\s*(.*)$", info, re.M)}
    x_geometry = tuple(int(fields[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                                  "Width", "Height"))
    check(x_geometry == (253, 126, 518, 515), "X window %r" % (x_geometry,))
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
    with open(os.path.join(s.res, "snake.sna"), "wb") as f:
        f.write(struct.pack("<III", 0, 0, 305))
    s.start()
    window = s.pass_dialog()
    client = s.client_origin(window)
    expected = [[TILE_EMPTY] * BOARD_COLUMNS for _ in range(BOARD_ROWS)]
    expected[0][0] = TILE_HEAD_RIGHT
    try:
        s.wait_board("the first board", client, lambda cells: cells == expected)
    except Failure:
        cells = board_cells(s.screenshot(), client, s.sheets)
        wrong = [(x, y, cells[y][x]) for y in range(BOARD_ROWS) for x in range(BOARD_COLUMNS)
                 if cells[y][x] != expected[y][x]]
        raise Failure("board cells that differ (x, y, tile shown): %r" % wrong[:20])

    # The client area is 471 rows high, so the strip shows its rows 448 to 470; the rate
    # and clock fields change with time and are left out.
    visible = window["clientHeight"] - STRIP_Y
    strip = s.sheets.expected_strip(0, 305).crop(0, 0, window["clientWidth"], visible)
    varying = [(RATE_X, 0, 21, 26), (MINUTES_X, 0, 14, 26), (SECONDS_X, 0, 14, 26)]

    def strip_matches():
        shown = s.screenshot().crop(client[0], client[1] + STRIP_Y, strip.width, visible)
        return not differing_pixels(shown, strip, varying)

    try:
        wait_until("the status strip", strip_matches, timeout=10)
    except Failure:
        shown = s.screenshot().crop(client[0], client[1] + STRIP_Y, strip.width, visible)
        wrong = differing_pixels(shown, strip, varying)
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
                 lambda cells: find_tile(cells, TILE_HEAD_RIGHT, rows=[0], columns=range(2, 32)))
    s.keys("Down")
    cells = s.wait_board("the head moving down", client,
                         lambda cells: find_tile(cells, TILE_HEAD_DOWN, rows=range(2, 28)))
    column = find_tile(cells, TILE_HEAD_DOWN)[0][0]
    s.keys("Right")
    s.wait_board("the head moving right again", client, lambda cells: find_tile(
        cells, TILE_HEAD_RIGHT, rows=range(2, 28), columns=range(column + 1, 32)))

    piece = s.sheets.system.crop(*PAUSE_PIECE)

    def overlay_shown():
        return s.screenshot().block(client[0] + OVERLAY_X, client[1] + OVERLAY_Y,
                                    piece.width, piece.height) == piece.data

    s.keys("alt+g", "p")
    wait_until("the pause overlay", overlay_shown)
    # Paused, nothing repaints: the overlay and the snake stay, over three slow ticks.
    before = board_cells(s.screenshot(), client, s.sheets)
    holds("the overlay or the board changed while paused", lambda: overlay_shown() and
          board_cells(s.screenshot(), client, s.sheets) == before, seconds=0.6)
    s.keys("alt+g", "p")
    wait_until("the overlay gone after resuming", lambda: not overlay_shown())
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
                 lambda cells: find_tile(cells, TILE_HEAD_RIGHT, rows=[0], columns=range(1, 32)))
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
    s.wait_board("the first board", client, lambda cells: cells[0][0] == TILE_HEAD_RIGHT)
    piece = s.sheets.system.crop(*MUSIC_PIECE)

    def overlay_shown():
        return s.screenshot().block(client[0] + OVERLAY_X, client[1] + OVERLAY_Y,
                                    piece.width, piece.height) == piece.data

    s.keys("alt+o", "m")
    # The overlay is on screen for one second only, so look often.
    wait_until("the music overlay", overlay_shown, timeout=10, interval=0.02)
    wait_until("the music overlay gone", lambda: not overlay_shown())
    cells = board_cells(s.screenshot(), client, s.sheets)
    check(cells[0][0] == TILE_HEAD_RIGHT and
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
                 lambda cells: find_tile(cells, TILE_HEAD_RIGHT, rows=[0], columns=range(2, 32)))
    s.keys("alt+o", "z")
    cells = s.wait_board("walls on the board", client, lambda cells: find_tile(cells, TILE_WALL))
    check(cells[0][0] == TILE_HEAD_RIGHT, "the snake is not back in its corner")
    check(find_tile(cells, -1) == [], "cells that show no tile: %r" % find_tile(cells, -1))
    holds("the board changed after Maze", lambda: board_cells(
        s.screenshot(), client, s.sheets) == cells, seconds=0.6)  # three slow ticks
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
