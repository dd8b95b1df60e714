"""End-to-end tests of the game in a web page: the built page served from 127.0.0.1 and played
in a browser as a player meets it, its board read off the canvas cell by cell. Every case runs
in headless Chromium; the smoke cases (SMOKE) run in each engine, Firefox and WebKit too.

    python3 e2e.py cases
    python3 e2e.py smoke
    python3 e2e.py run CASE|smoke_CASE --site build/web/site --source TREE
        --headless SNAKE-HEADLESS [--engine chromium|firefox|webkit] [--node-modules FOLDER]

Exit code 77 when the machine cannot run the case's browser; with CI=true in the environment,
where setup.sh has installed every browser, that is a failure.
"""
import argparse
import base64
import json
import math
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.dirname(HERE)]  # this suite's harness and the shared tests/desktop
import harness  # noqa: E402
from desktop import sessions  # noqa: E402
from desktop.screen import (  # noqa: E402
    Failure, Picture, read_picture, skipping_allowed, wait_until)
from desktop.sheets import (  # noqa: E402
    CLIENT_SIZE, DIALOG_ICON_AT, DIALOG_PICTURE_AT, DIGIT_HEIGHT, DIGIT_ROW, DIGIT_WIDTH, HEAD_DOWN,
    HEAD_LEFT, HEAD_RIGHT, HEAD_UP, MINUTES_FIELD, RATE_FIELD, SECONDS_FIELD, STRIP_HEIGHT,
    BoardView, Sheets, copy_game_files, heads)

REPORT_TITLE = " Wemblor Snake"
OUTSIDE = re.compile(r"^< Snake outside >  Score:(\d+) +Time: +(\d+) ?mn +(\d+) ?s $")
CLOCK = (MINUTES_FIELD[0], 0, SECONDS_FIELD[0] + SECONDS_FIELD[2] - MINUTES_FIELD[0], STRIP_HEIGHT)
CHANGING = [RATE_FIELD, CLOCK]
SCORE_KEY = "snake:res/snake.sna"  # where the page keeps the best score in the browser


