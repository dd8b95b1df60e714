"""End-to-end tests of the desktop game: the real binary under Xvfb, as a player meets it.

    python3 e2e.py CASE --snake BINARY --source TREE

A case fails at its first failure. It is run again, once, on a fresh display and folder only
when its X server could not start (desktop.screen.CannotStart), and then says so in a line for
setup.sh's summary.
"""
import argparse
import array
import json
import math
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
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.dirname(HERE)]  # this suite's harness and the shared tests/desktop
import harness  # noqa: E402
from desktop import menu_picture, sessions, steering  # noqa: E402
from desktop.screen import (  # noqa: E402
    SCREEN, CannotStart, Failure, read_picture, run_again_said, wait_until)
from desktop.sheets import (  # noqa: E402
    CLIENT_SIZE, DIALOG_ICON_AT, DIALOG_PICTURE_AT, DIGIT_HEIGHT, DIGIT_ROW, EMPTY, HEAD_DOWN,
    HEAD_LEFT, HEAD_RIGHT, HEAD_UP, MINUTES_FIELD, OVERLAY_AT, RATE_FIELD, SECONDS_FIELD,
    STRIP_HEIGHT, STRIP_Y, TILE, WINDOW, BoardView, heads)

CAPTION = r"^ Duroz o\.04( .*)?$"
REPORT_TITLE = harness.REPORT_TITLE
LAST_LOG = []
# The strip's fields that change as the game runs: the rate, and the clock from the minutes'
# first digit to the seconds' last.
CLOCK = (MINUTES_FIELD[0], 0, SECONDS_FIELD[0] + SECONDS_FIELD[2] - MINUTES_FIELD[0], STRIP_HEIGHT)
CHANGING = [RATE_FIELD, CLOCK]


class Play(BoardView):
    """One run of the game with the helpers the cases share."""

    def __init__(self, args, extra_env=None, best=None, size=SCREEN, arguments=(), beside=True,
                 cwd=None, prepare=None, test_settings=True, user=None):
        """`prepare`, if given, changes the game's folder before the game starts; with a `user`
        (uid, gid) the game runs as that user."""
        self.session = harness.Session(args.source, args.snake, extra_env, best, size, beside,
                                       cwd, test_settings, user)
        self.display, self.sheets = self.session.display, self.session.sheets
        self.client = self.game = None
        try:
            if prepare:
                prepare(self.session.folder)
            self.game = self.session.launch(arguments)
        except BaseException:
            self.session.close()
            raise

    def close(self, keep=False):
        LAST_LOG[:] = [self.game.log() if self.game else ""]
        self.session.close(keep)

    def start(self, picture=True):
        """Through the start-up dialog to the main window, focused."""
        self.client = self.session.pass_dialog(picture)
        self.window = self.session.main_window(CAPTION)
        return self.client

    def grab_client(self):
        x, y, w, h = self.client
        return self.display.grab(x, y, w, h)

    def popup_picture(self, menu_key):
        """Opens a menu with its mnemonic and returns its picture once drawn; the menu is closed
        again with Escape. Only for a halted game: what lies under the menu must stand still."""
        before = self.display.top_windows()
        screen = self.display.screenshot()
        self.display.key("Alt_L", menu_key)
        popup = wait_until(lambda: self.display.top_windows() - before, 10, "the menu")
        x, y, w, h = self.display.window_geometry(popup.pop())
        underneath = screen.crop(x, y, w, h).rgb
        last = []

        def drawn():
            shot = self.display.grab(x, y, w, h)
            done = shot.rgb != underneath and last and last[0].rgb == shot.rgb
            last[:] = [shot]
            return done and shot
        picture = wait_until(drawn, 10, "the menu drawn")
        self.display.key("Escape")
        wait_until(lambda: self.display.top_windows() == before, 10, "the menu to close")
        return picture

    def new_game(self):
        """Game > New Game, done once the game reports the Pause mark taken off; returns the
        number of the game's lines before the command."""
        mark = len(self.game.lines)
        self.menu("g", "n")
        self.game.wait_line(r"check 102 0$", after=mark)
        return mark

    def lose_at_top(self, mark):
        """Up, out at the top (or into the snake itself): waits for the game-over box after line
        `mark`, closes it with Return and gives the focus back to the window. Returns the number
        of the box's closing line and the score it showed."""
        self.display.key("Up")
        at, match = self.game.wait_line(r"message-box-open .*Score:(\d+) ", after=mark, timeout=60)
        closed = harness.close_report_box(self.game, self.display, self.window, at)
        return closed, int(match.group(1))

    def menu(self, menu_key, item_key):
        """A command through the menu's mnemonics: Alt and the menu's letter, then the item's."""
        self.display.key("Alt_L", menu_key)
        self.display.key(item_key)


# ---- the cases ----------------------------------------------------------------------------

