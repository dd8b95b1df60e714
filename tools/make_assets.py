#!/usr/bin/env python3
"""Writes the game's pictures and sounds from the sources in tools/art and tools/sound.

    python3 tools/make_assets.py [--out DIR] [--preview]

writes DIR/res/{sys,snake,dial}.bmp, DIR/res/france.ico and
DIR/sound/{pop,end,tankyou}.wav, DIR/sound/music.mid (DIR defaults to the
repository). --preview also writes DIR/docs/images/preview.png (the game
window as a player sees it) and DIR/docs/images/contact_sheet.png (tiles,
strip, digits and overlays enlarged four times).

Python's standard library only, plus espeak-ng for the spoken thank-you.
The same sources give the same bytes on every run. The work is done by the
package tools/assets/ (docs/artwork.md says which module does what).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from assets.build import main  # noqa: E402  (after the path is set)

if __name__ == "__main__":
    main()