class Page(BoardView):
    """The page in a browser of its own, from a server of its own, with ?test."""

    def __init__(self, args, query="test", missing=(), extra=None, scale=None, size=(900, 800),
                 before_load=None, expected_errors=(), slow=(), streams=None, site=None, prefix="",
                 path="index.html", phone=None):
        self.args, self.expected_errors = args, expected_errors
        self.sheets = Sheets(os.path.join(args.source, "res"))
        self.server = harness.Server(site or args.site, missing, extra, slow, streams, prefix)
        try:
            self.browser = harness.open_browser(getattr(args, "engine", "chromium"), scale, *size)
        except BaseException:
            self.server.close()
            raise
        if before_load:
            self.browser.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                                {"source": before_load})
        if phone:
            self.browser.emulate_phone(*phone)
        self.browser.open(self.server.url(path, query))

    def close(self):
        try:
            self.check_console()
        finally:
            self.browser.close()
            self.server.close()

    def check_console(self):
        """No error in the console but those the case expects, no fault the page caught."""
        self.browser.read_console()
        errors = [e["message"] for e in self.browser.console if e["level"] == "SEVERE" and
                  not any(re.search(x, e["message"]) for x in self.expected_errors)]
        faults = [n for n in self.browser.notes() if "fault" in n]
        if errors or faults:
            raise Failure("the page's console has errors: %r %r" % (errors, faults))

    # ---- the game -------------------------------------------------------------------------------
    def grab_client(self):
        return self.browser.canvas()

    def log(self, since=0):
        return self.browser.log(since)

    def wait_log(self, description, timeout=20, since=0, **fields):
        return self.browser.wait_log(lambda e: all(e.get(k) == v for k, v in fields.items()),
                                     description, timeout, since)

    def start(self):
        """Through the start-up dialog to the board on the canvas."""
        wait_until(lambda: self.browser.shown(".snake-dialog .snake-button"), 20, "the dialog")
        self.browser.click(".snake-dialog .snake-button")
        wait_until(lambda: self.browser.shown(".snake-canvas") and self.grab_client(), 20,
                   "the main window")
        self.wait_start_head("the board's first head", 20)

    def menu(self, top, item):
        """A menu command through the mnemonics: Alt and the menu's letter, then the item's."""
        self.browser.alt(top)
        self.browser.keys(item)

    def click_menu(self, top, command):
        """A menu command with the mouse: the menu bar's title at that place (1 for Game), then
        the item of that command."""
        self.browser.click(".snake-menu-title:nth-child(%d)" % top)
        item = "[data-command='%d']" % command
        wait_until(lambda: self.browser.shown(item), 5, "the menu of item %d open" % command)
        self.browser.click(item)

    def new_game(self, by_mouse=False):
        """New Game through the menu (its mnemonics, or the mouse), done once the game has taken
        Pause's mark off (the board's first head may have moved on before the canvas is read)."""
        mark = len(self.log())
        if by_mouse:
            self.click_menu(1, 101)
        else:
            self.menu("g", "n")
        self.wait_log("New Game chosen", since=mark, what="menu", id=101)
        self.wait_log("New Game's Pause mark taken off", since=mark, what="check", id=102,
                      checked=False)
        return mark

    def checked(self, command):
        return self.browser.run(
            "return document.querySelector('[data-command=\"' + arguments[0] + '\"]')"
            ".classList.contains('snake-checked');", command)

    def wait_checked(self, command, state, what):
        wait_until(lambda: self.checked(command) == state, 10, what)

    def ended(self, timeout=20):
        """The game's exit code once the page says it has ended."""
        wait_until(lambda: self.browser.shown("#ended"), timeout, "the page to say the game ended")
        return self.browser.exit_code()

    def stored(self, key=SCORE_KEY):
        text = self.browser.run("return localStorage.getItem(arguments[0]);", key)
        return None if text is None else base64.b64decode(text)

    def screen(self):
        """The page as the screen shows it, in the screen's pixels."""
        path = tempfile.mktemp(suffix=".png", prefix="snake-web-")
        try:
            self.browser.screenshot(path)
            return read_picture(path)
        finally:
            if os.path.exists(path):
                os.remove(path)

    def rect(self, css, scale=1):
        """(x, y, width, height) of an element in the screen's pixels at that device scale."""
        r = self.browser.run("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                             "return [r.left, r.top, r.width, r.height];", css)
        return tuple(round(v * scale) for v in r)


def dialog_picture_difference(page, scale=1):
    """What differs between the dialog's picture on the screen and res/dial.bmp, pixel for pixel
    (square blocks at a whole scale); None when nothing does."""
    x, y, w, h = page.rect(".snake-picture img")
    dial = page.sheets.dial
    if (w, h) != (dial.width, dial.height):
        return "the dialog's picture is %dx%d, res/dial.bmp %dx%d" % (w, h, dial.width,
                                                                       dial.height)
    shot = page.screen()
    for row in range(dial.height):
        for column in range(0, dial.width, 7):
            got = shot.pixel(scale * (x + column), scale * (y + row))
            if got != dial.pixel(column, row):
                return ("the dialog's picture differs at %d,%d: %r on the screen, %r in "
                        "res/dial.bmp" % (column, row, got, dial.pixel(column, row)))
    return None


def check_dialog_picture(page, scale=1):
    """The dialog's picture on the screen, pixel for pixel (square blocks at a whole scale)."""
    difference = dialog_picture_difference(page, scale)
    if difference:
        raise Failure(difference)


# ---- the cases ------------------------------------------------------------------------------------

def centred(page, css):
    """Whether the element is centred across the page's desk, to a pixel."""
    return page.browser.run(
        "const e = document.querySelector(arguments[0]), desk = document.getElementById('desk');"
        "return !!e && Math.abs(e.offsetLeft - (desk.clientWidth - e.offsetWidth) / 2) <= 1;", css)


def case_dialog(args):
    """The start-up dialog: its picture pixel for pixel and its icon where the template puts
    them; Escape and Enter send the cancel and OK commands, which the game ignores; the button
    ends it (Space on the focused button); a resize centres it, and the main window, again."""
    page = Page(args)
    try:
        browser = page.browser
        wait_until(lambda: browser.shown(".snake-picture img") and browser.shown(".snake-icon img"),
                   20, "the dialog's picture and icon")
        check_dialog_picture(page)
        client = page.rect(".snake-dialog-client")
        for css, at, inset in ((".snake-picture", DIALOG_PICTURE_AT, 1), (".snake-icon", DIALOG_ICON_AT, 0)):
            x, y, _, _ = page.rect(css)
            if (x - client[0], y - client[1]) != at:
                raise Failure("%s at %r in the dialog, not %r" % (css, (x - client[0], y - client[1]), at))
            ix, iy, _, _ = page.rect(css + " img")
            if (ix - x, iy - y) != (inset, inset):
                raise Failure("%s's image is not at its corner (+%d)" % (css, inset))
        if page.rect(".snake-icon img")[2:] != (32, 32):
            raise Failure("the icon is not its 32 x 32 image: %r" % (page.rect(".snake-icon img"),))
        mark = len(page.log())
        browser.keys("ESCAPE")
        browser.keys("ENTER")
        page.wait_log("Escape", since=mark, what="dialog-key", key="Escape")
        page.wait_log("Enter", since=mark, what="dialog-key", key="Enter")
        if browser.run("return document.activeElement.textContent") != "OK, Ready":
            raise Failure("the dialog's button does not have the focus")
        # The browser's window resized: the dialog, then the main window, are centred again.
        browser.driver.set_window_size(700, 600)
        wait_until(lambda: centred(page, ".snake-dialog"), 5, "the dialog centred after a resize")
        browser.keys(" ")
        # The dialog ends once, after the button's command: Escape and Enter did not end it.
        pressed = page.wait_log("the button pressed with Space", since=mark, what="dialog-command")
        end = page.wait_log("the dialog's end", since=mark, what="dialog", op="end")
        if end["t"] < pressed["t"]:
            raise Failure("Escape or Enter ended the dialog")
        wait_until(lambda: browser.shown(".snake-canvas"), 20, "the main window after Space")
        if browser.shown(".snake-dialog"):
            raise Failure("the dialog stays once the window is there")
        browser.driver.set_window_size(900, 800)
        wait_until(lambda: centred(page, ".snake-window"), 5, "the window centred after a resize")
    finally:
        page.close()


def case_play(args):
    """New Game through the mnemonics; the arrow keys steer the snake, read off the canvas cell
    by cell, and never scroll the page."""
    page = Page(args, size=(700, 480))  # smaller than the page: it could scroll
    try:
        page.start()
        page.new_game()
        page.wait_board(lambda c: any(code == HEAD_RIGHT and y == 0 and x >= 2
                                      for (x, y), code in heads(c)),
                        "the head moving right along the top row")
        where = "return [window.scrollX, window.scrollY];"
        before = page.browser.run(where)
        page.browser.keys("ARROW_DOWN")
        cells = page.wait_board(lambda c: any(code == HEAD_DOWN and y >= 1
                                              for (x, y), code in heads(c)), "the head turned down")
        (column, row), _ = heads(cells)[0]
        page.wait_board(lambda c: ((column, row + 2), HEAD_DOWN) in heads(c),
                        "the head two cells further down column %d" % column)
        page.browser.keys("ARROW_LEFT")
        page.wait_board(lambda c: any(code == HEAD_LEFT and x < column for (x, y), code in heads(c)),
                        "the head turned left")
        if page.browser.run("return document.documentElement.scrollHeight <= innerHeight;"):
            raise Failure("the page is not taller than the browser's window: it cannot scroll")
        if page.browser.run(where) != before:
            raise Failure("the arrows scrolled the page from %r to %r" % (before, page.browser.run(where)))
    finally:
        page.close()


def case_pause(args):
    """Pause checks its item and shows its overlay; the snake stands still; Pause again goes on."""
    page = Page(args)
    try:
        page.start()
        page.new_game()
        page.browser.keys("ARROW_DOWN")
        page.wait_board(lambda c: any(code == HEAD_DOWN for _, code in heads(c)), "the head down")
        page.menu("g", "p")
        page.wait_checked(102, True, "Pause checked")
        wait_until(lambda: page.overlay_shown("PauseOverlay"), 10, "the pause overlay")
        before = heads(page.cells())
        mark = len(page.log())
        page.menu("o", "f")  # a speed change re-arms the timer; the game stays paused
        page.wait_checked(204, True, "Speed Fast checked")
        page.wait_log("the menu chosen", since=mark, what="menu", id=204)
        deadline = time.monotonic() + 1.0
        while time.monotonic() < deadline:  # a second of a fast game timer: 15 ticks
            if heads(page.cells()) != before or not page.overlay_shown("PauseOverlay"):
                raise Failure("the paused snake moved, or the overlay went")
        page.menu("g", "p")
        page.wait_checked(102, False, "Pause unchecked")
        page.wait_board(lambda c: heads(c) != before, "the snake to go on")
    finally:
        page.close()


SEEN = ("window.snakeSeen = [];"
        " document.addEventListener('visibilitychange', () => snakeSeen.push(document.visibilityState));")


def hide(page):
    """The page hidden as a player hides it, by another tab brought in front of it, and shown
    again: the log's length before."""
    driver, mark = page.browser.driver, len(page.log())
    game = driver.current_window_handle
    driver.switch_to.new_window("tab")
    driver.close()
    driver.switch_to.window(game)
    wait_until(lambda: page.browser.run("return snakeSeen.slice(-2).join();") == "hidden,visible",
               10, "the page hidden and shown again")
    return mark


def after_hiding(page, mark):
    """What the game took from the page's hiding: its Pause marks set since `mark`, once Old
    apple, chosen after it, has come through (input comes in order)."""
    page.menu("o", "o")
    page.wait_log("Old apple chosen after the hiding", since=mark, what="check", id=205)
    return [e["checked"] for e in page.log(mark) if e["what"] == "check" and e["id"] == 102]


def case_hidden(args):
    """The page hidden (another tab in front) while a game runs sends Game > Pause's command: the
    game is paused when the player comes back, and goes on with Pause as any pause does. Hidden
    while no game runs it sends nothing: on the start board (where the first Pause would start
    one), while paused (where it would go on) and after the game's end. The session records the
    command, and replays alike."""
    page = Page(args, before_load=SEEN)
    try:
        page.start()
        if after_hiding(page, hide(page)):
            raise Failure("hidden on the start board, the page sent Pause, which starts a game")
        page.new_game()
        page.wait_board(lambda c: any(code == HEAD_RIGHT and x >= 2 for (x, y), code in heads(c)),
                        "the snake under way")
        mark = hide(page)
        page.wait_log("Pause checked by the hiding", since=mark, what="check", id=102, checked=True)
        wait_until(lambda: page.overlay_shown("PauseOverlay"), 10, "the pause overlay")
        before = heads(page.cells())
        if after_hiding(page, hide(page)):
            raise Failure("hidden while paused, the page sent Pause, which goes on")
        deadline = time.monotonic() + 1.0
        while time.monotonic() < deadline:  # five ticks of a slow game
            if heads(page.cells()) != before:
                raise Failure("the snake moved on after the page was shown again")
        mark = len(page.log())
        page.menu("g", "p")
        page.wait_log("Pause taken off", since=mark, what="check", id=102, checked=False)
        page.wait_board(lambda c: heads(c) != before, "the snake to go on")
        box = play_to_the_box(page, started=mark)
        if after_hiding(page, hide(page)) != []:
            raise Failure("hidden after the game's end, the page sent Pause")
        page.browser.keys("ESCAPE")
        page.ended()
        recorded = page.browser.run("return window.snakeTest.file('snake.session');")
        commands = [line for line in recorded.splitlines() if line.startswith("command ")]
        if commands != ["command 205", "command 101", "command 102", "command 205", "command 102",
                        "command 205"]:
            raise Failure("the session recorded %r" % commands)
        replays_to(args, recorded, [box["text"]])
    finally:
        page.close()


# A gamepad that a test holds: navigator.getGamepads() gives it, in the standard mapping, from
# the buttons and axes in window.snakePad, until it is plugged in with no pad at all.
STAND_IN_PAD = """
window.snakePad = {buttons: new Array(17).fill(false), axes: [0, 0, 0, 0]};
navigator.getGamepads = function() {
  const held = window.snakePad;
  return [{id: 'a stand-in pad', index: 0, connected: true, mapping: 'standard',
           timestamp: performance.now(), axes: held.axes.slice(),
           buttons: held.buttons.map(p => ({pressed: p, touched: p, value: p ? 1 : 0}))},
          null, null, null];
};
"""
PAD_A, PAD_B, PAD_START, PAD_UP, PAD_DOWN, PAD_LEFT, PAD_RIGHT = 0, 1, 9, 12, 13, 14, 15
PAD_NOTHING = (1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 16)  # every other button of the standard pad


def hold_pad(page, buttons=(), stick=(0, 0)):
    """The stand-in pad held so: these buttons pressed, the others let go, the left stick at
    (x, y) from -1 to 1; returns once the game has read it."""
    mark = len(page.log())
    page.browser.run("snakePad.buttons = snakePad.buttons.map((_, i) => arguments[0].includes(i));"
                     "snakePad.axes = [arguments[1], arguments[2], 0, 0];",
                     list(buttons), stick[0], stick[1])
    mask = sum(1 << b for b in buttons)
    page.wait_log("the pad read as held", since=mark, what="pad", buttons=mask)


def case_gamepad(args):
    """A gamepad (a stand-in for navigator.getGamepads, in the standard mapping): A presses the
    dialog's button and closes the message box; the d-pad and the left stick steer, the stick
    once as it crosses into a direction (held there it sends nothing more); Start is Game >
    Pause; no other button does anything, none quits; while a menu is open the pad reaches
    nothing. The session holds what the keyboard and the menu would have sent, and replays
    alike."""
    page = Page(args, before_load=STAND_IN_PAD)
    browser = page.browser
    try:
        wait_until(lambda: browser.shown(".snake-dialog .snake-button"), 20, "the dialog")
        browser.run("window.dispatchEvent(new Event('gamepadconnected'));")  # plugged in
        hold_pad(page, [PAD_A])
        wait_until(lambda: browser.shown(".snake-canvas") and page.grab_client(), 20,
                   "the window after A on the dialog")
        hold_pad(page)
        page.wait_start_head("the board's first head", 20)
        mark = page.new_game()
        page.wait_board(lambda c: any(code == HEAD_RIGHT and y == 0 and x >= 2
                                      for (x, y), code in heads(c)), "the snake under way")
        hold_pad(page, [PAD_DOWN])
        page.wait_board(lambda c: any(code == HEAD_DOWN and y >= 5 for (x, y), code in heads(c)),
                        "the head down by the d-pad, five cells")
        hold_pad(page, [], (0.9, 0.2))
        page.wait_board(lambda c: any(code == HEAD_RIGHT and x >= 12 for (x, y), code in heads(c)),
                        "the head right by the stick, to column 12")
        hold_pad(page, [PAD_UP], (0.9, 0.2))  # the stick held right sends nothing more
        page.wait_board(lambda c: any(code == HEAD_UP for _, code in heads(c)),
                        "the head up by the d-pad, the stick still held right")
        hold_pad(page, [], (-0.8, 0.3))
        page.wait_board(lambda c: any(code == HEAD_LEFT for _, code in heads(c)),
                        "the head left by the stick")
        hold_pad(page, [PAD_START])
        page.wait_log("Pause checked by Start", since=mark, what="check", id=102, checked=True)
        hold_pad(page)
        # A menu open takes nothing of the pad: Start and the d-pad pressed while it is open, and
        # still held as it closes, do nothing.
        browser.alt("g")
        wait_until(lambda: browser.shown(".snake-popup"), 5, "the Game menu")
        held = len(page.log())
        hold_pad(page, [PAD_START, PAD_RIGHT])
        browser.keys("ESCAPE")
        wait_until(lambda: not browser.shown(".snake-popup"), 5, "the menu closed")
        hold_pad(page)
        if after_hiding(page, held):
            raise Failure("the pad's Start reached the game through an open menu")
        # Start with every other button at once: only Start does anything.
        hold_pad(page, [PAD_START] + list(PAD_NOTHING))
        page.wait_log("Pause taken off by Start", since=held, what="check", id=102, checked=False)
        hold_pad(page)
        box = page.wait_log("the message box", since=mark, timeout=30, what="box", op="open")
        hold_pad(page, [PAD_A, PAD_B])
        page.wait_log("the box closed by A", since=mark, what="box", op="close")
        hold_pad(page)
        if browser.exit_code() is not None:
            raise Failure("a pad's button ended the game")
        browser.keys("ESCAPE")
        page.ended()
        recorded = browser.run("return window.snakeTest.file('snake.session');")
        lines = [line for line in recorded.splitlines() if line.startswith(("key ", "command "))]
        if lines != ["command 101", "key 40", "key 39", "key 38", "key 37", "command 102",
                     "command 205", "command 102", "key 27"]:
            raise Failure("the session recorded %r" % lines)
        replays_to(args, recorded, [box["text"]])
    finally:
        page.close()


def case_menu_checks(args):
    """Each option's check mark follows the game: one speed at a time, Old apple and Maze on and
    off, Music on and off; New Game never gets one."""
    page = Page(args)
    try:
        page.start()
        speeds = {202: ("o", "s"), 203: ("o", "d"), 204: ("o", "f")}
        if [page.checked(c) for c in (202, 203, 204)] != [True, False, False]:
            raise Failure("the game does not start at Speed Slow, alone checked")
        for command in (203, 204, 202):
            page.menu(*speeds[command])
            wait_until(lambda: [page.checked(c) for c in (202, 203, 204)] ==
                       [c == command for c in (202, 203, 204)], 10, "only %d checked" % command)
        for command, keys in ((205, ("o", "o")), (206, ("o", "z")), (201, ("o", "m"))):
            for state in (True, False):
                page.menu(*keys)
                page.wait_checked(command, state, "%d %s" % (command, "checked" if state else "unchecked"))
        page.new_game()
        if page.checked(101):
            raise Failure("New Game shows a check mark after it was chosen")
    finally:
        page.close()


def replays_to(args, recorded, texts):
    """The session the page recorded (its text) replays in snake-headless to the boxes the page
    showed (their texts)."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "played.session")
        with open(path, "w") as f:
            f.write(recorded)
        code, replayed, _, errors = sessions.replay(args.headless, path)
    if code != 0 or replayed != texts:
        raise Failure("the session replays with %d to %r, the page showed %r: %s" % (
            code, replayed, texts, errors))


def case_menu_loop(args):
    """An open menu holds the main loop: the game moves on under it, the clock in the strip stands."""
    page = Page(args)
    try:
        page.start()
        page.new_game()

        def seconds_field():
            return page.grab_client().crop(SECONDS_FIELD[0], DIGIT_ROW, SECONDS_FIELD[2],
                                           DIGIT_HEIGHT).rgb

        page.browser.keys("ARROW_DOWN")
        page.wait_board(lambda c: any(code == HEAD_DOWN and y >= 6 for (x, y), code in heads(c)),
                        "the head going down")
        page.browser.alt("g")
        wait_until(lambda: page.browser.shown(".snake-popup"), 5, "the Game menu")
        # The clock the strip shows is the one the last idle pass before the menu drew, which
        # reaches the screen with the first paint under the menu: held from then on.
        opened = heads(page.cells())
        page.wait_board(lambda c: heads(c) and heads(c)[0][0][1] > opened[0][0][1],
                        "a move under the menu")
        held, before = seconds_field(), heads(page.cells())
        page.wait_board(lambda c: heads(c) and heads(c)[0][0][1] >= before[0][0][1] + 8,
                        "the snake eight cells on with the menu open")
        if seconds_field() != held:
            raise Failure("the clock ran on while the menu was open")
        page.browser.keys("ESCAPE")
        page.browser.keys("ARROW_RIGHT")
        wait_until(lambda: seconds_field() != held, 5, "the clock to go on after the menu")
    finally:
        page.close()


def case_game_over(args):
    """A game that runs off the board shows the message box with the report; its owner takes no
    key while it is open (the recording has none); OK closes it."""
    page = Page(args)
    try:
        page.start()

        def check_box(box):
            if box["title"] != REPORT_TITLE or not OUTSIDE.match(box["text"]):
                raise Failure("the message box says %r, %r" % (box["title"], box["text"]))
            shown = page.browser.run(
                "return [document.querySelector('.snake-box .snake-title').textContent,"
                " document.querySelector('.snake-box-text').textContent,"
                " !!document.querySelector('.snake-box .snake-icon-information')];")
            if shown != [REPORT_TITLE, box["text"], True]:
                raise Failure("the box on the page shows %r" % shown)
            page.browser.keys("ARROW_DOWN")  # the box's, not the game's
        box = play_to_the_box(page, while_open=check_box)
        if page.browser.shown(".snake-box"):
            raise Failure("the box stays on the page")
        stored = page.stored()
        if stored is None or len(stored) < 12 or struct.unpack("<I", stored[8:12])[0] != score(box):
            raise Failure("the stored score file %r after a game of score %d" % (stored, score(box)))
        # The game took no key while its box was open: the recording has none from the box's
        # time, and the Escape that ends the game after it.
        page.browser.keys("ESCAPE")
        page.ended()
        recorded = page.browser.run("return window.snakeTest.file('snake.session');")
        after = recorded[recorded.rindex("\nover "):].splitlines()[1:]
        keys = [line for line in after if line.startswith("key ")]
        if keys != ["key 27"]:
            raise Failure("after the game's end the recording has the keys %r" % keys)
    finally:
        page.close()


def headless_session(args, script, folder):
    """A scripted game recorded by snake-headless in `folder`, with the game's files: the session
    file's bytes."""
    copy_game_files(args.source, folder)
    with open(sessions.record_script(args.headless, script, folder, "scripted"), "rb") as f:
        return f.read()


def play_to_the_box(page, started=None, while_open=None):
    """New Game (or the one chosen at log mark `started`), then up and off the board; the box
    closed with Enter, after while_open(box) if given: the box's log entry."""
    mark = page.new_game() if started is None else started
    page.browser.keys("ARROW_UP")
    box = page.wait_log("the message box", since=mark, timeout=30, what="box", op="open")
    if while_open:
        while_open(box)
    page.browser.keys("ENTER")
    page.wait_log("the box closed", since=mark, what="box", op="close")
    return box


def score(box):
    """The score a game's report gives."""
    return int(OUTSIDE.match(box["text"]).group(1))


def score_of(box):
    """The score of a game's report, whatever ended the game."""
    found = re.search(r"Score:(\d+) ", box["text"])
    if not found:
        raise Failure("the report %r has no score" % box["text"])
    return int(found.group(1))


def case_best_after_reload(args):
    """A game's new best is kept in the browser's storage as the game writes its score file, and
    the strip shows it after a reload."""
    page = Page(args)
    try:
        page.start()
        best = score(play_to_the_box(page))
        if page.stored() != struct.pack("<III", 0, 0, best):
            raise Failure("stored %r after a best of %d" % (page.stored(), best))
        page.browser.open(page.server.url(query="test"))
        page.start()
        wrong = page.sheets.strip_differences(page.grab_client(), (0, 0) + CLIENT_SIZE, 0, best,
                                              CHANGING)
        if wrong:
            raise Failure("after the reload the strip does not show the best score %d: %d pixels "
                          "differ, the first at %r" % (best, len(wrong), wrong[0]))
    finally:
        page.close()


def case_stored_unreadable(args):
    """A stored best score that is not one the page wrote is dropped and the game starts as
    without one; a stored key the game does not use is not loaded as a file."""
    spoil = ("if (!sessionStorage.getItem('spoiled')) { sessionStorage.setItem('spoiled', 1);"
             " localStorage.setItem(%r, '!! not base64 !!');"
             " localStorage.setItem('snake:notes.txt', btoa('hello')); }" % SCORE_KEY)
    page = Page(args, before_load=spoil)
    try:
        page.start()
        wrong = page.sheets.strip_differences(page.grab_client(), (0, 0) + CLIENT_SIZE, 0, 0,
                                              CHANGING)
        if wrong:
            raise Failure("the strip does not show a best score of 0: %d pixels differ" % len(wrong))
        if page.browser.run("return localStorage.getItem(arguments[0]);", SCORE_KEY) \
                == "!! not base64 !!":
            raise Failure("the unreadable best score stays in the browser's storage")
        if page.browser.run("return window.snakeTest.file('notes.txt');") is not None:
            raise Failure("a stored key the game does not use was loaded as a file")
        page.browser.read_console()
        if any("refuses to keep" in e["message"] for e in page.browser.console):
            raise Failure("an unreadable value was said as storage refused: %r" % page.browser.console)
        best = score(play_to_the_box(page))
        if page.stored() != struct.pack("<III", 0, 0, best):
            raise Failure("stored %r after a best of %d" % (page.stored(), best))
    finally:
        page.close()


def case_storage_refused(args):
    """A browser that refuses storage: the game plays on to its end and says so once in the
    console."""
    refuse = ("Storage.prototype.setItem = function() {"
              " throw new DOMException('refused', 'QuotaExceededError'); };")
    page = Page(args, before_load=refuse)
    try:
        page.start()
        play_to_the_box(page)
        play_to_the_box(page)
        page.browser.read_console()
        said = [e for e in page.browser.console if "refuses to keep the best score" in e["message"]]
        if len(said) != 1:
            raise Failure("the refusal was said %d times: %r" % (len(said), page.browser.console))
    finally:
        page.close()


def case_close(args, how):
    """Escape, Game > Exit with the mouse, and the close box end the game with the thank-you; the
    page says so and starts again on request."""
    page = Page(args)
    try:
        page.start()
        page.new_game()
        mark = len(page.log())
        if how == "escape":
            page.browser.keys("ESCAPE")
        elif how == "exit":
            page.browser.click(".snake-menu-title:nth-child(1)")
            wait_until(lambda: page.browser.shown("[data-command='103']"), 5, "the Game menu")
            page.browser.click("[data-command='103']")
        else:
            page.browser.click(".snake-close")
        if page.ended() != 0:
            raise Failure("the game ended with exit code %r" % page.browser.exit_code())
        page.wait_log("the thank-you", since=mark, what="sound", op="play", file="sound/tankyou.wav")
        page.browser.click("#again")
        wait_until(lambda: page.browser.shown(".snake-dialog .snake-button"), 20,
                   "the dialog again after Play again")
    finally:
        page.close()


def case_play_again_clean(args):
    """Play again starts the program as the page's first run does: a game left fast, with Old
    apple and Maze on, a menu open and the snake under way, leaves nothing behind: one window
    with one menu bar, the options as the game starts them, a New Game that plays."""
    page = Page(args)
    try:
        page.start()
        options = (201, 202, 203, 204, 205, 206)
        first = [page.checked(c) for c in options]
        for command, keys in ((204, ("o", "f")), (205, ("o", "o")), (206, ("o", "z"))):
            page.menu(*keys)
            page.wait_checked(command, True, "%d checked" % command)
        page.new_game()
        page.wait_board(lambda c: any(code == HEAD_RIGHT and x >= 2 for (x, y), code in heads(c)),
                        "the snake under way")
        page.browser.alt("g")
        wait_until(lambda: page.browser.shown("[data-command='103']"), 5, "the Game menu")
        page.browser.keys("x")
        if page.ended() != 0:
            raise Failure("the game ended with exit code %r" % page.browser.exit_code())
        page.browser.click("#again")
        page.start()
        counts = page.browser.run(
            "return ['.snake-window', '.snake-menubar', '.snake-dialog', '.snake-box', "
            "'.snake-popup:not([hidden])'].map(css => document.querySelectorAll(css).length);")
        if counts != [1, 1, 0, 0, 0]:
            raise Failure("after Play again the page holds windows, menu bars, dialogs, boxes and "
                          "open menus %r" % counts)
        again = [page.checked(c) for c in options]
        if again != first:
            raise Failure("after Play again the options are checked %r, at the first start %r"
                          % (again, first))
        page.new_game()
        page.wait_board(lambda c: any(code == HEAD_RIGHT and y == 0 and x >= 2
                                      for (x, y), code in heads(c)),
                        "the new run's snake moving right along the top row")
    finally:
        page.close()


def case_sounds(args):
    """The sounds start once the dialog's button was pressed: the page's audio graph runs and
    plays the end sound, the music (its overlay shown during its second's hold) and the thank-you."""
    page = Page(args)
    try:
        page.start()
        wait_until(lambda: page.browser.run("return window.snakeTest.audioState()") == "running",
                   10, "the audio running after the dialog's button")
        wait_until(lambda: page.browser.run("return window.snakeTest.musicReady()"), 20,
                   "the music decoded")
        mark = page.new_game()
        page.menu("o", "m")
        music = page.wait_log("the music", since=mark, what="music", op="play")
        # The overlay is on the canvas during the hold, before the music's check mark.
        wait_until(lambda: page.overlay_shown("MusicOverlay") or page.checked(201), 5, "the overlay")
        play_to_the_box(page, started=mark)
        end = page.wait_log("the end sound", since=mark, what="sound", op="play",
                            file="sound/end.wav")
        page.browser.keys("ESCAPE")
        thanks = page.wait_log("the thank-you", since=mark, what="sound", op="play",
                               file="sound/tankyou.wav")
        for sound in (music, end, thanks):
            if not sound["heard"] or sound["state"] != "running":
                raise Failure("a sound was not heard: %r" % sound)
        page.ended()
    finally:
        page.close()


def case_sound_loaded_late(args):
    """A sound file that comes after the first gesture started the page's audio is decoded as it
    comes, and heard."""
    # The page's first gesture, before its files have come (a real click could only come later).
    gesture = ("document.addEventListener('DOMContentLoaded', () =>"
               " window.dispatchEvent(new Event('pointerdown')));")
    page = Page(args, slow={"sound/end.wav"}, before_load=gesture)
    try:
        wait_until(lambda: page.browser.run("return window.snakeTest.audioState()") != "none", 10,
                   "the audio made at the first gesture")
        page.start()
        mark = len(page.log())
        play_to_the_box(page)
        end = page.wait_log("the end sound", since=mark, what="sound", op="play",
                            file="sound/end.wav")
        if not end["heard"]:
            raise Failure("the sound that came late was not heard: %r" % end)
    finally:
        page.close()


def case_music_overlay(args):
    """Music on shows its overlay on the canvas for the second the game holds still."""
    page = Page(args)
    try:
        page.start()
        page.menu("o", "m")
        wait_until(lambda: page.overlay_shown("MusicOverlay"), 5, "the music overlay")
        page.wait_checked(201, True, "Music checked")
        wait_until(lambda: not page.overlay_shown("MusicOverlay"), 5, "the overlay gone after the hold")
    finally:
        page.close()


def session_events(text, idle=False):
    """(kind, value, time) of a session's input and ticks, with the time of each tick on the
    host's clock as the file's time changes add up (docs/SESSIONS.md); with `idle`, each idle
    pass too, at the time of its second reading (the rate meter's, the last of the pass)."""
    events, last = [], 0
    for line in text.splitlines():
        words = line.split()
        if not words:
            continue
        if words[0] == "clock":
            last = int(words[1])
        elif words[0] == "idle":
            last += int(words[1]) + int(words[2])
            if idle:
                events.append(("idle", None, last))
        elif words[0] in ("start", "tick"):
            last += int(words[1])
            if words[0] == "tick":
                events.append(("tick", None, last))
        elif words[0] in ("key", "command"):
            events.append((words[0], int(words[1]), last))
    return events


# How many holds the hold cases try before they say the machine was too slow for any.
HOLD_TRIES = 5
SLOW_TICK = 200  # ms: a slow game's timer
# A tick is never early, and is on the timer's grid when it comes within this of a grid point
# (the grid read off the ticks before, whose least late may itself be a little late).
EARLY, LATE = 15, 25


def page_now(page):
    """The page's clock (performance.now()), which the game's tick count and the log read."""
    return page.browser.run("return performance.now();")


def judge_hold(events, key_in_hold):
    """What one hold of a slow game shows, from its session's events since its New Game (with
    the idle passes): "failed: why" at once for what the game did wrong, else the set of what
    it proved: "key" (the key pressed during the hold came after it, first of all), "grid" (a
    tick after the hold on the grid of the ticks before). A tick late because the main loop did
    not run (no idle pass that saw it due) proves nothing; one that a pass saw due and did not
    run is the timer off its grid."""
    music = max(i for i, e in enumerate(events) if e[:2] == ("command", 201))
    inputs = [e for e in events[music + 1:] if e[0] != "idle"]
    before = [e[2] for e in events[:music] if e[0] == "tick"]
    after = [e[2] for e in events[music:] if e[0] == "tick"]
    if len(before) < 2 or len(after) < 4:
        return "failed: too few ticks around the hold: %r, %r" % (before, after)
    if after[0] - before[-1] < 1000:
        return "failed: a tick ran %d ms after the last one, within the second's hold" % (
            after[0] - before[-1])
    if len([t for t in after if t < after[0] + SLOW_TICK]) > 2:
        return "failed: ticks made up after the hold: %r" % after
    proved = set()
    if key_in_hold:
        if inputs[0][:2] != ("key", 40):
            return "failed: the key pressed during the hold came as %r" % (inputs[0],)
        proved.add("key")

    def phase(t, reference):
        return (t - reference + SLOW_TICK // 2) % SLOW_TICK - SLOW_TICK // 2
    # A tick is never early: the grid lies at or before the least late of the ticks before.
    grid = before[0] + min(phase(t, before[0]) for t in before)
    ticks = [i for i, e in enumerate(events) if e[0] == "tick" and i > music]
    for previous, at in zip(ticks[:-1], ticks[1:]):  # the ticks after the first after the hold
        t = events[at][2]
        due = t + EARLY - (t - grid + EARLY) % SLOW_TICK  # the grid point it belongs to
        if t - due <= LATE:
            proved.add("grid")
            continue
        # Late. A pass whose last reading was past the due time (less a millisecond of the tick
        # count's rounding) and was followed by another pass, not by this tick, saw it due and
        # left it: the timer is off its grid. With no such pass the loop was held up.
        idles = [i for i in range(previous + 1, at) if events[i][0] == "idle"]
        for here, following in zip(idles, idles[1:]):
            if events[here][2] >= due + 2:
                return ("failed: the tick due at %d ran at %d, after passes of the main loop at "
                        "%d and %d: off the timer's grid (ticks before the hold %r, after %r)"
                        % (due, t, events[here][2], events[following][2], before, after))
    return proved


def case_hold(args):
    """Music on holds the game for a second: no tick runs during it, the ones missed are not
    made up and the timer keeps its grid; a key pressed during the hold comes after it.

    Judged by the game's own times, its session's (the page's clock): a key sent after the hold
    had ended, or ticks after it made late by a main loop that did not run, prove nothing, and
    another game and hold are tried, up to HOLD_TRIES; what the game does wrong in any fails at
    once. The timer's grid itself is held by the unit test with a clock of its own."""
    page = Page(args)
    try:
        page.start()
        proved, missed = set(), []
        for attempt in range(HOLD_TRIES):
            mark = page.new_game()
            if attempt:  # the music is on from the try before: off, so that Music on holds
                page.menu("o", "m")
                page.wait_log("Music off", since=mark, what="check", id=201, checked=False)
            page.wait_board(lambda c: any(code == HEAD_RIGHT and x >= 3
                                          for (x, y), code in heads(c)), "the snake under way")
            held = len(page.log())
            page.menu("o", "m")
            music = page.wait_log("the music", since=held, what="music", op="play")
            page.browser.keys("ARROW_DOWN")  # during the hold, when the machine keeps up
            key_in_hold = page_now(page) < music["t"] + 1000
            page.wait_board(lambda c: any(code == HEAD_DOWN and y >= 4
                                          for (x, y), code in heads(c)),
                            "the head turned down after the hold, four cells on")
            page.browser.keys("ARROW_RIGHT")  # across the board, far from its edge

            def segment():
                # The session as the page last wrote it (every two seconds of play), from this
                # try's New Game, once it holds four ticks after the hold.
                text = page.browser.run("return window.snakeTest.file('snake.session');") or ""
                events = session_events(text, idle=True)
                starts = [i for i, e in enumerate(events) if e[:2] == ("command", 101)]
                if len(starts) < attempt + 1:
                    return None
                events = events[starts[attempt]:]
                musics = [i for i, e in enumerate(events) if e[:2] == ("command", 201)]
                if not musics or sum(1 for e in events[musics[-1]:] if e[0] == "tick") < 4:
                    return None
                return events
            events = wait_until(segment, 20, "the session written through four ticks after "
                                "the hold")
            verdict = judge_hold(events, key_in_hold)
            if isinstance(verdict, str):
                raise Failure("hold %d: %s" % (attempt + 1, verdict[len("failed: "):]))
            proved |= verdict
            if proved == {"key", "grid"}:
                print("hold %d: all proved (%s)" % (attempt + 1, "; ".join(missed) or "at once"))
                break
            missed.append("hold %d proved %s" % (attempt + 1, sorted(verdict) or "nothing"))
        else:
            raise Failure("the machine was too slow: %d holds proved only %s (%s): the key must "
                          "be sent within the hold, and a tick after it come on time"
                          % (HOLD_TRIES, sorted(proved) or "nothing", "; ".join(missed)))
        page.browser.keys("ESCAPE")
        page.ended()
    finally:
        page.close()


def case_menu_in_hold(args):
    """A menu clicked during Music on's hold opens at once, the music overlay still on the
    canvas; the command chosen from it comes after the hold.

    Judged by the page's own clock, which the log and the game's hold read: the hold lasts a
    second from the music's start. A try in which the menu opened, the canvas was read or the
    item was chosen after that second proves nothing (a loaded machine), and another hold is
    tried, up to HOLD_TRIES; what is wrong inside a hold fails at once."""
    page = Page(args)

    def press(rect):
        # Straight to the browser's input: WebDriver's own click waits for the page to draw.
        x, y, width, height = rect
        for kind in ("mousePressed", "mouseReleased"):
            page.browser.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
                "type": kind, "x": x + width / 2, "y": y + height / 2, "button": "left",
                "clickCount": 1})

    def look():
        # In one script, during which the game cannot end its hold, so that the hold has the
        # time for it: whether Old apple is shown, where, the canvas and the clock.
        seen = page.browser.run(
            "const e = document.querySelector(\"[data-command='205']\");"
            "const r = e.getBoundingClientRect();"
            "return [!e.closest('[hidden]') && e.getClientRects().length > 0,"
            " [r.left, r.top, r.width, r.height], window.snakeTest.canvas(), performance.now()];")
        shot = Picture(seen[2]["width"], seen[2]["height"], base64.b64decode(seen[2]["rgb"]))
        return seen[0], seen[1], page.sheets.overlay_shown(shot, (0, 0), "MusicOverlay"), seen[3]
    try:
        page.start()
        page.new_game()
        title = page.rect(".snake-menu-title:nth-child(2)")
        late = []
        for attempt in range(HOLD_TRIES):
            held = len(page.log())
            if attempt:  # the music is on from the try before: off, so that Music on holds
                page.menu("o", "m")
                page.wait_log("Music off", since=held, what="check", id=201, checked=False)
            page.menu("o", "m")
            music = page.wait_log("the music", since=held, what="music", op="play")
            end = music["t"] + 1000
            held = len(page.log())
            press(title)
            shown, item, overlay, seen = look()
            opened = page.wait_log("the Option menu open", since=held, what="menu", op="open")
            press(item)
            chosen = page.wait_log("Old apple chosen", since=held, what="menu", op="choose",
                                   id=205)
            checked = page.wait_log("Old apple's check", since=held, what="check", id=205)
            if checked["t"] < end:
                raise Failure("Old apple ran %.0f ms after Music on, within its hold" % (
                    checked["t"] - music["t"]))
            if opened["t"] < end and seen < end and chosen["t"] < end:
                if not shown or not overlay:
                    raise Failure("the menu opened %.0f ms into the hold, but %.0f ms into it "
                                  "its item shown is %r, the music overlay %r"
                                  % (opened["t"] - music["t"], seen - music["t"], shown,
                                     overlay))
                print("hold %d: opened %.0f, canvas read %.0f, chosen %.0f ms into it" % (
                    attempt + 1, opened["t"] - music["t"], seen - music["t"],
                    chosen["t"] - music["t"]))
                break
            late.append("opened %.0f, canvas read %.0f, chosen %.0f ms" % (
                opened["t"] - music["t"], seen - music["t"], chosen["t"] - music["t"]))
        else:
            raise Failure("the machine was too slow: in none of %d holds did the menu open, the "
                          "canvas get read and the item get chosen within the second after Music "
                          "on (%s)" % (HOLD_TRIES, "; ".join(late)))
        page.browser.keys("ESCAPE")
        page.ended()
    finally:
        page.close()


