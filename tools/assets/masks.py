"""Lettering as masks (rows of booleans): enlarging, thickening, outlining.

The title's big letters are the small font enlarged with rounded diagonals (Scale2x,
then Scale3x) rather than blown up square, so they look drawn at that size.
"""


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
