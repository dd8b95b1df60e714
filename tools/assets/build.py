"""The whole set: every picture and sound from its sources, written where the game looks.

main is the command line of tools/make_assets.py. Everything is made in memory first and
written at the end, so that a mistake in a source leaves no half-written set behind.
"""
import argparse
import os
import sys

from . import layout, preview, strip
from .canvas import Canvas
from .formats import bmp8, ico, wav_bytes
from .music import Song
from .pixels import GROUND, Font, Palette, load_art, load_tiles, tile_sheet
from .sounds import speech, synthesize
from .sources import ART, ROOT, SOUND, SourceError


def build_pictures():
    """The palette, the font, the tiles and the pictures the layout files keep."""
    palette = Palette(os.path.join(ART, "palette.txt"))
    font = Font(palette)
    tiles = load_tiles(palette)
    sprites, _ = load_art(os.path.join(ART, "sprites.txt"), palette)
    pics = {}
    for name in ("sys.txt", "dial.txt", "icon.txt"):
        pics.update(Canvas(palette, font, tiles, sprites).run(os.path.join(ART, name)))
    check_sheet(pics["sys"])
    return palette, font, tiles, pics


def check_sheet(sheet):
    """Every piece the game copies from res/sys.bmp lies inside it: a 'size' in sys.txt
    too small for draw/strip_layout.h is a mistake in the source, said here by name."""
    pieces = dict(layout.PIECES)
    pieces["the digits"] = strip.DIGITS
    for name, (x, y, w, h) in pieces.items():
        if x < 0 or y < 0 or x + w > sheet.w or y + h > sheet.h:
            raise SourceError("sys.txt: the picture (%d x %d) does not hold %s at (%d, %d, %d x %d)" %
                              (sheet.w, sheet.h, name, x, y, w, h))


def game_files(palette, tiles, pics):
    """The eight files the game opens, as {path: bytes}."""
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
    return files


def write_files(out, files):
    for rel, data in files.items():
        path = os.path.join(out, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def main():
    parser = argparse.ArgumentParser(description="Writes the game's pictures and sounds from the "
                                                 "sources in tools/art and tools/sound.")
    parser.add_argument("--out", default=ROOT, help="folder to write res/ and sound/ into (default: the repository)")
    parser.add_argument("--preview", action="store_true", help="also write docs/images/preview.png and contact_sheet.png")
    args = parser.parse_args()
    try:
        palette, font, tiles, pics = build_pictures()
        files = game_files(palette, tiles, pics)
        if args.preview:
            files.update(preview.files(palette, font, tiles, pics))
    except SourceError as e:
        sys.exit("make_assets: %s" % e)
    write_files(args.out, files)