def case_no_frames(args):
    """A page that draws no frames (one out of sight): every wait for a frame gives up after
    100 ms, so the menus' commands, Music on's hold and the game go on."""
    page = Page(args, before_load="window.requestAnimationFrame = function() { return 0; };")
    try:
        page.start()
        mark = page.new_game()
        page.menu("o", "m")
        page.wait_checked(201, True, "Music checked")
        page.wait_log("the music", since=mark, what="music", op="play")
        page.browser.keys("ARROW_DOWN")
        page.wait_board(lambda c: any(code == HEAD_DOWN and y >= 3 for (x, y), code in heads(c)),
                        "the head going down after the hold")
        page.browser.keys("ESCAPE")
        if page.ended() != 0:
            raise Failure("exit code %r" % page.browser.exit_code())
    finally:
        page.close()


def case_drives_alike(args):
    """Played for a minute at random, with every command and New Game after each end, while the
    page records: snake-headless replays the session to the same games, every report as the page
    showed it, with the recorded best scores and no score file of its own; the browser keeps the
    last game's best."""
    page = Page(args)
    try:
        page.start()
        shown, seen = [], 0

        def close_report():
            nonlocal seen
            log = page.log(seen)
            boxes = [i for i, e in enumerate(log) if e["what"] == "box" and e["op"] == "open"]
            if not boxes:
                return False
            shown.append(log[boxes[0]]["text"])
            seen += boxes[0] + 1
            page.browser.keys("ENTER")
            page.wait_log("the box closed", since=seen, what="box", op="close")
            return True

        for action, pause in sessions.random_play(14, 60, time.monotonic):
            if close_report():
                page.menu(*sessions.MENU_KEYS["new game"])
            if action in sessions.MENU_KEYS:
                page.menu(*sessions.MENU_KEYS[action])
            else:
                page.browser.keys("ARROW_" + action.upper())
            time.sleep(pause)  # the player's pace, part of the random play
        sessions.reach_every_command(
            lambda: sessions.commands_in(
                page.browser.run("return window.snakeTest.file('snake.session');") or ""),
            lambda name: page.menu(*sessions.MENU_KEYS[name]), close_report)
        wait_until(lambda: not close_report(), 20, "every report closed", every=0.5)
        page.browser.keys("ESCAPE")
        if page.ended(30) != 0:
            raise Failure("exit code %r" % page.browser.exit_code())
        with tempfile.TemporaryDirectory() as folder:
            recorded = os.path.join(folder, "played.session")
            with open(recorded, "w") as f:
                f.write(page.browser.run("return window.snakeTest.file('snake.session');"))
            ends = sessions.replays_alike(args.headless, recorded, shown)
        stored = page.stored()
        if ends and (stored is None or struct.unpack("<I", stored[8:12])[0] != ends[-1][1]):
            raise Failure("the browser keeps %r, the last game's best was %d" % (stored,
                                                                             ends[-1][1]))
    finally:
        page.close()


