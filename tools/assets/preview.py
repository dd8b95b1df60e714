"""The pictures for the docs: the game window as a player sees it, and the contact sheet.

They are made from the same pictures as the game's files, laid as the game lays them,
so that the README shows what the game shows.
"""
import os

from .formats import image_png
from .pixels import Image
from .sources import ART, SourceError, read_lines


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
    if len(rows) != 28 or any(len(r) != 32 for r in rows):
        raise SourceError("preview.txt: the board is 28 lines of 32 tile numbers")
    return rows, values


def draw_number(target, font, value, x, y):
    """Lays the digits as the game does: glyph d copied to its cell, 7 pixels a cell."""
    text = str(value)
    for n, ch in enumerate(text):
        target.blit(font.digits[int(ch)], x + 7 * n, y)


def window(palette, font, tiles, pics):
    """The game window at a moment of preview.txt."""
    rows, values = read_moment(os.path.join(ART, "preview.txt"))
    out = Image(518, 474, palette["T"])
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            out.blit(tiles[int(ch, 16)], 16 * x, 16 * y)
    out.blit(pics["sys"].crop(0, 0, 518, 26), 0, 448)
    draw_number(out, font, values["score"], 48, 455)
    draw_number(out, font, values["rate"], 114, 455)
    draw_number(out, font, values["best"], 217, 455)
    minutes, seconds = values["minutes"], values["seconds"]
    draw_number(out, font, minutes, 300 if minutes < 10 else 293, 455)
    draw_number(out, font, seconds, 335 if seconds < 10 else 328, 455)
    return out


def contact_sheet(palette, tiles, pics):
    """Tiles, strip, overlays and digits four times their size, with the title picture
    and the icon beside them."""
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
    return sheet


def files(palette, font, tiles, pics):
    """docs/images/preview.png and contact_sheet.png, as {path: bytes}."""
    return {"docs/images/preview.png": image_png(window(palette, font, tiles, pics), palette),
            "docs/images/contact_sheet.png": image_png(contact_sheet(palette, tiles, pics), palette)}
