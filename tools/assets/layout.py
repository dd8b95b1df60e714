"""The strip's layout as the game has it: draw/strip_layout.h, read by the artwork tools
and the desktop tests so that the numbers stand in one place.

    from assets import layout
    layout.value("DigitRow")            # 455
    layout.piece("WideBlankPatch")      # (470, 4, 21, 18)
"""
import os
import re

HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "draw",
                      "strip_layout.h")

_VALUE = re.compile(r"^constexpr\s+std::int32_t\s+(\w+)\s*=\s*(-?\d+)\s*;", re.M)
_PIECE = re.compile(r"^constexpr\s+Piece\s+(\w+)\s*\{([^}]*)\}\s*;", re.M)


def _read(path=HEADER):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    values = {name: int(number) for name, number in _VALUE.findall(text)}
    pieces = {}
    for name, numbers in _PIECE.findall(text):
        parts = tuple(int(n) for n in numbers.split(","))
        if len(parts) != 4:
            raise ValueError("%s: %s is not x, y, width, height" % (path, name))
        pieces[name] = parts
    if not values or not pieces:
        raise ValueError("%s: no layout found" % path)
    return values, pieces


VALUES, PIECES = _read()


def value(name):
    return VALUES[name]


def piece(name):
    return PIECES[name]