PIXEL_SCRIPT = """
seed 7
wait 100
command 101
wait 1500
key down
wait 1000
key right
wait 1400
command 102
wait 400
dump window {window}
wait 100
key escape
"""


def case_pixels(args):
    """A scripted game recorded by snake-headless and replayed in the page leaves the canvas
    pixel for pixel the virtual host's window picture at the same tick (clipped to the client
    area), and the screen shows the canvas pixel for pixel at scale 1."""
    with tempfile.TemporaryDirectory() as folder:
        window = os.path.join(folder, "window.bmp")
        session = headless_session(args, PIXEL_SCRIPT.format(window=window), folder)
        expected = read_picture(window).crop(0, 0, *CLIENT_SIZE)
    page = Page(args, query="test&replay=pixels.session", extra={"pixels.session": session})
    try:
        if page.ended(60) != 0:
            raise Failure("the replay did not end as recorded: %r" % page.browser.notes())
        canvas = page.grab_client()
        wrong = canvas.differing_pixels(expected)
        if wrong:
            raise Failure("%d pixels of the canvas differ from the virtual host's picture, the first "
                          "at %r" % (len(wrong), wrong[0]))
        page.browser.run("document.getElementById('ended').hidden = true;")
        x, y, w, h = page.rect(".snake-canvas")
        if (w, h) != CLIENT_SIZE:
            raise Failure("the canvas is %dx%d on the page" % (w, h))
        wrong = page.screen().crop(x, y, w, h).differing_pixels(canvas)
        if wrong:
            raise Failure("%d pixels on the screen differ from the canvas" % len(wrong))
    finally:
        page.close()


def enlarged(picture, block):
    """The picture with each of its pixels a square of block x block pixels."""
    rows = []
    for y in range(picture.height):
        row = picture.rgb[3 * picture.width * y:3 * picture.width * (y + 1)]
        wide = b"".join(row[i:i + 3] * block for i in range(0, len(row), 3))
        rows.append(wide * block)
    return Picture(picture.width * block, picture.height * block, b"".join(rows))


