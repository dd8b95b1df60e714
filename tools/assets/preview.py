"""The pictures for the docs: the game window as a player sees it, and the contact sheet.

They are made from the same pictures as the game's files, laid as the game lays them,
so that the README shows what the game shows.
"""
import os

from . import layout, strip
from .formats import image_png
from .pixels import DIGIT_W, TILE, Image
from .sources import ART, SourceError, read_lines

WIDTH, HEIGHT = layout.value("BackBufferWidth"), layout.value("BackBufferHeight")
STRIP = layout.piece("StripBackground")
STRIP_Y = layout.value("StatusBarY")
ROWS, COLUMNS = STRIP_Y // TILE, WIDTH // TILE  # the board: the cells above the strip
DIGIT_ROW = layout.value("DigitRow")


def read_moment(path):
    """preview.txt: the board's rows of tile numbers and the strip's numbers (name=value)."""
    rows, values = [], {}
    for line in (l.strip() for l in read_lines(path)):
        if not line or line.startswith("#"):
            continue
        if "=" in line:
            key, value = line.split("=")
            values[key.strip()] = int(value)
        else:
            rows.append(line)
    if len(rows) != ROWS or any(len(r) != COLUMNS for r in rows):
        raise SourceError("preview.txt: the board is %d lines of %d tile numbers" % (ROWS, COLUMNS))
    return rows, values


def draw_number(target, font, value, x):
    """Lays the digits as the game does: glyph d copied to its cell on the digit row."""
    for n, ch in enumerate(str(value)):
        target.blit(font.digits[int(ch)], x + DIGIT_W * n, DIGIT_ROW)


def window(palette, font, tiles, pics):
    """The game window at a moment of preview.txt, the numbers where a game in play has them."""
    rows, values = read_moment(os.path.join(ART, "preview.txt"))
    out = Image(WIDTH, HEIGHT, palette["T"])
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            out.blit(tiles[int(ch, 16)], TILE * x, TILE * y)
    out.blit(pics["sys"].crop(*STRIP), 0, STRIP_Y)
    draw_number(out, font, values["score"], layout.value("TickScoreFieldX"))
    draw_number(out, font, values["rate"], layout.value("RateFieldX"))
    draw_number(out, font, values["best"], layout.value("BestFieldX"))
    minutes, seconds = values["minutes"], values["seconds"]
    draw_number(out, font, minutes, layout.value("MinutesOneDigitX" if minutes < 10 else "MinutesFieldX"))
    draw_number(out, font, seconds, layout.value("SecondsOneDigitX" if seconds < 10 else "SecondsFieldX"))
    return out


def overlays():
    """The rectangle that holds both overlays, which the sheet shows side by side."""
    pieces = [layout.piece("MusicOverlay"), layout.piece("PauseOverlay")]
    x0, y0 = min(p[0] for p in pieces), min(p[1] for p in pieces)
    x1, y1 = max(p[0] + p[2] for p in pieces), max(p[1] + p[3] for p in pieces)
    return x0, y0, x1 - x0, y1 - y0


def contact_sheet(palette, tiles, pics):
    """Tiles, strip, overlays and digits four times their size, with the title picture
    and the icon beside them."""
    sys_pic, dial = pics["sys"], pics["dial"]
    bar, both = sys_pic.crop(*STRIP), sys_pic.crop(*overlays())
    digits = sys_pic.crop(*strip.DIGITS)
    k, gap = 4, 12
    third = max(both.h * k, digits.h * k + gap + dial.h)
    sheet = Image(bar.w * k + 2 * gap, gap + TILE * k + gap + bar.h * k + gap + third + gap, palette["s"])
    for i, t in enumerate(tiles):
        sheet.blit(t, gap + i * (TILE * k + gap), gap, scale=k)
    sheet.blit(bar, gap, TILE * k + 2 * gap, scale=k)
    y = TILE * k + bar.h * k + 3 * gap
    sheet.blit(both, gap, y, scale=k)
    x = gap + both.w * k + 2 * gap
    sheet.blit(digits, x, y, scale=k)
    sheet.blit(dial, x, y + digits.h * k + gap)
    sheet.blit(pics["icon48"], x + dial.w + 2 * gap, y + digits.h * k + gap, scale=2)
    return sheet


def files(palette, font, tiles, pics):
    """docs/images/preview.png and contact_sheet.png, as {path: bytes}."""
    return {"docs/images/preview.png": image_png(window(palette, font, tiles, pics), palette),
            "docs/images/contact_sheet.png": image_png(contact_sheet(palette, tiles, pics), palette)}
