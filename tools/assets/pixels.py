"""Pictures as palette indices: the palette, images, the tiles, the sprites and the fonts.

Everything is drawn in indices of the one palette of palette.txt, so that the 8-bit BMPs
need no colour matching and the same sources always give the same bytes.
"""
import os

from . import layout
from .sources import ART, SourceError, read_blocks, read_lines

TILE = layout.value("TileSize")
DIGIT_W, DIGIT_H = layout.value("DigitWidth"), layout.value("DigitHeight")

GROUND = (".", ",", ";", ":")  # the board's ground: transparent where a tile is laid on other art


class Palette:
    def __init__(self, path):
        self.chars, self.colours, self.names = [], [], []
        for n, line in enumerate(read_lines(path), 1):
            if not line.strip() or line.startswith("#"):
                continue
            parts = line.split(None, 2)
            if len(parts) < 2 or len(parts[1]) != 7 or parts[1][0] != "#":
                raise SourceError("%s:%d: want 'CHAR #RRGGBB name'" % (path, n))
            if parts[0] in self.chars:
                raise SourceError("%s:%d: '%s' used twice" % (path, n, parts[0]))
            self.chars.append(parts[0])
            self.colours.append(tuple(int(parts[1][k:k + 2], 16) for k in (1, 3, 5)))
            self.names.append(parts[2] if len(parts) > 2 else "")
        if len(self.chars) > 256:
            raise SourceError("more than 256 colours")
        self.index = {c: i for i, c in enumerate(self.chars)}

    def __getitem__(self, char):
        try:
            return self.index[char]
        except KeyError:
            raise SourceError("colour '%s' is not in palette.txt" % char) from None

    def rgb(self, index):
        return self.colours[index]


class Image:
    """A picture of palette indices."""

    def __init__(self, w, h, fill=0):
        self.w, self.h = w, h
        self.px = bytearray([fill]) * (w * h)

    def get(self, x, y):
        return self.px[y * self.w + x]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = c

    def fill(self, x, y, w, h, c):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.put(xx, yy, c)

    def blit(self, src, x, y, skip=(), scale=1):
        for sy in range(src.h):
            for sx in range(src.w):
                c = src.get(sx, sy)
                if c in skip:
                    continue
                for dy in range(scale):
                    for dx in range(scale):
                        self.put(x + sx * scale + dx, y + sy * scale + dy, c)

    def crop(self, x, y, w, h):
        out = Image(w, h)
        for yy in range(h):
            for xx in range(w):
                out.put(xx, yy, self.get(x + xx, y + yy))
        return out

    def transformed(self, how):
        out = Image(self.h if how == "transpose" else self.w, self.w if how == "transpose" else self.h)
        for y in range(self.h):
            for x in range(self.w):
                c = self.get(x, y)
                if how == "flipx":
                    out.put(self.w - 1 - x, y, c)
                elif how == "flipy":
                    out.put(x, self.h - 1 - y, c)
                elif how == "transpose":
                    out.put(y, x, c)
                else:
                    raise SourceError("unknown step '%s'" % how)
        return out


def image_from_rows(rows, palette, where):
    w = len(rows[0])
    if any(len(r) != w for r in rows):
        raise SourceError("%s: lines of different lengths" % where)
    img = Image(w, len(rows))
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            img.put(x, y, palette[ch])
    return img


def load_art(path, palette):
    """Named pictures of an art file, transformed blocks resolved in order."""
    blocks, directives = read_blocks(path)
    art = {}
    for name, how, rows in blocks:
        if rows is not None:
            art[name] = image_from_rows(rows, palette, "%s: %s" % (path, name))
        else:
            if len(how) != 2 or how[1] not in art:
                raise SourceError("%s: %s: want 'STEP OTHER' with OTHER above" % (path, name))
            art[name] = art[how[1]].transformed(how[0])
    return art, directives


def load_tiles(palette):
    """The board's tiles in the order of the cell codes (tiles.txt's 'sheet:' line)."""
    art, directives = load_art(os.path.join(ART, "tiles.txt"), palette)
    order = directives.get("sheet")
    if not order or not 16 <= len(order) <= 17:
        raise SourceError("tiles.txt: 'sheet:' must name 16 or 17 tiles")
    tiles = []
    for name in order:
        tile = art.get(name)
        if tile is None or (tile.w, tile.h) != (TILE, TILE):
            raise SourceError("tiles.txt: tile '%s' missing or not %d x %d" % (name, TILE, TILE))
        tiles.append(tile)
    # The ground shows through every other tile where it has '.', so that the board's
    # seams and specks run on around the snake and the items; after the turns, which
    # would turn the ground's pattern too.
    ground, plain = tiles[0], palette["."]
    for tile in tiles[1:]:
        for i, c in enumerate(tile.px):
            if c == plain:
                tile.px[i] = ground.px[i]
    return tiles


def tile_sheet(tiles):
    """res/snake.bmp: the tiles side by side, tile i at x = TileSize * i."""
    sheet = Image(TILE * len(tiles), TILE)
    for i, t in enumerate(tiles):
        sheet.blit(t, TILE * i, 0)
    return sheet


class Font:
    """font.txt: the 5 x 7 letters as masks, the display digits as pictures."""

    def __init__(self, palette):
        blocks, _ = read_blocks(os.path.join(ART, "font.txt"))
        self.letters, self.digits = {}, {}
        for name, how, rows in blocks:
            kind, _, key = name.partition(" ")
            if kind == "letter":
                key = " " if key == "space" else key
                if len(rows) != 7:
                    raise SourceError("font.txt: letter '%s' is not 7 rows" % key)
                self.letters[key] = [[ch == "#" for ch in r] for r in rows]
            elif kind == "digit":
                img = image_from_rows(rows, palette, "font.txt: digit " + key)
                if (img.w, img.h) != (DIGIT_W, DIGIT_H):
                    raise SourceError("font.txt: digit %s is not %d x %d" % (key, DIGIT_W, DIGIT_H))
                self.digits[int(key)] = img
        if sorted(self.digits) != list(range(10)):
            raise SourceError("font.txt: digits 0 to 9 wanted")

    def mask(self, text, spacing=1):
        """The text as rows of booleans, blank columns between letters."""
        rows = [[] for _ in range(7)]
        for n, ch in enumerate(text):
            glyph = self.letters.get(ch)
            if glyph is None:
                raise SourceError("font.txt has no letter '%s'" % ch)
            for y in range(7):
                if n:
                    rows[y].extend([False] * spacing)
                rows[y].extend(glyph[y])
        return rows