def case_scaled(args, scale):
    """At a device scale of 2 or 3 (a high-DPI screen), or 1.5 (a page zoomed in), each pixel
    of the board is a square block of a whole number of screen pixels, never blurred: 2 x 2 or
    3 x 3, and 1 x 1 where the scale has no whole multiple above 1."""
    page = Page(args, scale=scale)
    try:
        page.start()
        page.new_game()
        page.menu("g", "p")  # the board stands still with the overlay on it
        wait_until(lambda: page.overlay_shown("PauseOverlay"), 10, "the pause overlay")
        canvas = page.grab_client()
        block = int(scale)
        x, y, w, h = page.rect(".snake-canvas", scale=scale)
        if (w, h) != (block * CLIENT_SIZE[0], block * CLIENT_SIZE[1]):
            raise Failure("the canvas is %dx%d screen pixels at scale %s" % (w, h, scale))
        shown = page.screen().crop(x, y, w, h)
        want = enlarged(canvas, block)
        if shown.rgb != want.rgb:
            wrong = shown.differing_pixels(want)
            sx, sy = wrong[0]
            raise Failure("at scale %s %d screen pixels differ from the board's, the first at %d,%d "
                          "(%r, the board's %d,%d %r)" % (
                              scale, len(wrong), x + sx, y + sy, shown.pixel(sx, sy),
                              sx // block, sy // block, want.pixel(sx, sy)))
    finally:
        page.close()


# Touch screens: CSS pixels, device pixels per CSS pixel, and the whole number of device pixels
# per game pixel the dialog and the window are shown at, the largest that fits.
PHONES = {
    "phone_portrait": (390, 844, 3, 3, 2),
    "phone_landscape": (844, 390, 3, 2, 2),
    "phone_small": (320, 480, 2, 1, 1),
    "phone_small_landscape": (480, 320, 2, 1, 1),
    "tablet": (768, 1024, 2, 2, 2),
}
SCROLLED = "return [scrollX, scrollY, visualViewport.scale, visualViewport.offsetLeft, " \
           "visualViewport.offsetTop];"


def device_rect(page, css):
    """(x, y, width, height) of an element in device pixels, as the screen shows it."""
    return tuple(round(v) for v in page.browser.run(
        "const r = document.querySelector(arguments[0]).getBoundingClientRect();"
        "return [r.left, r.top, r.width, r.height].map(v => v * devicePixelRatio);", css))


def check_on_screen(page, css, screen):
    """The element lies whole inside the screen (width, height in device pixels)."""
    x, y, w, h = device_rect(page, css)
    if x < 0 or y < 0 or x + w > screen[0] or y + h > screen[1]:
        raise Failure("%s at %r is not inside the %d x %d screen" % (css, (x, y, w, h), *screen))
    return x, y, w, h


def check_crisp(page, css, picture, block):
    """The element shows the picture on the screen with each of its pixels a block x block
    square of device pixels, never smoothed, where its box lies (to a device pixel: a box a
    third of a page pixel off the page's grid is drawn on the next device pixel)."""
    x, y, w, h = device_rect(page, css)
    if (w, h) != (block * picture.width, block * picture.height):
        raise Failure("%s is %d x %d device pixels, not %d times %d x %d" % (
            css, w, h, block, picture.width, picture.height))
    screen, want = page.screen(), enlarged(picture, block)
    tries = [(x, y)] + [(x + dx, y + dy) for dy in (-1, 0, 1) for dx in (-1, 0, 1) if dx or dy]
    for at in tries:
        if screen.crop(at[0], at[1], w, h).rgb == want.rgb:
            return
    wrong = screen.crop(x, y, w, h).differing_pixels(want)
    raise Failure("%d device pixels of %s differ from its picture at %d per pixel, the first "
                  "at %r" % (len(wrong), css, block, wrong[0]))


def check_nearest(page, css, picture):
    """The element shows the picture scaled down, each device pixel wholly inside its box the
    colour of one of the picture's pixels about where it falls (nearest neighbour), never a blend
    of them (its edges, between two device pixels, are the frame's and its own blended)."""
    left, top, right, bottom = page.browser.run(
        "const r = document.querySelector(arguments[0]).getBoundingClientRect();"
        "return [r.left, r.top, r.right, r.bottom].map(v => v * devicePixelRatio);", css)
    x, y = math.ceil(left), math.ceil(top)
    w, h = math.floor(right) - x, math.floor(bottom) - y
    shown = page.screen().crop(x, y, w, h)
    across, down = picture.width / (right - left), picture.height / (bottom - top)
    for row in range(h):
        near_y = int((y + row + 0.5 - top) * down)
        rows = range(max(0, near_y - 1), min(picture.height, near_y + 2))
        for column in range(w):
            near_x = int((x + column + 0.5 - left) * across)
            got = shown.pixel(column, row)
            if not any(got == picture.pixel(px, py) for py in rows
                       for px in range(max(0, near_x - 1), min(picture.width, near_x + 2))):
                raise Failure("%s's device pixel %d,%d is %r, of none of the picture's pixels "
                              "about %d,%d" % (css, column, row, got, near_x, near_y))


def case_narrow(args):
    """In a desktop browser window narrower than the game's window, the dialog (which fits) is
    as it always was and the window is scaled down to the window's width, whole, nearest
    neighbour: a screen too small for one device pixel a game pixel."""
    page = Page(args, size=(500, 700))  # headless Chromium's narrowest, the game's window 518
    browser = page.browser
    try:
        wait_until(lambda: browser.shown(".snake-picture img"), 20, "the dialog's picture")
        if browser.run("return document.querySelector('.snake-dialog').style.transform;"):
            raise Failure("the dialog, which fits, is scaled")
        check_crisp(page, ".snake-picture img", page.sheets.dial, 1)
        page.start()
        room = browser.run("return document.getElementById('desk').clientWidth;")
        x, y, w, h = page.rect(".snake-window")
        if x < 0 or x + w > room or w < room - 1:
            raise Failure("the window lies at %r in a desk %d wide" % ((x, y, w, h), room))
        page.new_game()
        page.menu("g", "p")
        wait_until(lambda: page.overlay_shown("PauseOverlay"), 10, "the pause overlay")
        check_nearest(page, ".snake-canvas", page.grab_client())
    finally:
        page.close()


def case_phone(args, width, height, ratio, dialog_block, window_block):
    """On a touch screen (portrait, landscape, the smallest, a tablet) the dialog and the window
    lie whole inside the screen, each at the largest whole number of device pixels per game
    pixel that fits, pixel for pixel; the pad and the page's buttons lie beside them, on the
    screen too. Taps reach the dialog's button, the menus and the message box; a swipe on the
    board turns the snake, once a stroke (a stroke too short sends nothing), the pad's arrows
    turn it and its Pause pauses and goes on; no stroke over the game scrolls or zooms the page,
    though it can scroll, and a finger's long press there opens no menu and selects nothing. The
    session records the keys and commands and replays alike."""
    page = Page(args, phone=(width, height, ratio))
    browser = page.browser
    screen = (round(width * ratio), round(height * ratio))
    try:
        wait_until(lambda: browser.shown(".snake-picture img"), 20, "the dialog's picture")
        check_on_screen(page, ".snake-dialog", screen)
        check_crisp(page, ".snake-picture img", page.sheets.dial, dialog_block)
        # Room below the screen, so that a stroke that scrolled would show it.
        browser.run("const room = document.createElement('div'); room.id = 'room';"
                    "room.style.cssText = 'flex: none; height: 2000px'; document.body.append(room);")
        browser.tap(".snake-dialog .snake-button")
        wait_until(lambda: browser.shown(".snake-canvas") and page.grab_client(), 20, "the window")
        page.wait_start_head("the board's first head", 20)
        window = check_on_screen(page, ".snake-window", screen)
        own = browser.run("const e = document.querySelector('.snake-window');"
                          "return [e.offsetWidth, e.offsetHeight];")
        if window[2:] != (window_block * own[0], window_block * own[1]):
            raise Failure("the window is %r device pixels, not %d times its %r" % (
                window[2:], window_block, own))
        for css in (".snake-pad-up", ".snake-pad-left", ".snake-pad-right", ".snake-pad-down",
                    ".snake-pad-pause", "#save", ".snake-open-session", ".snake-how summary"):
            if overlap(check_on_screen(page, css, screen), window):
                raise Failure("%s lies over the window" % css)

        mark = len(page.log())
        browser.tap(".snake-menu-title:nth-child(1)")
        wait_until(lambda: browser.shown("[data-command='101']"), 5, "the Game menu tapped open")
        browser.tap("[data-command='101']")
        page.wait_log("New Game tapped", since=mark, what="menu", op="choose", id=101)
        page.wait_board(lambda c: any(code == HEAD_RIGHT and y == 0 and x >= 2
                                      for (x, y), code in heads(c)),
                        "the head moving right along the top row")
        x, y = browser.centre(".snake-canvas")
        browser.stroke(x, y, 4, 60)
        cells = page.wait_board(lambda c: any(code == HEAD_DOWN and y >= 1
                                              for (x, y), code in heads(c)),
                                "the head turned down by a swipe")
        (column, _), _ = heads(cells)[0]
        browser.stroke(x, y, -10, 0)  # too short: nothing
        browser.tap(".snake-pad-right")
        page.wait_board(lambda c: any(code == HEAD_RIGHT and x > column
                                      for (x, y), code in heads(c)),
                        "the head turned right by the pad")
        # Strokes over the pad (from the middle of its arrows, no button) and the desk around the
        # window (its widest margin, where one is wide enough that a finger there is on nothing
        # else: the browser takes a touch near a button for one on it) scroll nothing either.
        px, py = browser.centre(".snake-pad-arrows")
        browser.stroke(px, py, 0, -200)
        desk = browser.run("const r = document.getElementById('desk').getBoundingClientRect();"
                           "return [r.left, r.top, r.right, r.bottom];")
        left, top = window[0] / ratio, window[1] / ratio
        right, bottom = left + window[2] / ratio, top + window[3] / ratio
        margins = [(left - desk[0], ((desk[0] + left) / 2, (top + bottom) / 2)),
                   (desk[2] - right, ((right + desk[2]) / 2, (top + bottom) / 2)),
                   (top - desk[1], ((left + right) / 2, (desk[1] + top) / 2)),
                   (desk[3] - bottom, ((left + right) / 2, (bottom + desk[3]) / 2))]
        wide, (mx, my) = max(margins)
        if wide >= 40:
            browser.stroke(mx, my, 0, -200 if my > height / 2 else 200)
        if browser.run(SCROLLED) != [0, 0, 1, 0, 0]:
            raise Failure("strokes over the game scrolled or zoomed the page: %r" %
                          browser.run(SCROLLED))
        # Headless Chromium makes no long press of a finger: what the page does with one's menu,
        # and that nothing over the game can be selected, are read instead.
        menus = browser.run(
            "return ['touch', 'mouse'].map(kind => { const e = new PointerEvent('contextmenu',"
            " {pointerType: kind, bubbles: true, cancelable: true});"
            " document.querySelector('.snake-canvas').dispatchEvent(e); return e.defaultPrevented; });")
        if menus != [True, False]:
            raise Failure("a long press's menu over the board is refused %r, a mouse's %r" % tuple(menus))
        for css in (".snake-play", ".snake-pad-pause"):
            style = browser.run("const s = getComputedStyle(document.querySelector(arguments[0]));"
                                "return [s.userSelect, s.touchAction];", css)
            if style != ["none", "none"]:
                raise Failure("%s can be selected or panned: %r" % (css, style))

        browser.tap(".snake-pad-pause")
        page.wait_checked(102, True, "Pause checked by the pad")
        wait_until(lambda: page.overlay_shown("PauseOverlay"), 10, "the pause overlay")
        check_crisp(page, ".snake-canvas", page.grab_client(), window_block)
        browser.tap(".snake-pad-pause")
        page.wait_checked(102, False, "Pause unchecked by the pad")
        browser.tap(".snake-pad-up")
        page.wait_log("the message box", since=mark, timeout=30, what="box", op="open")
        box = page.log(mark)[-1]
        browser.tap(".snake-box .snake-button")
        page.wait_log("the box closed by a tap", since=mark, what="box", op="close")

        browser.tap(".snake-close")
        page.ended()
        recorded = browser.run("return window.snakeTest.file('snake.session');")
        keys = [line for line in recorded.splitlines() if line.startswith(("key ", "command "))]
        if keys != ["command 101", "key 40", "key 39", "command 102", "command 102", "key 38"]:
            raise Failure("the session recorded %r" % keys)
        replays_to(args, recorded, [box["text"]])
        # The page itself could scroll all along: a stroke on its buttons below the game does.
        browser.stroke(width / 2, height - 4, 0, -200)
        wait_until(lambda: browser.run("return scrollY;") > 0, 5, "the page scrolled below the game")
    finally:
        page.close()


HEAD = b"snake-session 1\nbest 0\nclock 5\nidle 0 13\n"
BAD_SESSIONS = {
    "malformed": (HEAD + b"tick x\nend\n", "line 5: a time change is a whole number"),
    "a tick of more than a day": (HEAD + b"tick 86400001\nend\n", "line 5: a time change is at most a day"),
    "a key past 32 bits": (HEAD + b"key 9999999999\nend\n", "line 5: the line lacks a number"),
    "a prototype's key": (HEAD + b"constructor 1\nend\n", "line 5: the line is of no kind"),
    "a line too long": (HEAD + b"key " + b"1" * 600 + b"\nend\n", "line 5: the line is too long"),
    "a NUL": (HEAD + b"key 3\0\nend\n", "line 5: the line holds a NUL"),
    "another format": (b"\x89PNG\r\n\x1a\n\0\0", "not a session file"),
}
STARTS_ANYWAY = "The game starts without it."


def check_started_anyway(page, what):
    """The run the page starts without ?replay=: the start-up dialog of a game that records, with
    no session to replay."""
    wait_until(lambda: page.browser.shown(".snake-dialog .snake-button"), 20,
               "the game started after the %s" % what)
    if page.browser.run("return window.snakeTest.file('replay.session') !== null;"):
        raise Failure("the %s was taken as a session to replay" % what)


def case_bad_replay(args):
    """A ?replay= session that has a line its replay would refuse, is not a session, is not on
    the server or cannot be fetched is named with what is wrong in the page, and the game starts
    as without ?replay= (a name is shown on one line); one cut short plays up to its cut and says
    so; a session whose game goes another way is stopped where it does, with the game's own word
    on it."""
    def served(name):
        return re.sub(r"\W+", "_", name) + ".session"
    extra = {served(name): body for name, (body, _) in BAD_SESSIONS.items()}
    extra["truncated.session"] = HEAD + b"idle 13 0\n"
    with tempfile.TemporaryDirectory() as folder:
        good = headless_session(args, "seed 3\nwait 50\ncommand 101\nwait 300\nkey up\nwait 3000\n"
                                      "key escape\n", folder)
    extra["diverging.session"] = re.sub(rb"\nover (\d+)", lambda m: b"\nover " + str(int(m.group(1)) + 1).encode(), good)
    closed = socket.socket()  # a port of this machine bound and never listened on: refused
    closed.bind(("127.0.0.1", 0))
    addresses = {name: (served(name), served(name), said) for name, (_, said) in BAD_SESSIONS.items()}
    addresses["missing"] = ("missing%0A.session", r"missing\n.session", "404")
    unreachable = "http://127.0.0.1:%d/far.session" % closed.getsockname()[1]
    addresses["unreachable"] = (unreachable, unreachable, "")
    page = Page(args, query="test", extra=extra,
                expected_errors=[r"404", r"ERR_CONNECTION_REFUSED"])
    try:
        for name, (address, shown, said) in addresses.items():
            page.browser.open(page.server.url(query="test&replay=" + address))
            note = wait_until(lambda: page.browser.notes(), 20, "the message for the %s replay" % name)
            if not any("cannot be replayed (%s)" % shown in n and said in n and STARTS_ANYWAY in n
                       for n in note):
                raise Failure("the %s replay says %r" % (name, note))
            check_started_anyway(page, "%s replay" % name)
        page.browser.open(page.server.url(query="test&replay=truncated.session"))
        code = page.ended(30)
        notes = page.browser.notes()
        if code != 2 or not any("cannot replay replay.session, line 5" in n and "cut short" in n
                                for n in notes):
            raise Failure("the replay cut short ended with %r and said %r" % (code, notes))
        if not page.browser.run("return document.querySelectorAll('.snake-window').length"):
            raise Failure("the replay cut short showed no window before its cut")
        page.browser.open(page.server.url(query="test&replay=diverging.session"))
        code = page.ended(30)
        notes = page.browser.notes()
        if code != 3 or not any("cannot replay replay.session" in n and "score" in n for n in notes):
            raise Failure("the diverging replay ended with %r and said %r" % (code, notes))
    finally:
        page.close()
        closed.close()


LARGEST_SESSION = 64 * 1024 * 1024  # the page's limit, which a session of hours keeps well under


def case_replay_too_large(args):
    """A ?replay= session larger than a session file holds (four times the limit) is refused
    without being read whole: before its body where the server says its length (less than the
    limit sent), while it is read where it does not (chunked: the limit and what lies in the
    buffers between); the game then starts as without ?replay=."""
    total = 4 * LARGEST_SESSION
    streams = {"sized.session": (total, True), "chunked.session": (total, False)}
    page = Page(args, query="test&replay=sized.session", streams=streams)
    try:
        for name, most in (("sized.session", LARGEST_SESSION),
                           ("chunked.session", LARGEST_SESSION * 3 // 2)):
            if name != "sized.session":
                page.browser.open(page.server.url(query="test&replay=" + name))
            note = wait_until(lambda: [n for n in page.browser.notes() if name in n], 60,
                              "the message for %s" % name)
            if not any("more than the 64 MB" in n and STARTS_ANYWAY in n for n in note):
                raise Failure("%s says %r" % (name, note))
            sent = wait_until(lambda: page.server.sent(name), 60, "the answer for %s to end" % name)
            if sent >= most:
                raise Failure("%d MB of %s were sent before the page refused it" % (
                    sent // 1048576, name))
            check_started_anyway(page, name)
            page.start()
    finally:
        page.close()


def case_replay_escape(args):
    """A replay leaves the player's best score in the browser's storage as it was, and Escape on
    its message box ends the replay there, long before the box's recorded minute."""
    with tempfile.TemporaryDirectory() as folder:
        session = headless_session(args, sessions.LONG_BOX_SCRIPT, folder)
    player = base64.b64encode(struct.pack("<III", 0, 0, 163)).decode()
    keep = "localStorage.setItem(%r, %r);" % (SCORE_KEY, player)
    page = Page(args, query="test&replay=long.session", extra={"long.session": session},
                before_load=keep)
    try:
        page.wait_log("the replay's message box", timeout=30, what="box", op="open")
        closed = time.monotonic()
        page.browser.keys("ESCAPE")
        if page.ended(20) != 0:
            raise Failure("exit code %r" % page.browser.exit_code())
        if time.monotonic() - closed > 15:
            raise Failure("the replay went on after Escape on its message box")
        if page.stored() != base64.b64decode(player):
            raise Failure("the replay changed the player's best score: %r" % page.stored())
    finally:
        page.close()


def case_missing_file(args, path):
    """A game file the server does not have (404): the page names it, and the game plays on
    without it, as the desktop game does."""
    page = Page(args, missing={path}, expected_errors=[r"404"])
    try:
        note = wait_until(lambda: page.browser.notes(), 20, "the page to name the missing file")
        if not any(path in n and "404" in n for n in note):
            raise Failure("the page says %r" % note)
        wait_until(lambda: page.browser.shown(".snake-dialog .snake-button"), 20, "the dialog")
        if path == "res/dial.bmp" and page.browser.shown(".snake-picture img"):
            raise Failure("the dialog shows a picture it does not have")
        page.browser.click(".snake-dialog .snake-button")
        wait_until(lambda: page.browser.shown(".snake-canvas") and page.grab_client(), 20,
                   "the main window")
        if path != "res/sys.bmp":
            page.wait_start_head("the board's first head", 20)
    finally:
        page.close()


def case_save_session(args):
    """The page's Save button gives the session recorded so far, ended where the last game
    ended; snake-headless replays it to the same report. After the game has ended, the session
    saved keeps its own last line, a replay run since or not."""
    page = Page(args)
    try:
        page.start()
        box = play_to_the_box(page)
        page.browser.click("#save")
        saved = wait_until(lambda: page.browser.run("return window.snakeTest.saved;"), 10,
                           "the saved session")
        page.browser.run("window.snakeTest.saved = null;")
        page.browser.chord("CONTROL", "s")
        if wait_until(lambda: page.browser.run("return window.snakeTest.saved;"), 10,
                      "the session saved with Ctrl+S") != saved:
            raise Failure("Ctrl+S saves another session than the button")
        if page.browser.run("return document.activeElement.id") == "save":
            raise Failure("the Save button keeps the keyboard from the game")
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "saved.session")
            with open(path, "w") as f:
                f.write(saved)
            if not sessions.session_ended(path):
                raise Failure("the saved session has no last line")
            ends = sessions.game_ends(path)
            if [e[3] for e in ends] != [box["text"]]:
                raise Failure("the saved session holds the ends %r, the page showed %r" % (
                    ends, box["text"]))
            # It ends where the game did, with its box: the replay plays the game to that box.
            code, texts, _, errors = sessions.replay(args.headless, path)
        if code != 0 or texts != [box["text"]]:
            raise Failure("the saved session replays with %d to the boxes %r, the page showed %r: "
                          "%s" % (code, texts, box["text"], errors))
        # Once the game has ended and a replay has run since, the session saved is the one
        # recorded, with its one last line.
        page.browser.keys("ESCAPE")
        page.ended()
        # The page's buttons stay above the end screen: Save is clicked as a player would.
        page.browser.run("window.snakeTest.saved = null;")
        page.browser.click("#save")
        ended = wait_until(lambda: page.browser.run("return window.snakeTest.saved;"), 10,
                           "the session saved from the end screen")
        if not ended.startswith(saved[:-len("end\n")]) or ended.count("\nend\n") != 1:
            raise Failure("the session saved after Escape ends %r" % ended[-30:])
        drop_file(page, "saved.session", saved)
        page.wait_log("the replay's message box", what="box", op="open", since=len(page.log()))
        page.browser.run("window.snakeTest.saved = null;")
        page.browser.chord("CONTROL", "s")
        again = wait_until(lambda: page.browser.run("return window.snakeTest.saved;"), 10,
                           "the session saved after the replay")
        if not again.endswith("\nend\n") or again.endswith("\nend\nend\n") or \
                not again.startswith(saved[:-len("end\n")]):
            raise Failure("after Escape and a replay the session saved ends %r" % again[-30:])
    finally:
        page.close()


def drop_file(page, name, text=None, size=0):
    """A file dropped on the page as a player drops one: the text, or `size` zero bytes."""
    page.browser.run(
        "const data = new DataTransfer();"
        "data.items.add(new File([arguments[0] || new Uint8Array(arguments[1])], arguments[2],"
        " {type: 'text/plain'}));"
        "document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: data, bubbles: true,"
        " cancelable: true}));", text, size, name)


def case_replay_drop(args):
    """A session file dropped on the page replays at its recorded pace, to its recorded end; one
    too large for a session is refused unread."""
    script = "seed 3\nwait 50\ncommand 101\nwait 2500\nkey up\nwait 3000\nkey escape\n"
    with tempfile.TemporaryDirectory() as folder:
        session = headless_session(args, script, folder)
    page = Page(args)
    try:
        page.start()
        # One larger than any session is refused before it is read; the game under way goes on.
        drop_file(page, "huge.session", size=65 * 1024 * 1024)
        note = wait_until(lambda: page.browser.notes(), 20, "the message for the huge file")
        if not any("huge.session" in n and "more than the 64 MB" in n and "Nothing was played" in n
                   for n in note):
            raise Failure("the huge file says %r" % note)
        if page.browser.exit_code() is not None or not page.browser.shown(".snake-canvas"):
            raise Failure("the game under way stopped for the huge file")
        started = time.monotonic()
        drop_file(page, "dropped.session", session.decode())
        box = page.wait_log("the replay's message box", timeout=30, what="box", op="open")
        if not OUTSIDE.match(box["text"]):
            raise Failure("the replay reported %r" % box["text"])
        if page.ended(30) != 0:
            raise Failure("the replay ended with %r: %r" % (page.browser.exit_code(),
                                                            page.browser.notes()))
        took = time.monotonic() - started
        if took < 5.0:  # 2.5 s of play, the box's half second, the closing second and more
            raise Failure("the replay took %.1f s, faster than it was recorded" % took)
    finally:
        page.close()


def overlap(a, b):
    """Whether two (x, y, width, height) boxes share any pixel."""
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def check_notice_aside(page, window):
    """One notice shown, its box clear of the window's (a selector)."""
    shown = page.browser.notices()
    if len(shown) != 1:
        raise Failure("the page shows %d notices: %r" % (len(shown), shown))
    notice, covered = page.rect("#notice"), page.rect(window)
    if overlap(notice, covered):
        raise Failure("the notice at %r lies over %s at %r" % (notice, window, covered))
    return shown[0]


def case_notices(args):
    """In a small browser window, four files that are no sessions dropped on the page while its
    dialog is up leave one notice, the last one's, whose box covers neither the dialog nor the
    main window; the dialog's button takes its click; the notice's own button dismisses it, and
    a new run (Play again) starts without the one said in the run before."""
    page = Page(args, size=(560, 420))
    try:
        wait_until(lambda: page.browser.shown(".snake-dialog .snake-button"), 20, "the dialog")
        for n in range(4):
            drop_file(page, "not-a-session-%d.txt" % n, "these are no session's lines\n" * 3)
            wait_until(lambda: len(page.browser.notes()) == n + 1, 20, "the notice for file %d" % n)
        shown = check_notice_aside(page, ".snake-dialog")
        if "not-a-session-3.txt" not in shown or "not-a-session-2.txt" in shown:
            raise Failure("the notice shown is not the last one's alone: %r" % shown)
        mark = len(page.log())
        page.browser.click(".snake-dialog .snake-button")  # fails when the notice takes the click
        page.wait_log("the dialog's button clicked", since=mark, what="dialog-command")
        wait_until(lambda: page.browser.shown(".snake-canvas") and page.grab_client(), 20,
                   "the main window")
        page.wait_start_head("the board's first head", 20)
        check_notice_aside(page, ".snake-window")
        page.browser.click("#notice button")
        wait_until(lambda: not page.browser.notices(), 5, "the notice dismissed")
        if page.browser.run("return document.activeElement.closest('#notice') !== null;"):
            raise Failure("the notice's button keeps the keyboard from the game")
        drop_file(page, "not-a-session-4.txt", "nor these\n")
        wait_until(lambda: page.browser.notices(), 20, "the notice for the fifth file")
        page.browser.keys("ESCAPE")
        page.ended()
        page.browser.click("#again")
        wait_until(lambda: page.browser.shown(".snake-dialog .snake-button"), 20,
                   "the dialog again after Play again")
        if page.browser.notices():
            raise Failure("the new run still shows %r" % page.browser.notices())
    finally:
        page.close()


def case_notice_one_line(args):
    """A dropped file's name that holds a newline, a tab and a DEL is said on one line, those
    escaped as \n, \t and \x7F; a backslash in it stays as it is."""
    page = Page(args)
    try:
        wait_until(lambda: page.browser.shown(".snake-dialog .snake-button"), 20, "the dialog")
        drop_file(page, "two\nlines\tand\x7f\\more.session", "no session's line\n")
        shown = wait_until(lambda: page.browser.notices(), 20, "the notice for the file")
        want = r"(two\nlines\tand\x7F\more.session)"
        if len(shown) != 1 or want not in shown[0] or re.search(r"[\x00-\x1f\x7f]", shown[0]):
            raise Failure("the file's name is not shown as %s on one line: %r" % (want, shown))
    finally:
        page.close()


APPLES = range(9, 14)  # the cell codes of the five apples
SNAKE = range(1, 9)    # the heads' and the body's
KEYS = {(1, 0): "ARROW_RIGHT", (-1, 0): "ARROW_LEFT", (0, 1): "ARROW_DOWN", (0, -1): "ARROW_UP"}
GOING = {HEAD_RIGHT: (1, 0), HEAD_LEFT: (-1, 0), HEAD_DOWN: (0, 1), HEAD_UP: (0, -1)}


def steer(page, mark, done, what, timeout=120):
    """Steers the head of the game started at log mark `mark` to the nearest apple, and round the
    board while there is none, a key at most each look at the board, until done(cells, log)
    holds. Fails when the game ends first."""
    def step():
        log, cells = page.log(mark), page.cells()
        if done(cells, log):
            return True
        if any(e["what"] == "box" for e in log):
            raise Failure("the game ended before %s" % what)
        found = heads(cells)
        if not found:
            return False
        (x, y), code = found[0]
        now = GOING[code]
        apples = [(ax, ay) for ay, row in enumerate(cells) for ax, c in enumerate(row) if c in APPLES]
        if not apples:
            # Round a wide loop inside the board, turning towards its middle, until one comes.
            ahead = (x + 3 * now[0], y + 3 * now[1])
            if not (0 <= ahead[0] < 32 and 0 <= ahead[1] < 28):
                page.browser.keys(KEYS[(0, 1 if y < 14 else -1)] if now[1] == 0 else
                                  KEYS[(1 if x < 16 else -1, 0)])
            return False
        ax, ay = min(apples, key=lambda a: abs(a[0] - x) + abs(a[1] - y))
        wanted = [(1 if ax > x else -1, 0)] if ax != x else []
        wanted += [(0, 1 if ay > y else -1)] if ay != y else []
        for direction in wanted:
            if direction == now:
                return False
            if direction != (-now[0], -now[1]):  # no reversal: the snake would bite itself
                page.browser.keys(KEYS[direction])
                return False
        # The apple lies straight behind: turn aside first, towards the board's middle.
        page.browser.keys(KEYS[(0, 1 if y < 14 else -1)] if now[1] == 0 else
                          KEYS[(1 if x < 16 else -1, 0)])
        return False
    wait_until(step, timeout, what, longest_poll=0.02)


def ate_an_apple(log):
    return any(e["what"] == "sound" and e.get("file") == "sound/pop.wav" for e in log)


def snake_cells(cells):
    return sum(code in SNAKE for row in cells for code in row)


def case_best_two_tabs(args):
    """Two tabs of one browser keep the higher best score. Tab B is opened first, with no best
    stored; tab A then plays a game past an apple, to 7 cells or more, and stores its score; B's
    game after it ends before any apple (a game starts at 1 and grows to 5 on its own), a new
    best for B, lower than A's: A's stays stored."""
    page = Page(args)
    driver = page.browser.driver
    try:
        tab_b = driver.current_window_handle
        page.start()
        driver.switch_to.new_window("window")  # the same browser: the same storage
        page.browser.open(page.server.url(query="test"))
        page.start()
        mark = page.new_game()
        steer(page, mark, lambda cells, log: ate_an_apple(log) and snake_cells(cells) >= 7,
              "tab A's snake to eat an apple and grow to 7 cells")
        best = score_of(play_to_the_box(page, started=mark))
        if page.stored() != struct.pack("<III", 0, 0, best):
            raise Failure("tab A stored %r after a best of %d" % (page.stored(), best))
        driver.switch_to.window(tab_b)
        lower = score_of(play_to_the_box(page))
        if not 0 < lower < best:
            raise Failure("tab B's game scored %d, not a best of its own below A's %d" % (lower, best))
        if page.stored() != struct.pack("<III", 0, 0, best):
            raise Failure("after tab B's game of %d the browser keeps %r, not tab A's best of %d"
                          % (lower, page.stored(), best))
    finally:
        page.close()


# ---- offline and installed ------------------------------------------------------------------------

def worker_build(site):
    """(build name, files installed, files kept once fetched) of a site folder's service worker,
    as the build wrote them into its sw.js."""
    with open(os.path.join(site, "sw.js"), encoding="utf-8") as f:
        text = f.read()
    build = re.search(r"^const BUILD = '([0-9a-f]{16})';$", text, re.M)
    installed = re.search(r"^const KEPT = \[(.*?)\];$", text, re.M | re.S)
    later = re.search(r"^const LATER = new Map\(\[(.*?)\]\);$", text, re.M | re.S)
    if not build or not installed or not later:
        raise Failure("%s/sw.js names no build and no files" % site)
    return (build.group(1), re.findall(r"'([^']+)'", installed.group(1)),
            re.findall(r"\['([^']+)', '[0-9a-f]{64}'\]", later.group(1)))


def site_files(site):
    """Every file of a site folder, by its path in the folder, with '/'."""
    found = []
    for folder, _, names in os.walk(site):
        found += [os.path.relpath(os.path.join(folder, n), site).replace(os.sep, "/") for n in names]
    return sorted(found)


KEPT_NOW = """return (async () => {
  if (!navigator.serviceWorker.controller) return null;
  const kept = {};
  for (const name of await caches.keys()) {
    kept[name] = (await (await caches.open(name)).keys()).map(request => request.url).sort();
  }
  return kept;
})();"""


def kept(page):
    """The caches of the page's origin, each with the addresses it holds; None while no service
    worker controls the page."""
    return page.browser.run(KEPT_NOW)


def cache_name(page, build):
    """The name a build's cache has: the game's, its folder's address, the build."""
    return "snake %s %s" % (page.server.url(""), build)


def wait_kept(page, build, names, what, may_hold=()):
    """Waits until a service worker controls the page and the origin's one cache is the build's,
    holding the files named, perhaps some of `may_hold` (kept once the page fetched them), and
    nothing else, by their addresses under the page's folder: those addresses."""
    want = {page.server.url(n) for n in names}
    extra = {page.server.url(n) for n in may_hold}

    def done():
        now = kept(page)
        if not now or list(now) != [cache_name(page, build)]:
            return None
        held = now[cache_name(page, build)]
        return held if want <= set(held) <= want | extra else None
    try:
        return wait_until(done, 30, what)
    except Failure as failure:
        raise Failure("%s; the caches hold %r" % (failure, kept(page)))


def check_installable(page):
    """Chromium's own check of what installing the page needs finds nothing missing, and the
    manifest it read parses without a complaint."""
    driver = page.browser.driver
    errors = driver.execute_cdp_cmd("Page.getInstallabilityErrors", {}).get("installabilityErrors")
    if errors:
        raise Failure("Chromium would not install the page: %r" % errors)
    manifest = driver.execute_cdp_cmd("Page.getAppManifest", {})
    if manifest.get("errors"):
        raise Failure("the manifest has errors: %r" % manifest["errors"])
    return manifest


def rgba(path):
    """(width, height, RGBA bytes) of a picture file (path[N]: its N-th image), decoded by
    ImageMagick, not by the build's own tool."""
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                          capture_output=True, text=True).stdout.split()
    pixels = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], check=True,
                            capture_output=True).stdout
    return int(size[0]), int(size[1]), pixels


def check_icon(args, path, size):
    """The icon is the 32 x 32 image of res/france.ico enlarged `size` / 32 times, each of its
    pixels a square block of the same colour and transparency."""
    ico = os.path.join(args.source, "res", "france.ico")
    sizes = subprocess.run(["identify", "-format", "%w\n", ico], check=True, capture_output=True,
                           text=True).stdout.split()
    source = rgba("%s[%d]" % (ico, sizes.index("32")))
    width, height, pixels = rgba(path)
    if (width, height) != (size, size):
        raise Failure("%s is %d x %d, not %d x %d" % (path, width, height, size, size))
    factor = size // 32

    def pixel(picture, w, x, y):
        p = picture[4 * (y * w + x):4 * (y * w + x) + 4]
        return b"\0\0\0\0" if p[3] == 0 else p  # a clear pixel has no colour to compare
    for y in range(size):
        for x in range(size):
            got, want = pixel(pixels, size, x, y), pixel(source[2], 32, x // factor, y // factor)
            if got != want:
                raise Failure("%s differs at %d,%d: %r, the icon's pixel %d,%d is %r" % (
                    path, x, y, got, x // factor, y // factor, want))


def fetch_music(page):
    """The music fetched as the page fetches it, from a page a service worker controls."""
    if not page.browser.run("return fetch('sound/music.opus').then(r => r.arrayBuffer())"
                            ".then(b => b.byteLength > 0);"):
        raise Failure("the music was not fetched")


def case_installable(args):
    """Once the page has been visited Chromium's installability check finds nothing missing: the
    manifest names the game, opens it standalone with a theme colour, and gives icons of 192
    and 512 pixels, which are res/france.ico's 32 x 32 image enlarged 6 and 16 times, pixel for
    pixel; a service worker controls the page."""
    page = Page(args)
    try:
        build, installed, _ = worker_build(args.site)
        wait_kept(page, build, installed, "the page's files kept",
                  may_hold=["sound/music.opus"])
        manifest = check_installable(page)
        data = json.loads(manifest["data"])
        for field, want in (("name", "Snake"), ("short_name", "Snake"), ("display", "standalone"),
                            ("start_url", "index.html"), ("theme_color", "#000080")):
            if data.get(field) != want:
                raise Failure("the manifest's %s is %r, not %r" % (field, data.get(field), want))
        icons = {icon["sizes"]: icon["src"] for icon in data["icons"]}
        if sorted(icons) != ["192x192", "512x512"]:
            raise Failure("the manifest's icons are %r" % data["icons"])
        for sizes, src in icons.items():
            if src.startswith("/") or "://" in src:
                raise Failure("the icon %s is not named beside the manifest" % src)
            check_icon(args, os.path.join(args.site, src), int(sizes.split("x")[0]))
    finally:
        page.close()


def case_offline(args):
    """After one visit the page plays with its host gone. The service worker installs every file
    of the site but the music, which it keeps once the page fetches it (as Music On will); a
    ?replay= address is never kept, nor the page's own address with its query. With the server
    stopped, a reload shows the dialog, New Game's snake moves and the music is decoded."""
    page = Page(args, extra={"not-kept.session": b"no session's line\n"})
    try:
        build, installed, later = worker_build(args.site)
        if later != ["sound/music.opus"] or \
                sorted(installed) != [f for f in site_files(args.site) if f not in later + ["sw.js"]]:
            raise Failure("the worker installs %r and keeps %r once fetched, of the site's %r" % (
                installed, later, site_files(args.site)))
        wait_kept(page, build, installed, "the page's files kept", may_hold=later)
        page.browser.open(page.server.url(query="test&replay=not-kept.session"))
        wait_until(lambda: any("cannot be replayed (not-kept.session)" in n
                               for n in page.browser.notes()), 20, "the replay refused")
        fetch_music(page)
        wait_kept(page, build, installed + later, "the music kept, and nothing else")
        page.server.close()
        page.browser.open(page.server.url(query="test"))
        page.start()
        page.new_game()
        page.wait_board(lambda c: any(code == HEAD_RIGHT and y == 0 and x >= 2
                                      for (x, y), code in heads(c)),
                        "the head moving right along the top row, offline")
        wait_until(lambda: page.browser.run("return window.snakeTest.musicReady()"), 20,
                   "the music decoded, offline")
        if page.browser.notes():
            raise Failure("offline the page says %r" % page.browser.notes())
    finally:
        page.close()


def case_new_build(args):
    """A second build (a file changed, the worker written again by the build's own step) replaces
    the first at the next visit: that visit's page is the new build's, not the one kept; the new
    build's cache is installed and the old one is gone, the music the first build kept once
    fetched carried over, as the second did not change it (the host answers it with 404 from
    then on: only the carrying over keeps it); offline, the page is the new build's, with its
    music."""
    with tempfile.TemporaryDirectory() as folder:
        site = os.path.join(folder, "site")
        shutil.copytree(args.site, site)
        page = Page(args, site=site, expected_errors=[r"sound/music\.opus .*404"])
        try:
            first, installed, later = worker_build(site)
            wait_kept(page, first, installed, "the first build kept", may_hold=later)
            fetch_music(page)
            wait_kept(page, first, installed + later, "the first build's music kept")
            with open(os.path.join(site, "style.css"), "a") as f:
                f.write("body { --snake-build: second; }\n")
            subprocess.run([args.cmake, "-DSITE=" + site,
                            "-DTEMPLATE=" + os.path.join(args.source, "apps/web/sw.js"),
                            "-P", os.path.join(args.source, "apps/web/service_worker.cmake")],
                           check=True, capture_output=True)
            second, installed, _ = worker_build(site)
            if second == first:
                raise Failure("a changed style.css leaves the build's name %s" % first)
            page.server.missing.add("sound/music.opus")
            style = "return getComputedStyle(document.body).getPropertyValue('--snake-build').trim();"
            page.browser.open(page.server.url(query="test"))
            if page.browser.run(style) != "second":
                raise Failure("the visit after the second build shows the first build's style.css")
            wait_kept(page, second, installed + later, "the second build kept with the music, "
                      "the first one gone")
            page.server.close()
            page.browser.open(page.server.url(query="test"))
            if page.browser.run(style) != "second":
                raise Failure("offline the page shows the first build's style.css")
            page.start()
            wait_until(lambda: page.browser.run("return window.snakeTest.musicReady()"), 20,
                       "the music decoded, offline")
        finally:
            page.close()


def case_sub_path(args):
    """The site served under /games/snake/, as a static host serves a folder published there:
    the page opened at the folder's address plays (New Game, the snake moves) and asks for
    nothing outside the folder; its service worker keeps the files under the folder, and
    Chromium's installability check finds nothing missing there."""
    page = Page(args, prefix="games/snake/", path="")
    try:
        page.start()
        page.new_game()
        page.wait_board(lambda c: any(code == HEAD_RIGHT and y == 0 and x >= 2
                                      for (x, y), code in heads(c)),
                        "the head moving right along the top row")
        build, installed, later = worker_build(args.site)
        wait_kept(page, build, installed, "the page's files kept under the folder",
                  may_hold=later)
        check_installable(page)
        if page.browser.notes():
            raise Failure("the page says %r" % page.browser.notes())
        if page.server.outside:
            raise Failure("the page asked for %r, outside its folder" % page.server.outside)
    finally:
        page.close()


# ---- the smoke cases: the same steps in every engine -----------------------------------------

def page_now(page):
    """The page's clock, the one its log's times are on (milliseconds)."""
    return page.browser.run("return performance.now();")


def wait_page_time(page, t, what):
    """Waits until the page's own clock has reached t."""
    wait_until(lambda: page_now(page) >= t, 30, what)


def strip_number(page, field):
    """The number a strip field shows, read glyph by glyph off the canvas; None if none."""
    glyphs = {page.sheets.digit(d).rgb: d for d in range(10)}
    shot = page.browser.canvas_part(field[0], DIGIT_ROW, field[2], DIGIT_HEIGHT)
    value = None
    for i in range(field[2] // DIGIT_WIDTH):
        d = glyphs.get(shot.block(DIGIT_WIDTH * i, 0, DIGIT_WIDTH, DIGIT_HEIGHT))
        if d is None:
            break
        value = d if value is None else 10 * value + d
    return value


def game_ticks(session):
    """The tick times of each game of a session, one list a game from its New Game on."""
    games = []
    for kind, value, t in session_events(session):
        if kind == "command" and value == 101:
            games.append([])
        elif kind == "tick" and games:
            games[-1].append(t)
    return games


def median(values):
    ordered = sorted(values)
    return ordered[len(ordered) // 2]


def smoke_dialog(args):
    """The start-up dialog: its picture pixel for pixel; Escape and Enter reach it and are
    ignored; its button has the focus and Space ends it; then the main window shows the board's
    first head and the strip with the score and best score 0."""
    page = Page(args)
    try:
        browser = page.browser
        wait_until(lambda: browser.shown(".snake-picture img") and browser.shown(".snake-icon img"),
                   20, "the dialog's picture and icon")
        # Shown on the page, then on the screen: an engine may draw it a frame or two later.
        last = [None]

        def picture_shown():
            last[0] = dialog_picture_difference(page)
            return last[0] is None
        try:
            wait_until(picture_shown, 5, "the dialog's picture on the screen")
        except Failure as late:
            raise Failure("%s: %s" % (late, last[0]))
        mark = len(page.log())
        browser.keys("ESCAPE")
        browser.keys("ENTER")
        page.wait_log("Escape", since=mark, what="dialog-key", key="Escape")
        page.wait_log("Enter", since=mark, what="dialog-key", key="Enter")
        if browser.run("return document.activeElement.textContent") != "OK, Ready":
            raise Failure("the dialog's button does not have the focus")
        browser.keys(" ")
        pressed = page.wait_log("the button pressed with Space", since=mark, what="dialog-command")
        end = page.wait_log("the dialog's end", since=mark, what="dialog", op="end")
        if end["t"] < pressed["t"]:
            raise Failure("Escape or Enter ended the dialog")
        wait_until(lambda: browser.shown(".snake-canvas") and page.grab_client(), 20,
                   "the main window")
        page.wait_start_head("the board's first head", 20)
        if browser.shown(".snake-dialog"):
            raise Failure("the dialog stays once the window is there")
        wrong = page.sheets.strip_differences(page.grab_client(), (0, 0) + CLIENT_SIZE, 0, 0,
                                              CHANGING)
        if wrong:
            raise Failure("the strip differs from score 0, best 0 at %d pixels, first %r" % (
                len(wrong), wrong[:5]))
    finally:
        page.close()


def smoke_new_game(args):
    """New Game by the menus: through the mnemonics (Alt+G, N) the snake sets off from the
    top-left corner heading right; through the mouse (the Game menu, its item) a game under way
    starts again from that corner."""
    page = Page(args)
    try:
        page.start()
        page.new_game()
        page.wait_board(lambda c: any(code == HEAD_RIGHT and y == 0 and x >= 3
                                      for (x, y), code in heads(c)),
                        "the head three cells along the top row")
        page.new_game(by_mouse=True)
        page.wait_board(lambda c: heads(c) and all(x <= 1 and y == 0 for (x, y), _ in heads(c)),
                        "the snake back in the top-left corner", timeout=5)
        page.wait_board(lambda c: any(code == HEAD_RIGHT and y == 0 and x >= 2
                                      for (x, y), code in heads(c)),
                        "the head moving right along the top row again")
        if page.browser.shown(".snake-popup:not([hidden])"):
            raise Failure("the Game menu stays open after New Game")
    finally:
        page.close()


def smoke_steer(args):
    """The arrow keys steer the snake, read off the canvas cell by cell: down, left, then up."""
    page = Page(args)
    try:
        page.start()
        page.new_game()
        column = page.steer_down(lambda: page.browser.keys("ARROW_DOWN"))
        page.browser.keys("ARROW_LEFT")
        cells = page.wait_board(lambda c: any(code == HEAD_LEFT and x < column
                                              for (x, y), code in heads(c)), "the head turned left")
        (x, row), _ = heads(cells)[0]
        page.browser.keys("ARROW_UP")
        page.wait_board(lambda c: any(code == HEAD_UP and y < row for (x, y), code in heads(c)),
                        "the head turned up")
    finally:
        page.close()


def smoke_game_over(args):
    """A game run off the board ends with the message box and its report (outside, its score);
    Enter closes it and the score file is kept in the browser's storage; Escape then ends the
    program."""
    page = Page(args)
    try:
        page.start()
        box = play_to_the_box(page)
        if box["title"] != REPORT_TITLE or not OUTSIDE.match(box["text"]):
            raise Failure("the message box says %r, %r" % (box["title"], box["text"]))
        if page.browser.shown(".snake-box"):
            raise Failure("the box stays on the page after Enter")
        stored = page.stored()
        if stored is None or len(stored) < 12:
            raise Failure("the score file is not kept: %r" % stored)
        page.browser.keys("ESCAPE")
        if page.ended() != 0:
            raise Failure("the game ended with %r" % page.browser.exit_code())
    finally:
        page.close()


# The speeds: their letters in the Option menu, their timer periods, the intervals most moves
# keep (a move runs on the first pass of the main loop, 75 a second, one each 13.3 ms, at or
# after its tick is due), and how many moves the case waits for, short of the board's edge.
SPEEDS = [("Slow", "s", 200, (199, 201), None), ("Medium", "d", 135, (133, 134), 17),
          ("Fast", "f", 67, (66, 67), 25)]


def smoke_rate(args):
    """The rate the strip shows at slow speed, read off the canvas once a second from the second
    second of a game on: 75 in most reads, never below 74; then a game at each speed, the moves'
    intervals from the session the page records: at slow 200 ms, at medium 133 or 134 (ten
    passes; 147 at times), at fast 66 or 67 (five)."""
    page = Page(args)
    try:
        page.start()
        mark = page.new_game()
        started = page.wait_log("New Game's Pause mark taken off", since=mark, what="check",
                                id=102)["t"]
        rates = []
        for second in range(2, 6):
            wait_page_time(page, started + 1000 * second + 100, "second %d of the game" % second)
            rates.append(strip_number(page, RATE_FIELD))
            if second == 3:
                page.browser.keys("ARROW_DOWN")  # 28 rows ahead, not the 32 columns' last few
        # 75 in most reads; 76 or 74 where a window of the meter opened or closed on a pass that
        # woke late.
        if rates.count(75) * 2 <= len(rates) or min(r or 0 for r in rates) < 74:
            raise Failure("the strip shows the rates %r, not 75" % rates)
        for name, letter, period, _, moves in SPEEDS[1:]:
            page.menu("o", letter)
            mark = page.new_game()
            started = page.wait_log("New Game's Pause mark taken off", since=mark, what="check",
                                    id=102)["t"]
            # Timed by the page's clock, not by reading the board, whose reads take the page's
            # thread from its passes.
            wait_page_time(page, started + moves * period, "%d moves at %s" % (moves, name))
        page.browser.keys("ESCAPE")
        page.ended()
        games = game_ticks(page.browser.run("return window.snakeTest.file('snake.session');"))
        if len(games) != 3:
            raise Failure("the session holds %d games, not 3" % len(games))
        seen = []
        for (name, _, period, expected, _), ticks in zip(SPEEDS, games):
            intervals = [b - a for a, b in zip(ticks, ticks[1:])]
            seen.append("%s: %r" % (name, intervals))
            if len(intervals) < 10 or not expected[0] <= median(intervals) <= expected[1]:
                raise Failure("at %s speed (%d ms) the moves come at %r ms, most not %s" % (
                    name, period, intervals, " or ".join(map(str, expected))))
        print("%s: the rates %r; the moves' intervals, %s" % (page.browser.name, rates,
                                                              "; ".join(seen)))
    finally:
        page.close()


SMOKE = {
    "dialog": smoke_dialog,
    "new_game": smoke_new_game,
    "steer": smoke_steer,
    "game_over": smoke_game_over,
    "rate": smoke_rate,
}


CASES = {
    "dialog": case_dialog,
    "play": case_play,
    "pause": case_pause,
    "menu_checks": case_menu_checks,
    "menu_loop": case_menu_loop,
    "game_over": case_game_over,
    "best_after_reload": case_best_after_reload,
    "storage_refused": case_storage_refused,
    "stored_unreadable": case_stored_unreadable,
    "sounds": case_sounds,
    "sound_loaded_late": case_sound_loaded_late,
    "music_overlay": case_music_overlay,
    "hold": case_hold,
    "menu_in_hold": case_menu_in_hold,
    "no_frames": case_no_frames,
    "drives_alike": case_drives_alike,
    "pixels": case_pixels,
    "bad_replay": case_bad_replay,
    "replay_too_large": case_replay_too_large,
    "replay_escape": case_replay_escape,
    "save_session": case_save_session,
    "replay_drop": case_replay_drop,
    "notices": case_notices,
    "notice_one_line": case_notice_one_line,
    "best_two_tabs": case_best_two_tabs,
    "installable": case_installable,
    "offline": case_offline,
    "new_build": case_new_build,
    "sub_path": case_sub_path,
    "play_again_clean": case_play_again_clean,
    "narrow": case_narrow,
    "hidden": case_hidden,
    "gamepad": case_gamepad,
}
for _scale in (1.5, 2, 3):
    CASES["scaled_" + str(_scale).replace(".", "_")] = \
        (lambda scale: lambda args: case_scaled(args, scale))(_scale)
for _name, _phone in PHONES.items():
    CASES[_name] = (lambda phone: lambda args: case_phone(args, *phone))(_phone)
for _how in ("escape", "exit", "close_box"):
    CASES["close_" + _how] = (lambda how: lambda args: case_close(args, how))(_how)
for _path in ("res/dial.bmp", "res/sys.bmp", "sound/music.opus"):
    CASES["missing_" + os.path.basename(_path).replace(".", "_")] = \
        (lambda path: lambda args: case_missing_file(args, path))(_path)
# What `run` takes: the cases, and the smoke cases by their names with "smoke_" before them.
RUNS = dict(CASES, **{"smoke_" + name: case for name, case in SMOKE.items()})


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="what", required=True)
    sub.add_parser("cases")
    sub.add_parser("smoke")
    run = sub.add_parser("run")
    run.add_argument("case", choices=sorted(RUNS))
    run.add_argument("--site", required=True, help="the built page's folder")
    run.add_argument("--source", required=True)
    run.add_argument("--headless", required=True, help="snake-headless, which records and replays")
    run.add_argument("--cmake", default=shutil.which("cmake") or "cmake",
                     help="the CMake that runs the web build's own steps")
    run.add_argument("--engine", choices=harness.ENGINES, default="chromium",
                     help="the browser's engine: a smoke case runs in any, the others in chromium")
    run.add_argument("--node-modules", help="the node_modules folder that holds puppeteer-core "
                     "(for firefox)")
    args = parser.parse_args()
    if args.what == "cases":
        print("\n".join(CASES))
        return 0
    if args.what == "smoke":
        print("\n".join(SMOKE))
        return 0
    if args.engine != "chromium" and args.case in CASES:
        parser.error("%s runs in chromium alone; the smoke cases: %s" % (args.case, ", ".join(
            "smoke_" + name for name in SMOKE)))
    if args.node_modules:
        harness.NODE_MODULES = args.node_modules
    if not os.path.exists(os.path.join(args.site, "index.html")):
        print("no page in %s: build it first (cmake --preset web && cmake --build --preset web)"
              % args.site)
        return 1
    try:
        RUNS[args.case](args)
        print("%s: passed" % args.case)
        return 0
    except harness.Unavailable as why:
        # CI installs every browser (setup.sh): one missing there is a fault of the set-up.
        if not skipping_allowed():
            print("%s: failed: the machine cannot run %s, and CI=true allows no skip: %s"
                  % (args.case, args.engine, why))
            return 1
        print("skipped: the machine cannot run %s: %s" % (args.engine, why))
        return harness.SKIP
    except Exception:
        print("%s: failed:" % args.case)
        traceback.print_exc(file=sys.stdout)
    return 1


if __name__ == "__main__":
    sys.exit(main())
