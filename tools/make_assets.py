#!/usr/bin/env python3
"""Writes the game's pictures and sounds from the sources in tools/art and tools/sound.

    python3 tools/make_assets.py [--out DIR] [--preview]

writes DIR/res/{sys,snake,dial}.bmp, DIR/res/france.ico and
DIR/sound/{pop,end,tankyou}.wav, DIR/sound/music.mid (DIR defaults to the
repository). --preview also writes DIR/docs/images/preview.png (the game
window as a player sees it) and DIR/docs/images/contact_sheet.png (tiles,
strip, digits and overlays enlarged four times).

Python's standard library only, plus espeak-ng for the spoken thank-you.
The same sources give the same bytes on every run.
"""

import argparse
import io
import math
import os
import struct
import subprocess
import sys
import tempfile
import wave
import zlib

TOOLS = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(TOOLS)
ART = os.path.join(TOOLS, "art")
SOUND = os.path.join(TOOLS, "sound")


class SourceError(Exception):
    pass


# ---------------------------------------------------------------- text sources

def read_lines(path):
    with open(path, encoding="utf-8") as f:
        return f.read().split("\n")


def read_blocks(path):
    """Returns (blocks, directives) of an art file.

    A block is "= name" followed by lines up to a blank line; "= name: how"
    is a one-line block. Other lines "key: value" are directives; '#' lines
    outside blocks are comments."""
    blocks, directives = [], {}
    lines = read_lines(path)
    i = 0
    while i < len(lines):
        line = lines[i].rstrip()
        i += 1
        if not line or line.startswith("#"):
            continue
        if line.startswith("= "):
            head = line[2:].strip()
            name, _, how = head.partition(":")
            if how.strip():
                blocks.append((name.strip(), how.split(), None))
                continue
            rows = []
            while i < len(lines) and lines[i].rstrip():
                rows.append(lines[i].rstrip())
                i += 1
            blocks.append((head, None, rows))
        elif ":" in line:
            key, value = line.split(":", 1)
            directives[key.strip()] = value.split()
        else:
            raise SourceError("%s:%d: not a block, directive or comment" % (path, i))
    return blocks, directives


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


# ---------------------------------------------------------------- the tiles

GROUND = (".", ",", ";", ":")  # the board's ground: transparent where a tile is laid on other art


def load_tiles(palette):
    art, directives = load_art(os.path.join(ART, "tiles.txt"), palette)
    order = directives.get("sheet")
    if not order or not 16 <= len(order) <= 17:
        raise SourceError("tiles.txt: 'sheet:' must name 16 or 17 tiles")
    tiles = []
    for name in order:
        tile = art.get(name)
        if tile is None or (tile.w, tile.h) != (16, 16):
            raise SourceError("tiles.txt: tile '%s' missing or not 16 x 16" % name)
        tiles.append(tile)
    return tiles


def tile_sheet(tiles):
    sheet = Image(16 * len(tiles), 16)
    for i, t in enumerate(tiles):
        sheet.blit(t, 16 * i, 0)
    return sheet


# ---------------------------------------------------------------- the fonts

class Font:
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
                if (img.w, img.h) != (7, 10):
                    raise SourceError("font.txt: digit %s is not 7 x 10" % key)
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


def scale2x(mask):
    """Doubles a mask and rounds its diagonals (the classic Scale2x rule)."""
    h, w = len(mask), len(mask[0])
    at = lambda x, y: mask[min(max(y, 0), h - 1)][min(max(x, 0), w - 1)]
    out = [[False] * (2 * w) for _ in range(2 * h)]
    for y in range(h):
        for x in range(w):
            e, b, d, f, hh = at(x, y), at(x, y - 1), at(x - 1, y), at(x + 1, y), at(x, y + 1)
            if b != hh and d != f:
                e0, e1 = (d if d == b else e), (f if b == f else e)
                e2, e3 = (d if d == hh else e), (f if hh == f else e)
            else:
                e0 = e1 = e2 = e3 = e
            out[2 * y][2 * x], out[2 * y][2 * x + 1] = e0, e1
            out[2 * y + 1][2 * x], out[2 * y + 1][2 * x + 1] = e2, e3
    return out


