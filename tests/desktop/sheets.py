"""What the game draws where, as both desktop hosts show it: the picture sheets of res/, the
board read off the screen cell by cell, the status strip and the overlays expected on it.

The strip's layout is the game's own, read from draw/strip_layout.h through
tools/assets/layout.py, so that the tests follow the game when it moves a field. What that
header does not hold, the host geometry of the window, stands here once.
"""
import os
import shutil
import struct
import sys

from desktop.screen import Picture, read_picture, wait_until

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tools"))
from assets import layout  # noqa: E402

# ---- host geometry: the same on GTK and under Wine -------------------------------------------

CLIENT_SIZE = (512, 471)        # the main window's client area
WINDOW = (253, 126, 518, 515)   # the window with its frame, centred on the 1024 x 768 screen
DIALOG_PICTURE_AT = (36, 66)    # the start-up dialog's picture and icon, in its client area
DIALOG_ICON_AT = (14, 24)

# ---- the board and the strip -----------------------------------------------------------------

BOARD_COLUMNS, BOARD_ROWS = 32, 28
TILE = layout.value("TileSize")
# Cell codes: tile i of snake.bmp draws code i.
EMPTY, HEAD_RIGHT, HEAD_DOWN, HEAD_LEFT, HEAD_UP, WALL = 0, 1, 2, 3, 4, 15
HEADS = (HEAD_RIGHT, HEAD_DOWN, HEAD_LEFT, HEAD_UP)

STRIP_Y = layout.value("StatusBarY")
DIGIT_ROW = layout.value("DigitRow")
DIGIT_WIDTH, DIGIT_HEIGHT = layout.value("DigitWidth"), layout.value("DigitHeight")
STRIP_WIDTH, STRIP_HEIGHT = layout.piece("StripBackground")[2:]
OVERLAY_AT = (layout.value("OverlayX"), layout.value("OverlayY"))
CLOCK_DIGITS = 2  # the minutes and the seconds: the header has where they start, not how wide


def field(x_name, digits):
    """The box of a strip field, (x, 0, width, height) in strip coordinates."""
    return layout.value(x_name), 0, digits * DIGIT_WIDTH, STRIP_HEIGHT


RATE_FIELD = field("RateFieldX", layout.value("RateFieldDigits"))
MINUTES_FIELD = field("MinutesFieldX", CLOCK_DIGITS)
SECONDS_FIELD = field("SecondsFieldX", CLOCK_DIGITS)