def case_dialog(args):
    """The start-up dialog: its layout and pictures, and only its button ends it."""
    play = Play(args)
    try:
        game, display = play.game, play.display
        dx, dy, dw, dh = game.rectangle("dialog")
        # Centred on the 1024 x 768 screen.
        if abs(dx - (SCREEN[0] - dw) // 2) > 1 or abs(dy - (SCREEN[1] - dh) // 2) > 1:
            raise Failure("dialog at %d,%d %dx%d is not centred" % (dx, dy, dw, dh))
        # 250 x 230 dialog units of the dialog font.
        if (dw, dh) != (375, 374):
            raise Failure("dialog client area is %dx%d, not 375x374" % (dw, dh))
        px, py, pw, ph = game.rectangle("dialog-picture")
        dial = play.sheets.dial
        if (px - dx, py - dy, pw, ph) != DIALOG_PICTURE_AT + (dial.width + 2, dial.height + 2):
            raise Failure("picture control at %d,%d %dx%d" % (px - dx, py - dy, pw, ph))
        ix, iy, _, _ = game.rectangle("dialog-icon")
        if (ix - dx, iy - dy) != DIALOG_ICON_AT:
            raise Failure("icon control at %d,%d" % (ix - dx, iy - dy))

        def picture_right():
            shot = display.grab(px, py, pw, ph)
            edge_ok = shot.pixel(0, 0) == (128, 128, 128) and \
                shot.pixel(pw - 1, ph - 1) == (255, 255, 255) and \
                shot.pixel(0, ph // 2) == (128, 128, 128) and \
                shot.pixel(pw // 2, ph - 1) == (255, 255, 255)
            return edge_ok and shot.crop(1, 1, dial.width, dial.height).differences(dial) == 0
        wait_until(picture_right, 10, "res/dial.bmp inside a sunken edge")

        if game.find_line(r"client "):
            raise Failure("the main window came before the dialog ended")
        dialogs = wait_until(lambda: display.windows(CAPTION), 10,
                             "the dialog window")
        display.focus(dialogs[0])
        display.key("Escape")
        at, _ = game.wait_line(r"dialog-command 2$")
        display.ask_to_close(dialogs[0])
        at, _ = game.wait_line(r"dialog-close-refused$", after=at)
        # Enter is the OK command, which the game ignores: the button is not a default one.
        for enter in ("Return", "KP_Enter"):
            display.key(enter)
            at, _ = game.wait_line(r"dialog-command 1$", after=at + 1)
        if game.find_line(r"dialog-ended"):
            raise Failure("Escape, Enter or the close request ended the dialog")
        if len(display.windows(CAPTION)) != 1:
            raise Failure("the dialog is gone, or another window came")

        # Space clicks the focused button, which ends the dialog.
        display.key("space")
        game.wait_line(r"dialog-ended", after=at)
        play.client = game.rectangle("client")
        play.window = play.session.main_window(CAPTION)
        client = play.client
        if client[2:] != CLIENT_SIZE:
            raise Failure("client area %dx%d" % client[2:])
        check_window_icon(play)
        if display.windows(CAPTION) != [play.window]:
            raise Failure("the dialog is still on screen")
    finally:
        play.close()


def check_window_icon(play, size=None):
    """The dialog's icon became the main window's: the same pixels as res/france.ico's image of
    that size where it is opaque."""
    icon = play.display.icon(play.window)
    if icon is None:
        raise Failure("the main window has no icon")
    width, height, argb = icon
    if size is not None and (width, height) != (size, size):
        raise Failure("the window icon is %dx%d, not %dx%d" % (width, height, size, size))
    ico = harness.read_icon(os.path.join(play.session.folder, "res", "france.ico"), width,
                            height)
    opaque = [(i, v) for i, v in enumerate(argb) if v >> 24 == 255]
    wrong = [i for i, v in opaque if ico.pixel(i % width, i // width) !=
             ((v >> 16) & 255, (v >> 8) & 255, v & 255)]
    if not opaque or wrong:
        raise Failure("the window icon (%dx%d) is not res/france.ico: %d of %d pixels differ"
                      % (width, height, len(wrong), len(opaque)))


def case_png_icon(args):
    """An icon file whose 32 x 32 image is stored as PNG still gives the window its icon."""
    def prepare(folder):
        path = os.path.join(folder, "res", "france.ico")
        frames = subprocess.run(["identify", "-format", "%w\n", path], check=True,
                                capture_output=True, text=True).stdout.split()
        png = subprocess.run(["convert", "%s[%d]" % (path, frames.index("32")), "png:-"],
                             check=True, capture_output=True).stdout
        entry = struct.pack("<BBBBHHII", 32, 32, 0, 0, 1, 32, len(png), 6 + 16)
        with open(path, "wb") as f:
            f.write(struct.pack("<HHH", 0, 1, 1) + entry + png)
    play = Play(args, prepare=prepare)
    try:
        play.start()
        check_window_icon(play, 32)
    finally:
        play.close()


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + \
        struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def huge_png(side):
    """A PNG of side x side one-bit grey pixels, all black: a few tens of kilobytes."""
    rows = zlib.compressobj(9)
    data = b"".join(rows.compress(b"\0" * (1 + side // 8)) for _ in range(side)) + rows.flush()
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 1, 0, 0, 0, 0))
            + png_chunk(b"IDAT", data) + png_chunk(b"IEND", b""))


def case_huge_pictures(args):
    """Pictures that claim far more than the game's limit: a dial.bmp of 54 bytes whose header
    says 8192 x 8192, an icon whose one image is a PNG of 16384 x 16384. Both are refused by the
    checks every host shares, before anything is decoded: the dialog keeps its size with an
    empty picture, the game plays on, and its memory never holds such a picture."""
    png = huge_png(16384)

    def prepare(folder):
        with open(os.path.join(folder, "res", "dial.bmp"), "wb") as f:
            f.write(b"BM" + struct.pack("<IIIIiiHHIIiiII", 54, 0, 54, 40, 8192, 8192, 1, 24, 0,
                                        0, 0, 0, 0, 0))
        with open(os.path.join(folder, "res", "france.ico"), "wb") as f:
            f.write(struct.pack("<HHH", 0, 1, 1) +
                    struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(png), 6 + 16) + png)
    play = Play(args, prepare=prepare)
    try:
        dialog = play.game.rectangle("dialog")
        if dialog[2:] != (375, 374):
            raise Failure("the dialog is %dx%d, not 375x374" % dialog[2:])
        picture = play.game.rectangle("dialog-picture")
        if picture[2] > 2 or picture[3] > 2:
            raise Failure("the picture control is %dx%d: the picture was shown" % picture[2:])
        play.start(picture=False)
        play.wait_start_head("the board", 10)
        peak = peak_memory(play.game.process.pid)
        if peak is None:
            raise Failure("the game ended before its memory was read")
        if peak > 150:
            raise Failure("the game's memory peaked at %.1f MiB" % peak)
        play.display.key("Escape")
        if play.game.wait_exit(20) != 0:
            raise Failure("exit code %d" % play.game.process.returncode)
    finally:
        play.close()


def case_window(args):
    """The main window: placed by the game's geometry, head tile and status strip on screen."""
    play = Play(args, best=7)
    try:
        client = play.start()
        if client[2:] != CLIENT_SIZE:
            raise Failure("client area %dx%d" % client[2:])
        x, y, w, h = play.display.window_geometry(play.window)
        # (1024 - 518) / 2 and (768 - 515) / 2: the game's own placement.
        if (x, y) != WINDOW[:2]:
            raise Failure("window at %d,%d, not %d,%d" % ((x, y) + WINDOW[:2]))
        if w != CLIENT_SIZE[0]:
            raise Failure("window %d wide" % w)
        # Fixed in size: the smallest and the largest size the window takes are its own.
        hints = subprocess.run(["xprop", "-id", str(play.window), "WM_NORMAL_HINTS"],
                               env=play.display.env(), capture_output=True, text=True).stdout
        smallest = re.search(r"minimum size: (\d+) by (\d+)", hints)
        largest = re.search(r"maximum size: (\d+) by (\d+)", hints)
        if not smallest or not largest or smallest.groups() != largest.groups():
            raise Failure("the window can be resized: %s" % hints)

        head, empty = play.sheets.tile(HEAD_RIGHT), play.sheets.tile(EMPTY)

        def window_right():
            shot = play.grab_client()
            # The strip with the score 0 and the best score from the file, 7; the rate and the
            # clock change as the game runs: their fields are left out.
            return (shot.crop(0, 0, TILE, TILE).differences(head) == 0 and
                    shot.crop(TILE, 0, TILE, TILE).differences(empty) == 0 and
                    shot.crop(31 * TILE, 27 * TILE, TILE, TILE).differences(empty) == 0 and
                    not play.sheets.strip_differences(shot, (0, 0) + CLIENT_SIZE, 0, 7,
                                                      CHANGING))
        wait_until(window_right, 10, "the head tile at the top-left cell and the status strip")
    finally:
        play.close()


def case_hidpi(args):
    """At a display scale of 2 every picture pixel is a crisp 2 x 2 block, never a blur."""
    play = Play(args, extra_env={"GDK_SCALE": "2"}, size=(2 * SCREEN[0], 2 * SCREEN[1]))
    try:
        client = play.start()
        if client[2:] != (2 * CLIENT_SIZE[0], 2 * CLIENT_SIZE[1]):
            raise Failure("client area %dx%d at scale 2" % client[2:])
        head = play.sheets.tile(HEAD_RIGHT)
        strip = play.sheets.system.crop(0, 0, 40, 20)

        def doubled(shot, picture):
            return all(shot.pixel(x, y) == picture.pixel(x // 2, y // 2)
                       for y in range(shot.height) for x in range(shot.width))

        def right():
            shot = play.grab_client()
            return (doubled(shot.crop(0, 0, 2 * TILE, 2 * TILE), head) and
                    doubled(shot.crop(0, 2 * STRIP_Y, 80, 40), strip))
        wait_until(right, 10, "the head tile and the strip doubled pixel for pixel")
    finally:
        play.close()


def case_play(args):
    """New Game through the mnemonics, the arrow keys steer, Pause shows its overlay."""
    play = Play(args)
    try:
        play.start()
        game = play.game
        play.new_game()  # New Game takes the Pause mark off
        # The snake sets off to the right along the top row, then goes down one column.
        column = play.steer_down(lambda: play.display.key("Down"))
        play.display.key("Left")
        play.wait_board(lambda c: any(code == HEAD_LEFT and x < column
                                      for (x, y), code in heads(c)),
                        "the head turned left")
        mark = len(game.lines)
        play.menu("g", "p")
        game.wait_line(r"check 102 1$", after=mark)
        wait_until(lambda: play.overlay_shown("PauseOverlay"), 10, "the pause overlay")
        # Paused: the snake stands still while the game timer ticks on, and the overlay stays.
        before = heads(play.cells())
        mark = len(game.lines)
        play.menu("o", "f")  # a speed change re-arms the timer; the game stays paused
        game.wait_line(r"check 204 1$", after=mark)
        for _ in range(3):
            mark, _ = game.wait_line(r"tick$", after=mark + 1)
        if heads(play.cells()) != before or not play.overlay_shown("PauseOverlay"):
            raise Failure("the paused snake moved, or the overlay went")
    finally:
        play.close()


def case_menu_loop(args):
    """An open menu holds the main loop: the game moves on, the clock in the strip stands."""
    play = Play(args)
    try:
        play.start()
        game, display = play.game, play.display
        cx, cy, _, _ = play.client

        def seconds_field():
            return display.grab(cx + SECONDS_FIELD[0], cy + DIGIT_ROW, SECONDS_FIELD[2],
                                DIGIT_HEIGHT).rgb

        play.new_game()
        display.key("Down")
        # Below the drop-down menu's reach before it opens.
        play.wait_board(lambda c: any(code == HEAD_DOWN and y >= 6
                                      for (x, y), code in heads(c)), "the head going down")
        display.key("Alt_L", "g")
        at, _ = game.wait_line(r"tick$", after=len(game.lines))
        held = seconds_field()
        before = heads(play.cells())
        for _ in range(8):  # more than a second and a half of game ticks
            at, _ = game.wait_line(r"tick$", after=at + 1)
        moved = heads(play.cells())
        still = seconds_field()
        display.key("Escape")  # closes the menu
        display.key("Right")
        if moved == before:
            raise Failure("the game stood still while the menu was open")
        if still != held:
            raise Failure("the clock ran on while the menu was open")
        wait_until(lambda: seconds_field() != held, 5, "the clock to go on after the menu")
    finally:
        play.close()


def case_menu_checks(args):
    """Check marks change only when the game sets them: New Game, chosen, gets none; Pause
    gets one when the game pauses."""
    play = Play(args)
    try:
        play.start()
        game = play.game
        fresh = play.popup_picture("g")  # the game halted, as it starts
        play.new_game()
        mark = len(game.lines)
        play.menu("g", "p")  # pauses the game under way: the game checks Pause
        game.wait_line(r"check 102 1$", after=mark)
        paused = play.popup_picture("g")
        # The menu's first row is New Game, its second Pause On/Off.
        half = fresh.height // 2
        if paused.crop(0, 0, paused.width, half).differences(
                fresh.crop(0, 0, fresh.width, half)):
            raise Failure("New Game shows a check mark after it was chosen")
        if not paused.crop(0, half, paused.width, half).differences(
                fresh.crop(0, half, fresh.width, half)):
            raise Failure("Pause shows no check mark while the game is paused")
    finally:
        play.close()


# How many holds the hold cases try before they say the machine was too slow for any.
HOLD_TRIES = 5


def case_menu_hold(args):
    """A command that holds the thread for a second (Music on) runs once its menu is off the
    screen: during the hold the area where the menu was shows the game, not the menu.

    The hold is a busy wait of 1000 ms on the game's tick count, begun as the game says Music
    checked; a screen read that ends more than that after the game said it (its stamp, on the
    same clock) fell outside the hold and proves nothing: the case tries another hold, up to
    HOLD_TRIES, and fails only when none fitted. A read inside the hold that shows the menu
    fails at once."""
    play = Play(args)
    try:
        play.start()
        game, display = play.game, play.display
        play.new_game()
        mark = len(game.lines)
        play.menu("g", "p")  # paused: the board stands still and the game timer ticks on
        game.wait_line(r"check 102 1$", after=mark)
        wait_until(lambda: play.overlay_shown("PauseOverlay"), 10, "the pause overlay")
        cx, cy, _, _ = play.client
        piece = play.sheets.piece("MusicOverlay")
        late = []  # how long after the hold began each read that missed it ended, in seconds
        for _ in range(HOLD_TRIES):
            before = display.screenshot()
            windows = display.top_windows()
            display.key("Alt_L", "o")
            popup = wait_until(lambda: display.top_windows() - windows, 10, "the Option menu")
            x, y, w, h = display.window_geometry(popup.pop())
            menu = wait_until(lambda: (lambda shot: shot.rgb != before.crop(x, y, w, h).rgb and
                                       shot)(display.grab(x, y, w, h)), 10,
                              "the Option menu drawn")
            mark = len(game.lines)
            display.key("m")
            at, _ = game.wait_line(r"check 201 1$", after=mark)
            during = display.grab(x, y, w, h)
            read = time.monotonic()
            # The read was asked for after the line was said; it fell within the hold when it
            # came back within the second (less a millisecond of the tick count's rounding).
            began = game.said_at[at]
            if read - began < 0.995:
                # The music overlay, drawn before the hold, may lie under the menu's area.
                overlay = (cx + OVERLAY_AT[0] - x, cy + OVERLAY_AT[1] - y, piece.width,
                           piece.height)
                wrong = during.differing_pixels(before.crop(x, y, w, h), [overlay])
                if wrong:
                    raise Failure("%.0f ms into the hold %d pixels of the menu's area "
                                  "%dx%d+%d+%d still show the menu"
                                  % (1000 * (read - began), len(wrong), w, h, x, y))
                print("hold %d: the screen read %.0f ms into it" % (len(late) + 1,
                                                                   1000 * (read - began)))
                return
            late.append(read - began)
            # Music off holds nothing, and the next Music on holds again. The next try reads
            # the screen once the menu is off it, the game has drawn the area again and the
            # music overlay has gone.
            game.wait_line(r"tick$", after=at)
            mark = len(game.lines)
            play.menu("o", "m")
            game.wait_line(r"check 201 0$", after=mark)
            last = []

            def drawn_again():
                area = display.grab(x, y, w, h).rgb
                again = display.top_windows() == windows and area != menu.rgb and \
                    last == [area] and not play.overlay_shown("MusicOverlay")
                last[:] = [area]
                return again
            wait_until(drawn_again, 10, "the menu's area drawn again, the music overlay gone")
        raise Failure("the machine was too slow: in none of %d holds did the screen read come "
                      "within the second (it ended %s ms after the hold began)"
                      % (HOLD_TRIES, ", ".join("%.0f" % (1000 * t) for t in late)))
    finally:
        play.close()


def open_by_click(play, title, opened):
    play.display.click(*title)


def open_by_alt_a(play, title, opened):
    play.display.key("Alt_L", "a")


def open_by_f10(play, title, opened):
    # The Game menu, then Option, then About, a key once the menu before it is on the screen,
    # as a player reads each menu before going on.
    for key in ("F10", "Right", "Right"):
        was = opened()
        play.display.key(key)
        wait_until(lambda: opened() and opened() != was, 10, "a menu to open after %s" % key)


# The ways a player opens the About menu and chooses its line: what opens it and the keys that
# choose the line (none: a click on it). The keys are pressed with the pointer on the board.
# Down goes to the line (GTK selects no item of a menu reached with the arrows along the bar;
# in a menu of one line it stays on it), Return chooses it.
ABOUT_WAYS = [
    ("a click on its title", open_by_click, ()),
    ("Alt+A", open_by_alt_a, ("Down", "Return")),
    ("F10 and the arrows along the menu bar", open_by_f10, ("Down", "Return")),
]


def case_menu_about(args):
    """The About menu opens under its title with its one line, the notice, however the player
    opens it: a click on the title, Alt+A, or F10 and the arrows. Choosing the line does
    nothing: the menu closes, and the halted game stays as it was. GTK runs as a new player
    has it, with its own theme, settings and animations."""
    play = Play(args, test_settings=False)
    try:
        cx, cy, cw, ch = play.start()
        display, game = play.display, play.game
        # The menu bar lies between the window's top edge and the client area.
        _, top, _, _ = display.window_geometry(play.window)
        words = []

        def titles():
            words[:] = menu_picture.bar_words(display.grab(cx, top, cw, cy - top))
            return len(words) == len(menu_picture.MENU_BAR)
        try:
            wait_until(titles, 10, "the menu bar's titles")
        except Failure:
            raise Failure("the menu bar shows %d titles, not %d"
                          % (len(words), len(menu_picture.MENU_BAR)))
        option_end = cx + words[1][1]
        about_start, about_end = cx + words[2][0], cx + words[2][1]
        title = ((about_start + about_end) // 2, (top + cy) // 2)
        board = play.cells()
        for way, open_menu, choose in ABOUT_WAYS:
            display.move(cx + cw // 2, cy + ch * 3 // 4)
            before = display.top_windows()
            open_menu(play, title, lambda: display.top_windows() - before)
            seen = []

            def about_menu():
                # One menu open, its left edge under the About title, not under Option's.
                seen[:] = [display.window_geometry(w) for w in display.top_windows() - before]
                return len(seen) == 1 and option_end < seen[0][0] <= title[0] and seen[0]
            try:
                x, y, w, h = wait_until(about_menu, 10, "the About menu")
            except Failure:
                raise Failure("%s opened no menu under the About title (x %d to %d); menus "
                              "open: %r" % (way, about_start, about_end, seen))
            problems = []

            def one_line():
                shot = display.grab(x, y, w, h)
                try:
                    marks = menu_picture.check_marks(shot, menu_picture.MENUS["About"])
                except Failure as problem:  # not drawn yet, or not that one line
                    problems[:] = [str(problem)]
                    return None
                return marks, shot
            try:
                marks, shot = wait_until(one_line, 10, "the About menu's line")
            except Failure:
                raise Failure("the About menu opened by %s: %s" % (way, problems[0]))
            # The notice is about twelve times as long as the title: a line of ink much
            # shorter is something else.
            width = menu_picture.text_width(shot)
            if width < 6 * (about_end - about_start):
                raise Failure("the About menu opened by %s shows a line %d pixels wide, its "
                              "title %d: not the notice" % (way, width, about_end - about_start))
            if marks[menu_picture.NOTICE]:
                raise Failure("the About menu's line shows a check mark (%s)" % way)
            mark = len(game.lines)
            if not choose:
                display.click(x + w // 2, y + h // 2)
            for key in choose:
                display.key(key)
            wait_until(lambda: display.top_windows() == before, 10,
                       "the About menu to close once its line was chosen (%s)" % way)
            wait_until(lambda: play.cells() == board, 10,
                       "the board as it was before the About menu opened (%s)" % way)
            said = [line for _, line in game.lines[mark:] if line != "tick"]
            if said or game.process.poll() is not None:
                raise Failure("choosing the About line (%s) did something: %r, exit code %r"
                              % (way, said, game.process.poll()))
    finally:
        play.close()


def case_game_over(args, under_menu):
    """A game that ends shows the message box (taking down a menu open over the game); the
    game timer runs on while it is open; the score file holds the new best once it is closed."""
    play = Play(args, best=0)
    try:
        play.start()
        game, display = play.game, play.display
        mark = play.new_game()
        popup = None
        if under_menu:
            # Near the right edge of the top row, clear of the Game menu, which then opens.
            play.wait_board(lambda c: any(code == HEAD_RIGHT and y == 0 and x >= 26
                                          for (x, y), code in heads(c)),
                            "the head near the right edge", timeout=30)
            before = display.top_windows()
            display.key("Alt_L", "g")
            popup = wait_until(lambda: display.top_windows() - before, 10, "the menu").pop()
        else:
            display.key("Up")  # off the top of the board at the next move
        at, match = game.wait_line(
            r"message-box-open < Snake outside >  Score:(\d+) +Time: +(\d+) ?mn +(\d+) ?s $",
            after=mark, timeout=30)
        score = int(match.group(1))
        wait_until(lambda: display.windows(REPORT_TITLE), 10, "the message box")
        if popup is not None:
            wait_until(lambda: popup not in display.top_windows(), 10, "the menu to close")
        # The game timer keeps running while the box is open.
        tick, _ = game.wait_line(r"modal-tick$", after=at)
        game.wait_line(r"modal-tick$", after=tick + 1)
        harness.close_report_box(game, display, play.window, at)
        wait_until(lambda: not display.windows(REPORT_TITLE), 10, "the message box to close")
        slots = harness.score_slots(play.session.folder)
        if len(slots) < 3 or slots[2] != score or score < 1:
            raise Failure("score file slots %r after a game with score %d" % (slots, score))
    finally:
        play.close()


def case_two_games(args):
    """Two games at once keep the higher best: this one reads a best of 0, then another game in
    the same player's folder (snake-headless, from there) stores 14; this one's shorter game is
    its own new best and stores nothing lower over the 14."""
    play = Play(args, best=0)
    try:
        play.start()
        other = subprocess.run([args.headless, "-"], cwd=play.session.folder, text=True,
                               input="seed 160\nwait 100\ncommand 101\nwait 8000\n",
                               capture_output=True, timeout=60)
        if other.returncode != 0 or "Score:14 " not in other.stdout:
            raise Failure("the other game ended with %d: %s" % (other.returncode, other.stderr))
        if harness.score_slots(play.session.folder)[2:3] != [14]:
            raise Failure("the other game stored %r" % harness.score_slots(play.session.folder))
        _, score = play.lose_at_top(play.new_game())
        slots = harness.score_slots(play.session.folder)
        if not 0 < score < 14 or slots[2:3] != [14]:
            raise Failure("after this game's %d the score file holds %r" % (score, slots))
        play.display.key("Escape")
        if play.game.wait_exit(20) != 0:
            raise Failure("exit code %d" % play.game.process.returncode)
    finally:
        play.close()


def sox_peak(raw):
    out = subprocess.run(["sox", "-t", "raw", "-r", "44100", "-e", "signed", "-b", "16", "-c",
                          "2", raw, "-n", "stat"], capture_output=True, text=True).stderr
    match = re.search(r"Maximum amplitude:\s+([-\d.]+)", out)
    if not match:
        raise Failure("sox could not measure %s: %s" % (raw, out))
    return float(match.group(1))


# The soundfont the build makes beside the program, which the game plays its music with.
GAME_SOUNDFONT = "sound/music.sf2"


def soundfont_used(game, after=0):
    """The soundfont the music last opened with after line `after`, as the game reports it."""
    used = None
    while True:
        found = game.find_line(r"soundfont (.*)$", after)
        if not found:
            return used
        after, used = found[0] + 1, os.path.realpath(found[1].group(1))


def case_music(args):
    """Music on plays the MIDI file with the game's own soundfont: the disk audio driver records
    sound, not silence."""
    out = None
    play = None
    try:
        folder_env = {"SDL_AUDIODRIVER": "disk"}
        play = Play(args, extra_env=folder_env)
        out = os.path.join(play.session.folder, "sdlaudio.raw")
        play.start()
        game = play.game
        # The audio opens with the first sound the game makes, not before: nothing sounds
        # before the music is switched on.
        mark = len(game.lines)
        if game.find_line(r"audio ") or os.path.exists(out):
            raise Failure("the audio device opened before the music was switched on")
        play.menu("o", "m")
        game.wait_line(r"audio disk$", after=mark)
        game.wait_line(r"check 201 1$", after=mark)
        wait_until(lambda: play.overlay_shown("MusicOverlay"), 5, "the music overlay")
        game.wait_line(r"midi-open \d+$", after=mark)
        wanted = os.path.realpath(os.path.join(play.session.folder, GAME_SOUNDFONT))
        if soundfont_used(game, mark) != wanted:
            raise Failure("the music played with %s, not the game's %s"
                          % (soundfont_used(game, mark), wanted))
        two_seconds = 44100 * 4 * 2
        wait_until(lambda: os.path.exists(out) and os.path.getsize(out) >= two_seconds, 30,
                   "two seconds of audio")
        with open(out, "rb") as f:
            data = f.read()
        segment = os.path.join(play.session.folder, "music.raw")
        with open(segment, "wb") as f:
            f.write(data[:two_seconds])
        peak = sox_peak(segment)
        if peak < 0.01:
            raise Failure("the music is silent (peak %.4f)" % peak)
    finally:
        if play:
            play.close()


def recorded_session(headless, script, folder):
    """Records the scripted game with snake-headless in the game's folder; returns the session
    file and the sounds the game played, in order, from the trace."""
    session = os.path.join(folder, "mix.session")
    run = subprocess.run([os.path.abspath(headless), "--record", session, script], cwd=folder,
                         capture_output=True, text=True, timeout=120)
    if run.returncode != 0:
        raise Failure("snake-headless could not record %s (%d): %s" % (script, run.returncode,
                                                                      run.stderr))
    sounds = []
    for line in run.stdout.splitlines():
        event = json.loads(line)
        if event["event"] in ("sound", "music") and event["op"] == "play":
            sounds.append(event.get("file", "music").split("\\")[-1])
    return session, sounds


def clipped_samples(raw):
    """The samples at full scale in a recording of the disk audio driver (signed 16-bit, in
    the machine's order), the loudest sample, and the recording's length in seconds."""
    samples = array.array("h")
    with open(raw, "rb") as f:
        data = f.read()
    samples.frombytes(data[:len(data) - len(data) % 2])
    clipped = sum(1 for s in samples if s >= 32767 or s <= -32767)
    loudest = max((abs(s) for s in samples), default=0)
    return clipped, loudest, len(samples) / (2 * 44100)


def case_no_clipping(args):
    """A game with the music on and every sound over it mixes without a clipped sample: the
    pops of the apples, the end sound, the thank-you. A scripted game, recorded headless and
    replayed by the desktop game, so that it eats the same apples every run."""
    if not args.headless:
        raise Failure("this case needs --headless, the snake-headless binary")
    session = harness.Session(args.source, args.snake, {"SDL_AUDIODRIVER": "disk"})
    game = None
    try:
        folder = session.folder
        raw = os.path.join(folder, "mix.raw")
        session.extra_env["SDL_DISKAUDIOFILE"] = raw
        recording, sounds = recorded_session(args.headless, os.path.join(HERE, "mix.txt"), folder)
        pops = sounds.count("pop.wav")
        if sounds[:1] != ["music"] or pops < 3 or "end.wav" not in sounds or \
                sounds[-1:] != ["tankyou.wav"]:
            raise Failure("the scripted game no longer plays the music, three pops or more, the "
                          "end sound and the thank-you (the rules changed? rewrite mix.txt): %r"
                          % sounds)
        game = session.launch(["--replay", recording])
        game.wait_line(r"audio disk$")
        game.wait_line(r"midi-open \d+$")
        code = game.wait_exit(timeout=120)  # the game takes as long as recorded, about 30 s
        if code != 0:
            raise Failure("the replay ended with exit code %d:\n%s" % (code, game.log()))
        clipped, loudest, seconds = clipped_samples(raw)
        print("%.1f s recorded with %d pops: loudest sample %.1f dBFS, %d clipped" % (
            seconds, pops, 20 * math.log10(max(loudest, 1) / 32768), clipped))
        if seconds < 20 or loudest < 32768 // 30:
            raise Failure("%.1f s of audio, loudest sample %d: the game was not heard" % (
                seconds, loudest))
        if clipped:
            raise Failure("%d samples at full scale in the mix" % clipped)
    finally:
        LAST_LOG[:] = [game.log() if game else ""]
        session.close()


def case_replay_escape(args):
    """A replay leaves the player's score file as it was, and Escape on its message box ends
    the replay there, long before the box's recorded minute: the window closes, exit code 0."""
    if not args.headless:
        raise Failure("this case needs --headless, the snake-headless binary")
    play = None
    folder = harness.game_folder()
    try:
        harness.copy_game_files(args.source, folder)
        recording = sessions.record_script(args.headless, sessions.LONG_BOX_SCRIPT, folder,
                                           "long_box")
        play = Play(args, best=163, arguments=["--replay", recording])
        player = os.path.join(play.session.folder, "res", "snake.sna")
        before = open(player, "rb").read()
        game, display = play.game, play.display
        game.wait_line(r"message-box-open ", timeout=30)
        boxes = wait_until(lambda: display.windows(REPORT_TITLE), 30, "the message box")
        opened = time.monotonic()
        display.focus(boxes[0])
        display.key("Escape")
        code = game.wait_exit(20)
        if code != 0:
            raise Failure("exit code %d" % code)
        if time.monotonic() - opened > 15:
            raise Failure("the replay went on after Escape on its message box")
        if open(player, "rb").read() != before:
            raise Failure("the replay changed the player's score file")
    finally:
        if play:
            play.close()
        harness.remove_game_folder(folder)


def case_drives_alike(args):
    """Played for a minute at random, with every command and New Game after each end, while
    it records: snake-headless replays the session to the same games, every report as the
    desktop game showed it, with the recorded best scores and no score file of its own."""
    if not args.headless:
        raise Failure("this case needs --headless, the snake-headless binary")
    play = Play(args, arguments=["--record", "played.session"])
    try:
        play.start()
        game, display = play.game, play.display
        shown, seen = [], 0  # the reports the message boxes showed; the lines read so far

        def close_report():
            nonlocal seen
            found = game.find_line(r"message-box-open (.*)$", seen)
            if found is None:
                return False
            index, match = found
            shown.append(match.group(1))
            seen = index + 1
            harness.close_report_box(game, display, play.window, index, played_keys=True)
            return True

        for action, pause in sessions.random_play(14, 60, time.monotonic):
            if close_report():
                play.menu(*sessions.MENU_KEYS["new game"])
            if action in sessions.MENU_KEYS:
                play.menu(*sessions.MENU_KEYS[action])
            else:
                display.key(action)
            time.sleep(pause)
        recording = os.path.join(play.session.folder, "played.session")
        sessions.reach_every_command(lambda: sessions.commands(recording),
                                     lambda name: play.menu(*sessions.MENU_KEYS[name]),
                                     close_report)
        wait_until(lambda: not close_report(), 20, "every report closed", every=0.5)
        display.key("Escape")
        code = game.wait_exit(20)
        if code != 0:
            raise Failure("exit code %d" % code)
        sessions.replays_alike(args.headless, recording, shown)
    finally:
        play.close()


CUT_SHORT = {"sigterm": signal.SIGTERM, "sigint": signal.SIGINT, "sighup": signal.SIGHUP,
             "lost_display": None}


def case_cut_short(args, how):
    """A recording cut short replays up to where it was cut: the game, recording, ended by
    SIGTERM, SIGINT or SIGHUP, or by its X server going away, a moment after a command, leaves
    what was played in its file, the command included, in whole lines without the last; it ends
    as the signal or the lost display ends it, and snake-headless replays the file to the
    same game and says it is cut short."""
    if not args.headless:
        raise Failure("this case needs --headless, the snake-headless binary")
    number = CUT_SHORT[how]
    for each in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(each, signal.SIG_DFL)  # the game starts with them as a shell's job has
    play = Play(args, arguments=["--record", "cut.session"])
    try:
        play.start()
        game = play.game
        mark = play.new_game()
        play.display.key("Down")
        time.sleep(2.5)  # past the write every few seconds of play, and that many idle passes
        mark = len(game.lines)
        play.menu("g", "p")
        game.wait_line(r"check 102 1$", after=mark)
        if number is None:
            # The test's own connection goes first, so only the game meets the lost server.
            play.display.connection = None
            harness.screen.end_process(play.display.server)
            code, wanted = game.wait_exit(20), 1
        else:
            game.process.send_signal(number)
            code, wanted = game.wait_exit(20), -number
        if code != wanted:
            raise Failure("the game ended with %d, not %d" % (code, wanted))
        path = os.path.join(play.session.folder, "cut.session")
        with open(path) as f:
            text = f.read()
        if not text.startswith("snake-session 2\n") or not text.endswith("\n"):
            raise Failure("the recording is not whole lines: %r" % text[-60:])
        lines = text.splitlines()
        if "end" in lines:
            raise Failure("the recording has its last line")
        if "command 101" not in lines or "command 102" not in lines[lines.index("command 101"):]:
            raise Failure("the recording lacks New Game or the Pause just before the end: %r"
                          % lines[-5:])
        print("recorded %d lines, %d idle passes" % (len(lines),
                                                    sum(1 for l in lines if l.startswith("idle "))))
        code, _, _, errors = sessions.replay(args.headless, path)
        if code != 2 or "cut short" not in errors:
            raise Failure("the replay ended with %d: %s" % (code, errors))
    finally:
        play.close()


# Where the game has to stay silent: what it lacks, its environment, whether the sound files go.
SILENCES = [
    ("no audio device, no soundfont, no sound files",
     {"SDL_AUDIODRIVER": "alsa", "AUDIODEV": "hw:97,0", "SDL_SOUNDFONTS": "/nonexistent/none.sf2"},
     True),
    ("no soundfont", {"SDL_AUDIODRIVER": "dummy", "SDL_SOUNDFONTS": "/nonexistent/none.sf2"},
     False),
    ("a picture for a soundfont", {"SDL_AUDIODRIVER": "dummy", "SDL_SOUNDFONTS": "res/sys.bmp"},
     False),
]


def case_silent(args):
    """No audio device, no soundfont or one that is not, no sound files: the game plays on with
    what it has, no music, no error."""
    for what, env, no_sounds in SILENCES:
        try:
            play_silent(args, env, no_sounds)
        except Failure as failure:
            raise Failure("%s: %s" % (what, failure))
        print("%s: the game played on silently" % what)


def play_silent(args, env, no_sounds):
    play = Play(args, extra_env=env)
    try:
        if no_sounds:
            for name in os.listdir(os.path.join(play.session.folder, "sound")):
                os.remove(os.path.join(play.session.folder, "sound", name))
        play.start()
        game, display = play.game, play.display
        if no_sounds and game.find_line(r"audio "):
            raise Failure("an audio device opened where there is none")
        mark = len(game.lines)
        play.menu("o", "m")  # music on: the overlay and its second, then on with the game
        game.wait_line(r"check 201 1$", after=mark)
        wait_until(lambda: play.overlay_shown("MusicOverlay"), 5, "the music overlay")
        play.menu("g", "n")
        game.wait_line(r"check 102 0$", after=mark)
        play.wait_board(lambda c: any(code == HEAD_RIGHT and x >= 2
                                      for (x, y), code in heads(c)), "the snake moving")
        others = [w for w in display.windows(".") if w != play.window]
        if others:
            raise Failure("another window came up: %r" % others)
        if game.find_line(r"midi-open "):
            raise Failure("the music opened without a soundfont")
        if not no_sounds and not game.find_line(r"audio dummy$"):
            raise Failure("the audio device did not open")
        display.key("Escape")
        if play.game.wait_exit(20) != 0:
            raise Failure("the silent game did not end with exit code 0")
        play.game.reader.join(timeout=10)
        said = [line for _, line in play.game.lines if not harness.is_report(line)]
        if said:
            raise Failure("the silent game wrote to standard error:\n" + "\n".join(said))
    finally:
        play.close()


def case_no_display(args):
    """Without a display the game says in one line what is missing and ends at once with a
    non-zero exit code: with neither DISPLAY nor WAYLAND_DISPLAY set, and with a display that
    no server answers. --help needs none."""
    folder = harness.game_folder()
    try:
        harness.copy_game_files(args.source, folder)
        base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        base["XDG_DATA_HOME"] = os.path.dirname(folder)
        for extra in ({}, {"DISPLAY": ":9999"}, {"GDK_BACKEND": "x11"}):
            try:
                done = subprocess.run([args.snake], cwd=folder, env=dict(base, **extra),
                                      stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                      timeout=20)
            except subprocess.TimeoutExpired:
                raise Failure("with %r the game did not end" % extra)
            lines = done.stderr.splitlines()
            if done.returncode == 0:
                raise Failure("with %r the game ended with exit code 0" % extra)
            if len(lines) != 1 or not lines[0].startswith("snake: no display: ") or \
                    "set DISPLAY or WAYLAND_DISPLAY" not in lines[0]:
                raise Failure("with %r the game said:\n%s" % (extra, done.stderr))
        # Help needs no display; help that cannot be written is said so, exit code 1.
        done = subprocess.run([args.snake, "--help"], cwd=folder, env=base, capture_output=True,
                              text=True, timeout=20)
        if done.returncode != 0 or not done.stdout.startswith("usage: snake") or done.stderr:
            raise Failure("--help without a display: %d %r %r" % (done.returncode, done.stdout,
                                                                 done.stderr))
        with open("/dev/full", "w") as full:
            done = subprocess.run([args.snake, "--help"], cwd=folder, env=base, stdout=full,
                                  stderr=subprocess.PIPE, text=True, timeout=20)
        if done.returncode != 1 or len(done.stderr.splitlines()) != 1:
            raise Failure("--help into a full disk: %d %r" % (done.returncode, done.stderr))
    finally:
        harness.remove_game_folder(folder)


# ---- files the game opens, in every faulty state ------------------------------------------

FAULTY_FILES = ["res/sys.bmp", "res/snake.bmp", "res/dial.bmp", "res/france.ico",
                "sound/pop.wav", "sound/end.wav", "sound/tankyou.wav", "sound/music.mid",
                GAME_SOUNDFONT, "res/snake.sna"]


def fault_missing(path):
    if os.path.exists(path):
        os.remove(path)


def fault_empty(path):
    open(path, "wb").close()


def fault_truncated(path):
    data = open(path, "rb").read()
    with open(path, "wb") as f:
        f.write(data[:len(data) // 2])


def fault_directory(path):
    fault_missing(path)
    os.mkdir(path)


def fault_fifo(path):
    fault_missing(path)
    os.mkfifo(path)  # nobody ever writes to it: a blocking open or read would never return


def fault_zero(path):
    fault_missing(path)
    os.symlink("/dev/zero", path)  # endless bytes


def fault_unreadable(path):
    os.chmod(path, 0)


def fault_oversized(path):
    os.truncate(path, (4 << 20) + 1)  # the file as it was, then zeros to one byte over 4 MiB


FAULTS = [("missing", fault_missing), ("empty", fault_empty), ("truncated", fault_truncated),
          ("a directory", fault_directory), ("a named pipe", fault_fifo),
          ("a link to /dev/zero", fault_zero), ("unreadable", fault_unreadable),
          ("over 4 MiB", fault_oversized)]


# Sounds of the wrong kind in a wave's place, each small on disk and huge once decoded and
# resampled to the device's 44.1 kHz stereo: a decoder sizes its work by what the file claims.

def fault_flac(path):
    """An hour of silence as FLAC: 89 KB, 635 MB once decoded to the device's format."""
    fault_missing(path)
    subprocess.run(["sox", "-D", "-n", "-r", "8000", "-c", "1", "-b", "16", "-t", "flac", path,
                    "trim", "0", "3600"], check=True, capture_output=True)


def fault_rate_8hz(path):
    """The game's own wave with its rate field changed to 8 Hz: a second of sound becomes an
    hour and a half."""
    data = bytearray(open(path, "rb").read())
    if data[12:16] != b"fmt ":
        raise Failure("%s does not start with its format chunk" % path)
    data[24:28] = struct.pack("<I", 8)
    with open(path, "wb") as f:
        f.write(data)


def fault_long_wave(path):
    """A true PCM wave of nearly four mebibytes at 8 kHz, 8 bits, mono: nine minutes, 92 MB
    once decoded."""
    frames = (4 << 20) - 64
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + frames) + b"WAVE")
        f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, 8000, 8000, 1, 8))
        f.write(b"data" + struct.pack("<I", frames) + bytes([128]) * frames)


WAVE_FAULTS = [("FLAC data", fault_flac), ("a rate of 8 Hz", fault_rate_8hz),
               ("nine minutes long", fault_long_wave)]
HEADINGS = {HEAD_RIGHT: "Right", HEAD_LEFT: "Left", HEAD_DOWN: "Down", HEAD_UP: "Up"}


def go_for_an_apple(play):
    """A step that steers the head towards the nearest apple on free cells (desktop.steering), a
    key at most each call; true once the head is where the apple was. Raises Failure when the
    game ends first. `play` has the game, its display and its board (cells())."""
    state = {"target": None}

    def step():
        ended = play.game.find_line(r"message-box-open.*", state.get("mark", 0))
        if ended:
            raise Failure("the game ended while going for an apple (%s): %r, last seen %r"
                          % (ended[1].group(0), state["target"], state.get("seen")))
        cells = play.cells()
        found = heads(cells)
        if not found:
            return False
        head, code = found[0]
        state["seen"] = found[0]
        if state["target"] == head:
            return True  # the head is where the apple was
        state["target"] = steering.nearest_apple(cells, head)
        way = steering.next_turn(cells, head, HEADINGS[code], state["target"])
        if way != HEADINGS[code]:
            play.display.key(way)
        return False
    state["mark"] = len(play.game.lines)
    return step


def eat_an_apple(play, timeout=120):
    """Steers the head to the nearest apple until it has eaten one (the pop sound)."""
    wait_until(go_for_an_apple(play), timeout, "the snake to eat an apple", longest_poll=0.02)


def peak_memory(pid):
    """The most resident memory the process has held so far (VmHWM), in MiB; None once it has
    ended."""
    try:
        for line in open("/proc/%d/status" % pid):
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    except OSError:
        pass
    return None


def peak_until_exit(pid):
    """VmHWM read until the process ends, for what its last moments cost."""
    peak = [0]

    def ended():
        value = peak_memory(pid)
        if value is None:
            return True
        peak[0] = max(peak[0], value)
        return False
    wait_until(ended, 30, "the game to end", longest_poll=0.01)
    return peak[0]


# What the game's sounds may add to its peak memory: a few mebibytes for the audio libraries,
# the decoded waves and the message box; a sound decoded from what a bad header claims adds
# hundreds.
SOUND_MEMORY_MIB = 32


def case_faults(args, name):
    """Each fault of one file the game opens: the game plays a game to its end, shows the
    message box, plays music and closes on Escape with exit code 0, and a new best score is
    written (unless the score file is the faulty one). A faulty sound costs no memory beyond
    what a good one does and is silent: nothing on standard error."""
    sound = name.startswith("sound/")
    for fault, make in FAULTS + (WAVE_FAULTS if name.endswith(".wav") else []):
        # Root reads every file whatever its mode: the game runs as user 65534 then.
        user = harness.UNPRIVILEGED if fault == "unreadable" and os.geteuid() == 0 else None
        play = Play(args, best=0, prepare=lambda folder: make(os.path.join(folder, name)),
                    user=user)
        try:
            play.start(picture=name != "res/dial.bmp")
            game, display = play.game, play.display
            pid = game.process.pid
            uid = os.stat("/proc/%d" % pid).st_uid
            if user is not None and uid != user[0]:
                raise Failure("the game runs as user %d, not %d" % (uid, user[0]))
            peak_before = peak_memory(pid)
            mark = play.new_game()
            if name == "sound/pop.wav":
                eat_an_apple(play)
            at, score = play.lose_at_top(mark)
            grown = peak_memory(pid) - peak_before
            if grown > SOUND_MEMORY_MIB:
                raise Failure("a game with its sounds took the peak memory %.0f MiB higher"
                              % grown)
            play.menu("o", "m")
            game.wait_line(r"check 201 1$", after=at)
            if name == GAME_SOUNDFONT:
                # The music plays with the system's soundfont instead.
                game.wait_line(r"midi-open \d+$", after=at)
                if soundfont_used(game, at) == os.path.realpath(
                        os.path.join(play.session.folder, name)):
                    raise Failure("the music played with the faulty soundfont")
            if name == "sound/tankyou.wav":
                game.wait_line(r"midi-open \d+$", after=at)  # the soundfont is in memory
                peak_before = peak_memory(pid)
            display.key("Escape")
            if name == "sound/tankyou.wav":
                grown = peak_until_exit(pid) - peak_before
                if grown > SOUND_MEMORY_MIB:
                    raise Failure("the thank-you took the peak memory %.0f MiB higher" % grown)
            code = game.wait_exit(20)
            if code != 0:
                raise Failure("exit code %d" % code)
            if name != "res/snake.sna":
                slots = harness.score_slots(play.session.folder)
                if len(slots) < 3 or slots[2] != score:
                    raise Failure("score file slots %r after a game with score %d"
                                  % (slots, score))
            if sound:
                game.reader.join(timeout=10)
            # A game file that is not there is named once, with where the game looked; a sound
            # that is there but not of the game's kind is silent and says nothing.
            said = [line for _, line in game.lines if not harness.is_report(line)]
            if fault == "missing" and name != "res/snake.sna":
                wanted = ["snake: cannot find the game's file %s: looked in %s"
                          % (name, play.session.folder)]
                if said != wanted:
                    raise Failure("the game said %r, not %r" % (said, wanted))
            elif sound and said:
                raise Failure("the game wrote to standard error:\n" + "\n".join(said))
            print("%s %s: the game played on and ended cleanly (as user %d)"
                  % (name, fault, uid))
        except Failure as failure:
            raise Failure("%s %s: %s" % (name, fault, failure))
        finally:
            play.close()


CLOSINGS = {
    "escape": lambda play: play.display.key("Escape"),
    "exit": lambda play: play.menu("g", "x"),
    "close_box": lambda play: play.display.ask_to_close(play.window),
}


def case_elsewhere(args):
    """The game built in the tree, started from another folder: its dialog shows its picture,
    its board its tiles (found beside the program), and the best score goes to the player's
    folder, nothing to the folder it was started in."""
    started = tempfile.mkdtemp(prefix="snake-started-")
    play = Play(args, beside=False, cwd=started)
    try:
        play.start()
        play.wait_start_head("the tiles on the board", 10)
        _, score = play.lose_at_top(play.new_game())
        play.display.key("Escape")
        if play.game.wait_exit(20) != 0:
            raise Failure("exit code %d" % play.game.process.returncode)
        slots = harness.score_slots(play.session.folder)
        if len(slots) < 3 or slots[2] != score:
            raise Failure("score file slots %r in the player's folder" % slots)
        if os.listdir(started):
            raise Failure("the folder it was started in holds %r" % os.listdir(started))
    finally:
        play.close()
        shutil.rmtree(started, ignore_errors=True)


def case_close(args, how):
    """Escape, Exit and the close box end the game with exit code 0, after the thank-you."""
    play = Play(args, extra_env={"SDL_AUDIODRIVER": "disk"})
    try:
        play.start()
        out = os.path.join(play.session.folder, "sdlaudio.raw")
        # The thank-you is the game's first sound: the audio opens with it.
        CLOSINGS[how](play)
        code = play.game.wait_exit(20)
        if code != 0:
            raise Failure("exit code %d" % code)
        play.game.wait_line(r"audio disk$", timeout=5)
        if not os.path.exists(out):
            raise Failure("no audio recorded for the thank-you")
        if sox_peak(out) < 0.01:
            raise Failure("no thank-you sound at the end")
    finally:
        play.close()


def case_installed(args):
    """`cmake --install` gives a desktop entry, its icon, and a game that runs from the menu:
    started from another folder, it shows the installed pictures, plays its music with the
    installed soundfont, keeps the best score in the player's data folder (and nothing else
    there), and records and replays a session named relative to where it was started."""
    root = tempfile.mkdtemp(prefix="snake-install-")
    prefix, data = os.path.join(root, "prefix"), os.path.join(root, "data")
    started = os.path.join(root, "started")
    os.mkdir(started)
    try:
        subprocess.run([args.cmake, "--install", args.build, "--prefix", prefix], check=True,
                       capture_output=True)
        entry = open(os.path.join(prefix, "share", "applications", "snake.desktop")).read()
        for line in ("[Desktop Entry]", "Type=Application", "Exec=snake", "Icon=snake"):
            if line not in entry.splitlines():
                raise Failure("the desktop entry lacks %r" % line)
        if not re.search(r"^Categories=.*\bGame;", entry, re.M):
            raise Failure("the desktop entry is in no game menu")
        icon = read_picture(
            os.path.join(prefix, "share", "icons", "hicolor", "48x48", "apps", "snake.png"))
        if (icon.width, icon.height) != (48, 48):
            raise Failure("menu icon %dx%d" % (icon.width, icon.height))

        program = os.path.join(prefix, "bin", "snake")
        if os.readlink(program) != "../libexec/snake/snake":
            raise Failure("bin/snake is not the link to the installed program")
        installed = argparse.Namespace(source=args.source, snake=program)
        env = {"XDG_DATA_HOME": data, "HOME": root}
        play = Play(installed, extra_env=env, beside=False, cwd=started,
                    arguments=["--record", "mine.session"])
        try:
            play.start()
            play.wait_start_head("the installed pictures on screen", 10)
            at, _ = play.lose_at_top(play.new_game())
            play.menu("o", "m")
            play.game.wait_line(r"midi-open \d+$", after=at)
            used = soundfont_used(play.game, at)
            play.display.key("Escape")
            code = play.game.wait_exit(20)
            said = [line for _, line in play.game.lines if not harness.is_report(line)]
        finally:
            play.close()
        if code != 0 or said:
            raise Failure("exit code %d, and the game said %r" % (code, said))
        wanted = os.path.realpath(os.path.join(prefix, "share", "snake", GAME_SOUNDFONT))
        if used != wanted:
            raise Failure("the installed game played its music with %s, not %s" % (used, wanted))
        home = os.path.join(data, "snake")
        kept = sorted(os.path.relpath(os.path.join(d, f), home)
                      for d, _, files in os.walk(home) for f in files)
        if kept != ["res/snake.sna"]:
            raise Failure("the player's folder holds %r, not only the score file" % kept)
        if os.listdir(started) != ["mine.session"]:
            raise Failure("the folder the game started in holds %r" % os.listdir(started))
        score = open(os.path.join(home, "res", "snake.sna"), "rb").read()

        play = Play(installed, extra_env=env, beside=False, cwd=started,
                    arguments=["--replay", "mine.session"])
        try:
            play.game.wait_line(r"message-box-open ", timeout=60)
            code = play.game.wait_exit(60)  # the recording's own end ends the replay
        finally:
            play.close()
        if code != 0:
            raise Failure("the replay ended with exit code %d:\n%s" % (code, play.game.log()))
        if open(os.path.join(home, "res", "snake.sna"), "rb").read() != score:
            raise Failure("the replay changed the player's score file")
    finally:
        subprocess.run(["chmod", "-R", "u+w", root])
        shutil.rmtree(root, ignore_errors=True)


# ---- the gamepad ------------------------------------------------------------------------------

def mapped_files(pid):
    """The files the process has mapped: its program, its libraries and modules."""
    with open("/proc/%d/maps" % pid) as f:
        return set(line.split(None, 5)[5].strip() for line in f if len(line.split(None, 5)) == 6)


def sdl_mapped(pid):
    """What the process has mapped of SDL and of the game's modules that bring it."""
    return sorted(os.path.basename(name) for name in mapped_files(pid)
                  if re.search(r"libSDL2|snake-pad\.so|snake-audio\.so", name))


class TestPad:
    """The virtual pad the game attaches with SNAKE_TEST_PAD, driven through a named pipe: each
    line sets one of its controls, as pad.h describes them."""

    def __init__(self, folder):
        self.path = os.path.join(folder, "pad.fifo")
        os.mkfifo(self.path)
        self.pipe = None
        self.syncs = 0

    def connect(self, game):
        """Once the game has opened the pipe and its pad module, and taken the pad."""
        game.wait_line(r"pad-open$")
        self.pipe = open(self.path, "w")
        game.wait_line(r"pad-controllers 1$")

    def send(self, *lines):
        self.pipe.write("".join(line + "\n" for line in lines))
        self.pipe.flush()

    def press(self, *buttons):
        """Each button pressed and let go."""
        self.send(*[line for b in buttons for line in ("button %s 1" % b, "button %s 0" % b)])

    def sync(self, game):
        """Waits until the game has carried out every line sent so far: a line it cannot carry
        out is reported in its turn."""
        self.syncs += 1
        self.send("sync %d" % self.syncs)
        game.wait_line(r"pad-script-refused sync %d$" % self.syncs)

    def press_until(self, game, button, effect):
        """Presses the button until the game reports `effect` after the press rather than the
        press dropped: the window the pad's input is for has the focus only once GTK has
        handled the X server's word of it, which can come after the pad's line."""
        for _ in range(20):
            self.sync(game)
            mark = len(game.lines)
            self.press(button)
            at, match = game.wait_line(r"(pad-dropped$|%s)" % effect, after=mark)
            if match.group(0) != "pad-dropped":
                return at
            time.sleep(0.1)
        raise Failure("every press of %s was dropped" % button)

    def close(self):
        if self.pipe:
            self.pipe.close()


# Every button of the pad that does nothing: none of them quits or pauses.
IDLE_BUTTONS = ("b", "x", "y", "back", "guide", "leftshoulder", "rightshoulder", "leftstick",
                "rightstick")


def case_pad(args):
    """A pad plays the game as the keyboard and the menu do: A passes the start-up dialog, where
    nothing else does; the d-pad and the left stick steer; Start pauses and resumes as Game >
    Pause does; A closes the end-of-game message box, where Start and the d-pad do nothing; no
    other button does anything and none ends the game. The session it records replays alike."""
    if not args.headless:
        raise Failure("this case needs --headless, the snake-headless binary")
    fifo_folder = tempfile.mkdtemp(prefix="snake-pad-")
    pad = TestPad(fifo_folder)
    play = Play(args, extra_env={"SNAKE_TEST_PAD": pad.path}, best=0,
                arguments=["--record", "pad.session"])
    try:
        game, display = play.game, play.display
        pad.connect(game)
        play.session.dialog_on_screen()
        pad.press("start", "dpdown", "dpright", *IDLE_BUTTONS)
        pad.send("axis leftx 32767", "axis leftx 0")
        mark = len(game.lines)
        pad.press_until(game, "a", r"pad-press dialog$")
        at, _ = game.wait_line(r"dialog-ended", after=mark)
        pressed = [line for _, line in game.lines if line.startswith("pad-press")]
        if pressed != ["pad-press dialog"] or game.find_line(r"dialog-ended")[0] != at:
            raise Failure("the dialog ended otherwise than by A:\n%s" % game.log())
        play.client = game.rectangle("client", after=at)
        play.window = play.session.main_window(CAPTION)
        if "snake-pad.so" not in sdl_mapped(game.process.pid):
            raise Failure("the pad module is not loaded: %r" % sdl_mapped(game.process.pid))

        play.new_game()
        column = play.steer_down(lambda: pad.press("dpdown"))
        pad.send("axis leftx -30000")  # the stick to the left, and held there
        play.wait_board(lambda c: any(code == HEAD_LEFT and x < column
                                      for (x, y), code in heads(c)), "the head turned left")
        pad.send("axis leftx -12000", "axis leftx 0")  # back through the dead zone: nothing

        mark = len(game.lines)
        pad.press("start")
        game.wait_line(r"check 102 1$", after=mark)
        wait_until(lambda: play.overlay_shown("PauseOverlay"), 10, "the pause overlay")
        before = heads(play.cells())
        mark = len(game.lines)
        pad.press(*IDLE_BUTTONS)
        pad.send("axis lefty -30000", "axis lefty 0")  # steering while paused, as an arrow key
        for _ in range(3):
            mark, _ = game.wait_line(r"tick$", after=mark + 1)
        if heads(play.cells()) != before or not play.overlay_shown("PauseOverlay"):
            raise Failure("the paused snake moved, or the overlay went")
        mark = len(game.lines)
        pad.press("start")
        game.wait_line(r"check 102 0$", after=mark)

        # Up the stick, out at the top of the board.
        pad.send("axis lefty -32768")
        at, _ = game.wait_line(r"message-box-open .*Score:\d+ ", after=mark, timeout=60)
        shown = [game.lines[at][1][len("message-box-open "):]]
        boxes = wait_until(lambda: display.windows(REPORT_TITLE), 10, "the message box")
        display.focus(boxes[0])
        pad.send("axis lefty 0")
        pad.press("start", "dpdown", "dpleft", *IDLE_BUTTONS)
        pad.press_until(game, "a", r"pad-press message-box$")
        closed, _ = game.wait_line(r"message-box-closed$", after=at)
        said = [line for _, line in game.lines[at + 1:closed]
                if line not in ("modal-tick", "pad-dropped") and
                not line.startswith("pad-script-refused sync ")]
        if said != ["pad-press message-box"]:
            raise Failure("while the message box was open the pad sent %r" % said)
        display.focus(play.window)
        # Halted: Start still pauses, as the menu's Pause does; every other button once more, and
        # the game goes on running.
        paused = pad.press_until(game, "start", r"check 102 1$")
        pad.press(*IDLE_BUTTONS)
        pad.press("start")
        game.wait_line(r"check 102 0$", after=paused)
        if game.process.poll() is not None:
            raise Failure("a pad's button ended the game")
        display.key("Escape")
        if game.wait_exit(20) != 0:
            raise Failure("exit code %d" % game.process.returncode)
        # The pad's input is the keyboard's and the menu's: the recording replays to the same end.
        recorded = os.path.join(play.session.folder, "pad.session")
        code, texts, _, errors = sessions.replay(args.headless, recorded)
        if not sessions.session_ended(recorded) or code != 0 or texts != shown:
            raise Failure("the replay ended with %d and reported %r, the game showed %r: %s"
                          % (code, texts, shown, errors))
    finally:
        pad.close()
        play.close()
        shutil.rmtree(fifo_folder, ignore_errors=True)


# Key bitmaps of input devices as the kernel shows them (capabilities/key), on a 64-bit kernel.
KEYBOARD_KEYS = "1000000000007 ff9f207ac14057ff febeffdfffefffff fffffffffffffffe"
MOUSE_KEYS = "1f0000 0 0 0 0"
TOUCHPAD_KEYS = "2420 10000 0 0 0 0"
PAD_KEYS = "7cdb000000000000 0 0 0 0"


def case_pad_comes(args):
    """Without a pad the game maps nothing of SDL: not at start, not in the halted main window,
    not when a device that is no pad comes; once a pad's device comes, it loads its pad module,
    and lets SDL's controllers go again when SDL finds no controller there. The kernel's list of
    input devices and the folder of their nodes are a folder of the case's (SNAKE_TEST_INPUT)."""
    devices = tempfile.mkdtemp(prefix="snake-input-")
    staging = tempfile.mkdtemp(prefix="snake-input-new-")

    def add_device(name, keys):
        # Made whole beside the folder, then moved in at once, as a node comes.
        capabilities = os.path.join(staging, name, "device", "capabilities")
        os.makedirs(capabilities)
        with open(os.path.join(capabilities, "key"), "w") as f:
            f.write(keys + "\n")
        os.rename(os.path.join(staging, name), os.path.join(devices, name))

    add_device("event0", KEYBOARD_KEYS)
    add_device("event1", MOUSE_KEYS)
    play = Play(args, extra_env={"SNAKE_TEST_INPUT": devices})
    try:
        play.start()
        game = play.game
        pid = game.process.pid
        if sdl_mapped(pid):
            raise Failure("without a pad the game mapped %r" % sdl_mapped(pid))
        mark = len(game.lines)
        add_device("event2", TOUCHPAD_KEYS)
        game.wait_line(r"pad-none$", after=mark)
        if sdl_mapped(pid):
            raise Failure("a touchpad made the game map %r" % sdl_mapped(pid))
        mark = len(game.lines)
        add_device("event3", PAD_KEYS)
        game.wait_line(r"pad-open$", after=mark)
        mapped = sdl_mapped(pid)
        if "snake-pad.so" not in mapped or "snake-audio.so" in mapped or \
                not any(name.startswith("libSDL2") for name in mapped):
            raise Failure("the pad's device came and the game mapped %r" % mapped)
        # The device is no real one: SDL finds no controller, and lets go after its grace.
        game.wait_line(r"pad-closed$", after=mark, timeout=20)
        if [line for _, line in game.lines[mark:] if line.startswith("pad-controllers")]:
            raise Failure("SDL took a controller that is not there:\n%s" % game.log())
        play.display.key("Escape")
        if game.wait_exit(20) != 0:
            raise Failure("exit code %d" % game.process.returncode)
        said = [line for _, line in game.lines if not harness.is_report(line)]
        if said:
            raise Failure("the game said %r" % said)
    finally:
        play.close()
        shutil.rmtree(devices, ignore_errors=True)
        shutil.rmtree(staging, ignore_errors=True)


CASES = {
    "dialog": case_dialog,
    "window": case_window,
    "play": case_play,
    "game_over": lambda args: case_game_over(args, False),
    "game_over_under_menu": lambda args: case_game_over(args, True),
    "two_games": case_two_games,
    "menu_loop": case_menu_loop,
    "menu_checks": case_menu_checks,
    "menu_hold": case_menu_hold,
    "menu_about": case_menu_about,
    "music": case_music,
    "installed": case_installed,
    "replay_escape": case_replay_escape,
    "elsewhere": case_elsewhere,
    "huge_pictures": case_huge_pictures,
    "hidpi": case_hidpi,
    "silent": case_silent,
    "png_icon": case_png_icon,
    "no_display": case_no_display,
    "no_clipping": case_no_clipping,
    "drives_alike": case_drives_alike,
    "pad": case_pad,
    "pad_comes": case_pad_comes,
}
for _name in FAULTY_FILES:
    CASES["faults_" + os.path.basename(_name).replace(".", "_")] = \
        (lambda name: lambda args: case_faults(args, name))(_name)
for _how in CLOSINGS:
    CASES["close_" + _how] = (lambda how: lambda args: case_close(args, how))(_how)
for _how in CUT_SHORT:
    CASES["cut_short_" + _how] = (lambda how: lambda args: case_cut_short(args, how))(_how)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--snake", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", help="the build folder, for the installed case")
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--headless", help="snake-headless, which records and replays sessions")
    args = parser.parse_args()
    for attempt in (1, 2):
        LAST_LOG[:] = []
        try:
            CASES[args.case](args)
            print("%s: passed%s" % (args.case, " when run again" if attempt == 2 else ""))
            return 0
        except CannotStart as why:  # the display, not the game: once more on a fresh one
            print("%s: the X server could not start: %s" % (args.case, why))
            if attempt == 1:
                run_again_said(why)
        except Exception:
            print("%s: failed:" % args.case)
            traceback.print_exc(file=sys.stdout)
            print("the game's reports:\n" + "\n".join(LAST_LOG))
            return 1
    return 1


if __name__ == "__main__":
    sys.exit(main())