def scale3x(mask):
    """Triples a mask and rounds its diagonals (the Scale3x rule)."""
    h, w = len(mask), len(mask[0])
    at = lambda x, y: mask[min(max(y, 0), h - 1)][min(max(x, 0), w - 1)]
    out = [[False] * (3 * w) for _ in range(3 * h)]
    for y in range(h):
        for x in range(w):
            a, b, c = at(x - 1, y - 1), at(x, y - 1), at(x + 1, y - 1)
            d, e, f = at(x - 1, y), at(x, y), at(x + 1, y)
            g, hh, i = at(x - 1, y + 1), at(x, y + 1), at(x + 1, y + 1)
            if b != hh and d != f:
                cells = [d if d == b else e,
                         b if (d == b and e != c) or (b == f and e != a) else e,
                         f if b == f else e,
                         d if (d == b and e != g) or (d == hh and e != a) else e,
                         e,
                         f if (b == f and e != i) or (hh == f and e != c) else e,
                         d if d == hh else e,
                         hh if (d == hh and e != i) or (hh == f and e != g) else e,
                         f if hh == f else e]
            else:
                cells = [e] * 9
            for k, v in enumerate(cells):
                out[3 * y + k // 3][3 * x + k % 3] = v
    return out


def bold(mask):
    """Each stroke one pixel wider to the right."""
    return [[v or (x > 0 and row[x - 1]) for x, v in enumerate(row + [False])] for row in mask]


def upscale(mask, k):
    return [[v for v in row for _ in range(k)] for row in mask for _ in range(k)]


def dilate(mask, r):
    h, w = len(mask), len(mask[0])
    out = [[False] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            if mask[y][x]:
                for dy in range(-r, r + 1):
                    for dx in range(-r, r + 1):
                        if abs(dx) + abs(dy) <= r + (r > 1) and 0 <= y + dy < h and 0 <= x + dx < w:
                            out[y + dy][x + dx] = True
    return out


def pad(mask, n):
    w = len(mask[0]) + 2 * n
    return [[False] * w for _ in range(n)] + [[False] * n + r + [False] * n for r in mask] + \
           [[False] * w for _ in range(n)]


# ---------------------------------------------------------------- layouts

class Canvas:
    """Runs the drawing commands of a layout file (sys.txt, dial.txt, icon.txt)."""

    def __init__(self, palette, font, tiles, sprites):
        self.pal, self.font, self.tiles, self.sprites = palette, font, tiles, sprites
        self.img = None
        self.outputs = {}

    def c(self, ch):
        return self.pal[ch]

    def run(self, path):
        lines = read_lines(path)
        i = 0
        while i < len(lines):
            line = lines[i].strip()
            i += 1
            if not line or line.startswith("#"):
                continue
            words = split_words(line)
            cmd, args = words[0], words[1:]
            try:
                if cmd == "board":
                    rows = []
                    while i < len(lines) and lines[i].strip() and \
                            set(lines[i].strip()) <= set("0123456789abcdef"):
                        rows.append(lines[i].strip())
                        i += 1
                    self.board(args, rows)
                else:
                    getattr(self, "cmd_" + cmd)(*args)
            except (TypeError, AttributeError, ValueError) as e:
                raise SourceError("%s:%d: %s (%s)" % (path, i, line, e)) from None
        return self.outputs

    # size W H COLOUR: a new picture
    def cmd_size(self, w, h, c):
        self.img = Image(int(w), int(h), self.c(c))

    # keep NAME X Y W H: that part of the picture is an output
    def cmd_keep(self, name, x=0, y=0, w=None, h=None):
        w = self.img.w if w is None else int(w)
        h = self.img.h if h is None else int(h)
        self.outputs[name] = self.img.crop(int(x), int(y), w, h)

    def cmd_fill(self, x, y, w, h, c):
        self.img.fill(int(x), int(y), int(w), int(h), self.c(c))

    # frame X Y W H TOPLEFT BOTTOMRIGHT: a one-pixel ring
    def cmd_frame(self, x, y, w, h, tl, br):
        x, y, w, h = int(x), int(y), int(w), int(h)
        self.img.fill(x, y, w, 1, self.c(tl))
        self.img.fill(x, y, 1, h, self.c(tl))
        self.img.fill(x, y + h - 1, w, 1, self.c(br))
        self.img.fill(x + w - 1, y, 1, h, self.c(br))

    # well X0 X1 Y0 Y1: a number field, plain F from (X0, Y0) to (X1, Y1)
    # inclusive, in a sunken two-pixel frame outside that box
    def cmd_well(self, x0, x1, y0, y1):
        x0, x1, y0, y1 = int(x0), int(x1), int(y0), int(y1)
        w, h = x1 - x0 + 1, y1 - y0 + 1
        self.cmd_frame(x0 - 2, y0 - 2, w + 4, h + 4, "t", "u")
        self.cmd_frame(x0 - 1, y0 - 1, w + 2, h + 2, "T", "S")
        self.img.fill(x0, y0, w, h, self.c("F"))

    # text X Y INK SHADOW SCALE "TEXT" (SHADOW - for none); ctext centres on X
    def cmd_text(self, x, y, ink, shadow, scale, text, centre=False):
        mask = self.font.mask(text)
        k = int(scale)
        if k > 1:
            mask = upscale(mask, k)
        x, y = int(x), int(y)
        if centre:
            x -= len(mask[0]) // 2
        for colour, off in ((shadow, 1), (ink, 0)):
            if colour == "-":
                continue
            for yy, row in enumerate(mask):
                for xx, on in enumerate(row):
                    if on:
                        self.img.put(x + xx + off, y + yy + off, self.c(colour))

    def cmd_ctext(self, x, y, ink, shadow, scale, text):
        self.cmd_text(x, y, ink, shadow, scale, text, centre=True)

    # logo CX Y "TEXT" TOP LIGHT MID DARK OUTLINE SHADOW: the title lettering,
    # the font in bold, enlarged six times with rounded diagonals, shaded from
    # top to bottom, outlined and with a drop shadow
    def cmd_logo(self, cx, y, text, top, light, mid, dark, outline, shadow):
        mask = pad(scale3x(scale2x(bold(self.font.mask(text, spacing=2)))), 3)
        ring = dilate(mask, 2)
        h, w = len(mask), len(mask[0])
        x0, y0 = int(cx) - w // 2, int(y) - 3
        for colour, off, shape in ((shadow, 3, ring), (outline, 0, ring)):
            for yy in range(h):
                for xx in range(w):
                    if shape[yy][xx]:
                        self.img.put(x0 + xx + off, y0 + yy + off, self.c(colour))
        rows = [yy for yy in range(h) if any(mask[yy])]
        first, last = rows[0], rows[-1]
        for yy in range(h):
            t = (yy - first) / max(1, last - first)
            band = top if t < 0.12 else light if t < 0.4 else mid if t < 0.78 else dark
            for xx in range(w):
                if mask[yy][xx]:
                    self.img.put(x0 + xx, y0 + yy, self.c(band))

    # digits X Y: the display digits 0 to 9 side by side, 7 pixels apart
    def cmd_digits(self, x, y):
        for d in range(10):
            self.img.blit(self.font.digits[d], int(x) + 7 * d, int(y))

    # sprite X Y NAME [SCALE]: a picture of sprites.txt, or tile N of the
    # board, laid without its ground
    def cmd_sprite(self, x, y, name, scale=1):
        src = self.tiles[int(name)] if name.isdigit() else self.sprites.get(name)
        if src is None:
            raise ValueError("no sprite '%s'" % name)
        skip = {self.pal.index[g] for g in GROUND} | {self.pal.index.get("_", -1)}
        self.img.blit(src, int(x), int(y), skip=skip, scale=int(scale))

    # board X Y SCALE, then lines of tile numbers (0-9, a-f): tiles laid whole
    def board(self, args, rows):
        x, y, k = int(args[0]), int(args[1]), int(args[2])
        for r, row in enumerate(rows):
            for col, ch in enumerate(row):
                self.img.blit(self.tiles[int(ch, 16)], x + 16 * k * col, y + 16 * k * r, scale=k)


def split_words(line):
    words, cur, quoted = [], "", False
    for ch in line:
        if ch == '"':
            if quoted:
                words.append(cur)
                cur = ""
            quoted = not quoted
        elif ch == " " and not quoted:
            if cur:
                words.append(cur)
            cur = ""
        else:
            cur += ch
    if cur:
        words.append(cur)
    return words


# ---------------------------------------------------------------- file formats

def bmp8(img, palette):
    """An uncompressed 8-bit BMP, bottom-up, with the whole 256-colour palette."""
    stride = (img.w + 3) & ~3
    pixels = bytearray()
    for y in range(img.h - 1, -1, -1):
        row = img.px[y * img.w:(y + 1) * img.w]
        pixels += row + bytes(stride - img.w)
    colours = palette.colours + [(0, 0, 0)] * (256 - len(palette.colours))
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in colours)
    offset = 14 + 40 + len(table)
    head = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, img.w, img.h, 1, 8, 0, len(pixels), 2835, 2835, 256, 0)
    return head + info + table + bytes(pixels)


