"""The strip's number fields and the sheet's digits as the art draws them, derived from
draw/strip_layout.h.

The game says only where it lays each field's digits and which rows its patches cover
when it clears a field; the art wraps each field in a sunken well. A well's plain box is
that area plus the art's own margin, so moving a field in the header moves its well and
the pictures stay true to the game without a number written twice.
"""
from . import layout
from .pixels import DIGIT_H, DIGIT_W

# The display digits 0-9 side by side, where the game copies glyph d from: x, y, w, h.
DIGITS = (layout.value("DigitSheetX"), layout.value("DigitSheetY"), 10 * DIGIT_W, DIGIT_H)
STRIP_X, STRIP_Y = layout.piece("StripBackground")[:2]
WIDE, NARROW = layout.piece("WideBlankPatch"), layout.piece("NarrowBlankPatch")

# The patch rows, counted in the strip: where the game copies a patch to clear a field.
PATCH_TOP = layout.value("PatchRow") - layout.value("StatusBarY")
PATCH_BOTTOM = PATCH_TOP + WIDE[3] - 1

# The window's client area, the part of the back buffer a player sees: the window of
# 518 x 515 less its frame of 3, caption of 19 and menu bar of 19 (frame/ places it so).
# The back buffer is wider and taller, and the strip's last rows and columns fall outside.
VIEW_W, VIEW_H = 512, 471

# Where the back buffer shows each piece that is drawn whole into it: x, y.
SHOWN_AT = {"StripBackground": (0, layout.value("StatusBarY")),
            "MusicOverlay": (layout.value("OverlayX"), layout.value("OverlayY")),
            "PauseOverlay": (layout.value("OverlayX"), layout.value("OverlayY"))}


def shown(name):
    """The part of a piece the window shows, in the piece's own coordinates: x, y, w, h."""
    w, h = layout.piece(name)[2:]
    x, y = SHOWN_AT.get(name, (0, 0))
    return 0, 0, max(0, min(w, VIEW_W - x)), max(0, min(h, VIEW_H - y))


# The strip's last row the window shows, counted in the strip.
LAST_SHOWN_ROW = shown("StripBackground")[3] - 1

# The art's margin around a box, as the strip is drawn: one row above the patch rows and
# none below; two pixels left and right of the digits, so that no digit touches the
# frame. The blank display gets no side margin: it is the patches, nothing is drawn in it.
ABOVE = 1
SIDE = 2
# A well's frame is two pixels wide, but below the boxes only the rows down to the last
# one the window shows: there the frame is what is left, one row.
BELOW = min(2, LAST_SHOWN_ROW - PATCH_BOTTOM)
if BELOW < 1:
    raise ValueError("draw/strip_layout.h: the patches reach the strip's last shown row, "
                     "leaving no room for a frame under the fields")

TIME_DIGITS = 2  # minutes and seconds: two digits each; a lone digit sits at its OneDigitX

# Each number field: (x of a first digit, digits from there) for every way the game lays it.
FIELDS = {
    "score": [(layout.value("ScoreFieldX"), layout.value("ScoreFieldDigits")),
              (layout.value("TickScoreFieldX"), layout.value("ScoreFieldDigits"))],
    "rate": [(layout.value("RateFieldX"), layout.value("RateFieldDigits"))],
    "best": [(layout.value("BestFieldX"), layout.value("BestFieldDigits"))],
    "time": [(layout.value("MinutesFieldX"), TIME_DIGITS), (layout.value("MinutesOneDigitX"), 1),
             (layout.value("SecondsFieldX"), TIME_DIGITS), (layout.value("SecondsOneDigitX"), 1)],
}
NAMES = sorted(FIELDS) + ["blank"]


def field_box(name):
    """The plain box of a field's well in the sheet: x0, x1, y0, y1, all included. Its frame
    takes two pixels to the left, the right and above, and BELOW rows under it."""
    if name == "blank":
        # both patches, whole: the game copies them over the other fields
        x0, y0 = min(WIDE[0], NARROW[0]), min(WIDE[1], NARROW[1])
        x1 = max(WIDE[0] + WIDE[2], NARROW[0] + NARROW[2]) - 1
        y1 = max(WIDE[1] + WIDE[3], NARROW[1] + NARROW[3]) - 1
        return x0, x1, y0 - ABOVE, y1
    spans = FIELDS.get(name)
    if spans is None:
        raise ValueError("no field '%s' (%s)" % (name, ", ".join(NAMES)))
    x0 = min(x for x, _ in spans) - SIDE
    x1 = max(x + n * DIGIT_W for x, n in spans) - 1 + SIDE
    return STRIP_X + x0, STRIP_X + x1, STRIP_Y + PATCH_TOP - ABOVE, STRIP_Y + PATCH_BOTTOM