class Sheets:
    """The game's pictures as res/ holds them, and what they make on screen."""

    def __init__(self, res):
        self.system = read_picture(os.path.join(res, "sys.bmp"))
        self.tiles = read_picture(os.path.join(res, "snake.bmp"))
        self.dial = read_picture(os.path.join(res, "dial.bmp"))
        self.tile_codes = {}
        for code in range(self.tiles.width // TILE - 1, -1, -1):  # look-alikes: the lowest code
            self.tile_codes[self.tiles.block(TILE * code, 0, TILE, TILE)] = code

    def tile(self, code):
        return self.tiles.crop(TILE * code, 0, TILE, TILE)

    def piece(self, name):
        """A piece of sys.bmp by its name in the header, as "PauseOverlay"."""
        return self.system.crop(*layout.piece(name))

    def digit(self, d):
        return self.system.crop(layout.value("DigitSheetX") + DIGIT_WIDTH * d,
                                layout.value("DigitSheetY"), DIGIT_WIDTH, DIGIT_HEIGHT)

    def read_board(self, shot, client=(0, 0)):
        """The cell code each board cell shows in a picture whose client area starts at
        `client`, as rows of codes: cells[y][x], -1 where no tile matches."""
        x0, y0 = client[:2]
        return [[self.tile_codes.get(shot.block(x0 + TILE * x, y0 + TILE * y, TILE, TILE), -1)
                 for x in range(BOARD_COLUMNS)] for y in range(BOARD_ROWS)]

    def expected_strip(self, score, best):
        """The status strip after window creation: the background, the score and the best."""
        strip = bytearray(self.piece("StripBackground").rgb)
        for value, x_name in ((score, "ScoreFieldX"), (best, "BestFieldX")):
            for n, d in enumerate(str(value)):
                glyph, x = self.digit(int(d)).rgb, layout.value(x_name) + DIGIT_WIDTH * n
                for row in range(DIGIT_HEIGHT):
                    start = 3 * ((DIGIT_ROW - STRIP_Y + row) * STRIP_WIDTH + x)
                    strip[start:start + 3 * DIGIT_WIDTH] = \
                        glyph[3 * DIGIT_WIDTH * row:3 * DIGIT_WIDTH * (row + 1)]
        return Picture(STRIP_WIDTH, STRIP_HEIGHT, strip)

    def strip_differences(self, shot, client, score, best, varying):
        """(x, y) of the strip's pixels on screen that differ from expected_strip, outside the
        `varying` boxes (fields such as the rate and the clock, which change as it runs).
        `client` is the client area's rectangle in `shot`; the strip is seen to its bottom."""
        x, y, width, height = client
        visible = height - STRIP_Y
        expected = self.expected_strip(score, best).crop(0, 0, width, visible)
        return shot.crop(x, y + STRIP_Y, width, visible).differing_pixels(expected, varying)

    def overlay_shown(self, shot, client, name):
        """Whether the overlay (a piece name, "PauseOverlay" or "MusicOverlay") stands where the
        game shows it, in a picture whose client area starts at `client`."""
        piece = self.piece(name)
        return shot.block(client[0] + OVERLAY_AT[0], client[1] + OVERLAY_AT[1], piece.width,
                          piece.height) == piece.rgb


def heads(cells):
    """((x, y), code) of the cells that show a head, row by row."""
    return [((x, y), code) for y, row in enumerate(cells) for x, code in enumerate(row)
            if code in HEADS]


def find_tile(cells, code, rows=range(BOARD_ROWS), columns=range(BOARD_COLUMNS)):
    """(x, y) of the cells among those rows and columns that show the code."""
    return [(x, y) for y in rows for x in columns if cells[y][x] == code]


# ---- the game's folder -----------------------------------------------------------------------

def copy_game_files(source, folder):
    """res/ and sound/ of the source tree into a game folder of the case's own, without a score
    file: a case that needs one writes it (set_best_score)."""
    for sub in ("res", "sound"):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
        for name in os.listdir(os.path.join(source, sub)):
            path = os.path.join(source, sub, name)
            if os.path.isfile(path) and not name.endswith(".sna"):
                shutil.copy(path, os.path.join(folder, sub, name))


def set_best_score(folder, best):
    """A score file with that best score (its third slot), as the game writes it."""
    with open(os.path.join(folder, "res", "snake.sna"), "wb") as f:
        f.write(struct.pack("<III", 0, 0, best))


class BoardView:
    """The board and overlays read off a game's client area, for a suite's run of the game
    that has `sheets` and a `grab_client()` giving the client area's picture."""

    def cells(self):
        return self.sheets.read_board(self.grab_client())

    def wait_board(self, condition, what, timeout=20):
        def check():
            cells = self.cells()
            return condition(cells) and cells
        return wait_until(check, timeout, what)

    def overlay_shown(self, name):
        return self.sheets.overlay_shown(self.grab_client(), (0, 0), name)

    def steer_down(self, press_down):
        """Waits for the head moving right along the top row, steers it down with
        press_down() and waits for it to keep to one column for two more cells; returns that
        column."""
        self.wait_board(lambda c: any(code == HEAD_RIGHT and y == 0 and x >= 2
                                      for (x, y), code in heads(c)),
                        "the head moving right along the top row")
        press_down()
        cells = self.wait_board(lambda c: any(code == HEAD_DOWN and y >= 1
                                              for (x, y), code in heads(c)),
                                "the head turned down")
        (column, row), _ = heads(cells)[0]
        self.wait_board(lambda c: ((column, row + 2), HEAD_DOWN) in heads(c),
                        "the head two cells further down column %d" % column)
        return column

    def wait_start_head(self, what, timeout):
        """Waits for the head facing right in the top-left cell, where a board starts."""
        head = self.sheets.tile(HEAD_RIGHT)
        wait_until(lambda: self.grab_client().crop(0, 0, TILE, TILE).differences(head) == 0,
                   timeout, what)