def ico(images, palette, transparent):
    """An icon file of 32-bit images (with their AND masks) for the given sizes."""
    entries, datas = [], []
    for img in images:
        n = img.w
        xor, andmask = bytearray(), bytearray()
        mask_stride = ((n + 31) // 32) * 4
        for y in range(n - 1, -1, -1):
            bits = bytearray(mask_stride)
            for x in range(n):
                c = img.get(x, y)
                r, g, b = palette.rgb(c)
                clear = c in transparent
                xor += struct.pack("<BBBB", 0, 0, 0, 0) if clear else struct.pack("<BBBB", b, g, r, 255)
                if clear:
                    bits[x // 8] |= 0x80 >> (x % 8)
            andmask += bits
        info = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, len(xor) + len(andmask), 0, 0, 0, 0)
        datas.append(info + bytes(xor) + bytes(andmask))
    offset = 6 + 16 * len(images)
    for img, data in zip(images, datas):
        entries.append(struct.pack("<BBBBHHII", img.w % 256, img.h % 256, 0, 0, 1, 32, len(data), offset))
        offset += len(data)
    return struct.pack("<HHH", 0, 1, len(images)) + b"".join(entries) + b"".join(datas)


def png(width, height, rgb_rows):
    """A truecolour PNG from rows of bytes (r, g, b, r, g, b, ...)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + bytes(r) for r in rgb_rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def image_png(img, palette, scale=1):
    rows = []
    for y in range(img.h):
        row = bytearray()
        for x in range(img.w):
            row += bytes(palette.rgb(img.get(x, y))) * scale
        rows.extend([row] * scale)
    return png(img.w * scale, img.h * scale, rows)


def wav_bytes(samples, rate):
    """16-bit mono PCM from floats in -1..1."""
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(s * 32767))))) for s in samples)
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(frames)
    return out.getvalue()


# ---------------------------------------------------------------- sounds

NOTE_NAMES = {"c": 0, "d": 2, "e": 4, "f": 5, "g": 7, "a": 9, "b": 11}


def note_number(name):
    """'C4' is 60, 'F#3' 54, 'Bb2' 46."""
    base = NOTE_NAMES[name[0].lower()]
    rest = name[1:]
    while rest and rest[0] in "#b":
        base += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return base + 12 * (int(rest) + 1)


def frequency(word):
    return 440.0 * 2 ** ((note_number(word) - 69) / 12) if word[0].isalpha() else float(word)


class Noise:
    """A fixed pseudo-random source, so that noise is the same on every run."""

    def __init__(self):
        self.state = 0x1234567

    def next(self):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return self.state / 0x3FFFFFFF - 1.0


def synthesize(path):
    """Mixes the tones of a sound file (see tools/sound/pop.txt for the steps)."""
    rate, peak, fade_ms, tones = 22050, 0.9, 4.0, []
    for n, line in enumerate(read_lines(path), 1):
        words = [] if line.lstrip().startswith("#") else line.split()
        if not words:
            continue
        if words[0] == "rate":
            rate = int(words[1])
        elif words[0] == "peak":
            peak = float(words[1])
        elif words[0] == "fade":
            fade_ms = float(words[1])
        elif words[0] == "tone":
            opts = dict(w.split("=", 1) for w in words[1:])
            tones.append(opts)
        else:
            raise SourceError("%s:%d: unknown step '%s'" % (path, n, words[0]))
    length = max(float(t["at"]) + float(t["len"]) for t in tones) / 1000.0
    out = [0.0] * int(round(length * rate))
    noise = Noise()
    for t in tones:
        start, dur = float(t["at"]) / 1000.0, float(t["len"]) / 1000.0
        f0 = frequency(t.get("from", t.get("freq", "440")))
        f1 = frequency(t.get("to", t.get("from", t.get("freq", "440"))))
        wave_kind = t.get("wave", "sine")
        gain = float(t.get("gain", "1"))
        attack = float(t.get("attack", "2")) / 1000.0
        decay = float(t.get("decay", "0")) / 1000.0
        release = float(t.get("release", "10")) / 1000.0
        vib_rate, vib_depth = float(t.get("vibrato", "0")), float(t.get("depth", "0"))
        duty = float(t.get("duty", "0.5"))
        phase, held = 0.0, 0.0
        first, count = int(round(start * rate)), int(round(dur * rate))
        for k in range(count):
            tt = k / rate
            frac = tt / dur
            f = f0 * (f1 / f0) ** frac
            f *= 2 ** (vib_depth * math.sin(2 * math.pi * vib_rate * tt) / 12)
            phase = (phase + f / rate) % 1.0
            if wave_kind == "sine":
                v = math.sin(2 * math.pi * phase)
            elif wave_kind == "triangle":
                v = 4 * abs(phase - 0.5) - 1
            elif wave_kind == "square":
                v = 1.0 if phase < duty else -1.0
            elif wave_kind == "saw":
                v = 2 * phase - 1
            elif wave_kind == "noise":
                # noise held for one period of the tone: lower tones give a duller hiss
                if phase < f / rate:
                    held = noise.next()
                v = held
            else:
                raise SourceError("%s: unknown wave '%s'" % (path, wave_kind))
            env = min(1.0, tt / attack) if attack > 0 else 1.0
            if decay > 0:
                env *= math.exp(-tt / decay)
            left = dur - tt
            if left < release:
                env *= left / release
            i = first + k
            if i < len(out):
                out[i] += gain * env * v
    return rate, finish(out, rate, peak, fade_ms)


def finish(samples, rate, peak, fade_ms):
    """Fades both ends to silence (no clicks), then normalises to the peak."""
    out = list(samples)
    n = max(1, int(rate * fade_ms / 1000))
    for k in range(min(n, len(out))):
        g = (k / n) ** 2
        out[k] *= g
        out[-1 - k] *= g
    top = max(abs(s) for s in out) or 1.0
    return [s * peak / top for s in out]


def speech(path):
    """The spoken thank-you: espeak-ng, trimmed, normalised and faded."""
    opts, text = {}, None
    for line in read_lines(path):
        words = "" if line.lstrip().startswith("#") else line.strip()
        if not words:
            continue
        key, _, value = words.partition(" ")
        if key == "say":
            text = value.strip().strip('"')
        else:
            opts[key] = value.strip()
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "speech.wav")
        cmd = ["espeak-ng", "-w", raw, "-v", opts.get("voice", "en"), "-s", opts.get("speed", "160"),
               "-p", opts.get("pitch", "50"), "-a", "100", text]
        try:
            subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        except FileNotFoundError:
            raise SourceError("espeak-ng is needed for the thank-you sound (apt-get install espeak-ng)")
        with wave.open(raw, "rb") as w:
            rate = w.getframerate()
            data = w.readframes(w.getnframes())
    samples = [v / 32768.0 for v in struct.unpack("<%dh" % (len(data) // 2), data)]
    gate = float(opts.get("gate", "0.02")) * max(abs(s) for s in samples)
    first = next(k for k, s in enumerate(samples) if abs(s) > gate)
    last = len(samples) - next(k for k, s in enumerate(reversed(samples)) if abs(s) > gate)
    margin = int(rate * 0.01)
    samples = samples[max(0, first - margin):last + margin]
    return rate, finish(samples, rate, float(opts.get("peak", "0.9")), float(opts.get("fade", "6")))


# ---------------------------------------------------------------- music

TICKS = 96  # per quarter note; a sixteenth is 24


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def midi_track(events):
    """events: (tick, order, bytes); sorted, given delta times, closed."""
    data, now = bytearray(), 0
    for tick, _, msg in sorted(events, key=lambda e: (e[0], e[1])):
        data += vlq(tick - now) + msg
        now = tick
    data += vlq(0) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


CHORD_SHAPES = {"": (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10), "m7": (0, 3, 7, 10), "maj7": (0, 4, 7, 11),
                "sus4": (0, 5, 7), "sus2": (0, 2, 7)}


def parse_chord(word):
    root = word[0].upper()
    rest = word[1:]
    if rest[:1] in ("#", "b"):
        root += rest[0]
        rest = rest[1:]
    if rest not in CHORD_SHAPES:
        raise SourceError("unknown chord '%s'" % word)
    return note_number(root + "2") % 12, CHORD_SHAPES[rest]


class Song:
    """The music as notes: tools/sound/music.txt (its header says how it reads)."""

    def __init__(self, path):
        self.path = path
        self.tempo, self.parts, self.sections, self.order = 120, {}, {}, []
        self.drum_notes = {}
        section = None
        for n, line in enumerate(read_lines(path), 1):
            text = "" if line.lstrip().startswith("#") else line.strip()
            if not text:
                continue
            where = "%s:%d" % (path, n)
            key, _, value = text.partition(" ")
            value = value.strip()
            if key == "tempo":
                self.tempo = int(value)
            elif key == "part":
                name, channel, program, volume, pan = value.split()
                self.parts[name] = (int(channel), int(program), int(volume), int(pan))
            elif key == "drum":
                name, note = value.split()
                self.drum_notes[name] = int(note)
            elif key == "section":
                section = {"bars": None, "melody": [], "chords": [], "bass": None, "comp": None,
                           "drums": {}, "fill": {}}
                self.sections[value] = section
            elif key == "song":
                self.order = value.split()
            elif section is None:
                raise SourceError("%s: '%s' outside a section" % (where, key))
            elif key in ("melody", "chords"):
                section[key].extend(b.split() for b in value.split("|") if b.strip())
            elif key in ("bass", "comp"):
                section[key] = value.split()
            elif key.startswith("drums.") or key.startswith("fill."):
                kind, _, drum = key.partition(".")
                section["drums" if kind == "drums" else "fill"][drum] = value.replace(" ", "")
            else:
                raise SourceError("%s: unknown line '%s'" % (where, key))
        for name in self.order:
            if name not in self.sections:
                raise SourceError("%s: song names unknown section '%s'" % (path, name))

    def events(self):
        """The events of each part, as (tick, order, bytes)."""
        tracks = {name: [] for name in self.parts}
        bar_ticks = 16 * 24
        bar = 0

        def note(part, tick, length, pitch, velocity):
            channel = self.parts[part][0] - 1
            tracks[part].append((tick, 1, bytes([0x90 | channel, pitch, velocity])))
            tracks[part].append((tick + length, 0, bytes([0x80 | channel, pitch, 0])))

        for name in self.order:
            sec = self.sections[name]
            bars = len(sec["chords"])
            if sec["melody"] and len(sec["melody"]) != bars:
                raise SourceError("%s: section %s has %d melody bars, %d chord bars" %
                                  (self.path, name, len(sec["melody"]), bars))
            for b in range(bars):
                start = (bar + b) * bar_ticks
                # melody: NOTE:LENGTH in sixteenths, r for a rest, optional !accent
                if sec["melody"]:
                    t = 0
                    for word in sec["melody"][b]:
                        pitch, _, length = word.partition(":")
                        length = int(length) * 24
                        if pitch != "r":
                            accent = pitch.endswith("!")
                            pitch = pitch.rstrip("!")
                            note("melody", start + t, length - 6, note_number(pitch), 112 if accent else 96)
                        t += length
                    if t != bar_ticks:
                        raise SourceError("%s: section %s bar %d of the melody is %d sixteenths" %
                                          (self.path, name, b + 1, t // 24))
                chords = sec["chords"][b]
                half = bar_ticks // len(chords)
                for c, word in enumerate(chords):
                    root, shape = parse_chord(word.rstrip("!"))
                    whole = word.endswith("!")
                    cstart = start + c * half
                    # a chord that lasts half a bar takes the first half of the steps
                    steps = ["R"] if whole else sec["bass"][:len(sec["bass"]) // len(chords)]
                    step_len = half if whole else bar_ticks // len(sec["bass"])
                    for s, step in enumerate(steps):
                        if step == ".":
                            continue
                        offset = {"R": 0, "5": 7, "8": 12, "3": shape[1], "b7": 10, "6": 9}[step]
                        note("bass", cstart + s * step_len, step_len - 4, 36 + root + offset, 100 if s == 0 else 88)
                    comp = ["x"] if whole else sec["comp"][:len(sec["comp"]) // len(chords)]
                    comp_len = half if whole else bar_ticks // len(sec["comp"])
                    for s, step in enumerate(comp):
                        if step == ".":
                            continue
                        for iv in shape:
                            # close voicing between G3 and F#4
                            pitch = 55 + (root + iv - 55) % 12
                            note("comp", cstart + s * comp_len, comp_len - 8, pitch, 64)
                pattern = sec["fill"] if (b == bars - 1 and sec["fill"]) else sec["drums"]
                for drum, steps in pattern.items():
                    if len(steps) != 16:
                        raise SourceError("%s: section %s: drum line '%s' is not 16 steps" % (self.path, name, drum))
                    for s, ch in enumerate(steps):
                        if ch in "xXo":
                            velocity = {"X": 118, "x": 92, "o": 58}[ch]
                            note("drums", start + s * 24, 20, self.drum_notes[drum], velocity)
            bar += bars
        return tracks, bar * bar_ticks

    def midi(self):
        tracks, end = self.events()
        tempo = 60000000 // self.tempo
        conductor = [(0, 0, b"\xff\x03" + vlq(5) + b"Snake"),
                     (0, 1, b"\xff\x58\x04\x04\x02\x18\x08"),
                     (0, 2, b"\xff\x51\x03" + struct.pack(">I", tempo)[1:])]
        chunks = [midi_track(conductor)]
        for name, (channel, program, volume, pan) in self.parts.items():
            ch = channel - 1
            head = [(0, -9, b"\xff\x03" + vlq(len(name)) + name.encode()),
                    (0, -8, bytes([0xC0 | ch, program - 1])),
                    (0, -7, bytes([0xB0 | ch, 7, volume])),
                    (0, -6, bytes([0xB0 | ch, 10, pan])),
                    (0, -5, bytes([0xB0 | ch, 91, 40]))]
            # the last bar rings out for one more bar before the track ends
            events = head + tracks[name] + [(end + 16 * 24, 9, b"\xff\x01\x00")]
            chunks.append(midi_track(events))
        return b"MThd" + struct.pack(">IHHH", 6, 1, len(chunks), TICKS) + b"".join(chunks)


# ---------------------------------------------------------------- the whole set

def build_pictures():
    palette = Palette(os.path.join(ART, "palette.txt"))
    font = Font(palette)
    tiles = load_tiles(palette)
    sprites, _ = load_art(os.path.join(ART, "sprites.txt"), palette)
    outputs = {}
    for layout in ("sys.txt", "dial.txt", "icon.txt"):
        canvas = Canvas(palette, font, tiles, sprites)
        outputs.update(canvas.run(os.path.join(ART, layout)))
    return palette, font, tiles, outputs


def build(out):
    palette, font, tiles, pics = build_pictures()
    files = {
        "res/snake.bmp": bmp8(tile_sheet(tiles), palette),
        "res/sys.bmp": bmp8(pics["sys"], palette),
        "res/dial.bmp": bmp8(pics["dial"], palette),
        # The 32 x 32 image first: a loader that takes the first image shows that one.
        "res/france.ico": ico([pics["icon32"], pics["icon16"], pics["icon48"]], palette,
                              {palette.index[g] for g in GROUND}),
    }
    for name in ("pop", "end"):
        rate, samples = synthesize(os.path.join(SOUND, name + ".txt"))
        files["sound/%s.wav" % name] = wav_bytes(samples, rate)
    rate, samples = speech(os.path.join(SOUND, "tankyou.txt"))
    files["sound/tankyou.wav"] = wav_bytes(samples, rate)
    files["sound/music.mid"] = Song(os.path.join(SOUND, "music.txt")).midi()
    write_files(out, files)
    return palette, font, tiles, pics


def write_files(out, files):
    for rel, data in files.items():
        path = os.path.join(out, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def draw_number(target, font, value, x, y):
    """Lays the digits as the game does: glyph d copied to its cell, 7 pixels a cell."""
    text = str(value)
    for n, ch in enumerate(text):
        target.blit(font.digits[int(ch)], x + 7 * n, y)


def preview(out, palette, font, tiles, pics):
    """The game window as a player sees it, and the contact sheet."""
    lines = [l.strip() for l in read_lines(os.path.join(ART, "preview.txt"))]
    rows, values = [], {}
    for line in lines:
        if not line or line.startswith("#"):
            continue
        if "=" in line:
            key, value = line.split("=")
            values[key.strip()] = int(value)
        else:
            rows.append(line)
    if len(rows) != 28 or any(len(r) != 32 for r in rows):
        raise SourceError("preview.txt: the board is 28 lines of 32 tile numbers")
    window = Image(518, 474, palette["T"])
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            window.blit(tiles[int(ch, 16)], 16 * x, 16 * y)
    window.blit(pics["sys"].crop(0, 0, 518, 26), 0, 448)
    draw_number(window, font, values["score"], 48, 455)
    draw_number(window, font, values["rate"], 114, 455)
    draw_number(window, font, values["best"], 217, 455)
    minutes, seconds = values["minutes"], values["seconds"]
    draw_number(window, font, minutes, 300 if minutes < 10 else 293, 455)
    draw_number(window, font, seconds, 335 if seconds < 10 else 328, 455)
    files = {"docs/images/preview.png": image_png(window, palette)}

    # the contact sheet: tiles, strip, overlays and digits four times their size,
    # with the title picture and the icon beside them
    sys_pic, dial = pics["sys"], pics["dial"]
    gap = 12
    third = max(58 * 4, 10 * 4 + gap + dial.h)
    sheet = Image(518 * 4 + 2 * gap, gap + 64 + gap + 26 * 4 + gap + third + gap, palette["s"])
    for i, t in enumerate(tiles):
        sheet.blit(t, gap + i * (64 + gap), gap, scale=4)
    sheet.blit(sys_pic.crop(0, 0, 518, 26), gap, 64 + 2 * gap, scale=4)
    y = 64 + 26 * 4 + 3 * gap
    sheet.blit(sys_pic.crop(0, 26, 192, 58), gap, y, scale=4)
    x = gap + 192 * 4 + 2 * gap
    sheet.blit(sys_pic.crop(448, 26, 70, 10), x, y, scale=4)
    sheet.blit(dial, x, y + 40 + gap)
    sheet.blit(pics["icon48"], x + dial.w + 2 * gap, y + 40 + gap, scale=2)
    files["docs/images/contact_sheet.png"] = image_png(sheet, palette)
    write_files(out, files)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=ROOT, help="folder to write res/ and sound/ into (default: the repository)")
    parser.add_argument("--preview", action="store_true", help="also write docs/images/preview.png and contact_sheet.png")
    args = parser.parse_args()
    try:
        result = build(args.out)
        if args.preview:
            preview(args.out, *result)
    except SourceError as e:
        sys.exit("make_assets: %s" % e)


if __name__ == "__main__":
    main()
