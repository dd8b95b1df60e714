"""The drawing commands of the layout files sys.txt, dial.txt and icon.txt.

Each command is one line, a word and its arguments (sys.txt's header lists them); each
cmd_ method below is one command. The commands that name a piece or a field of the
strip take its place from draw/strip_layout.h, so the art never repeats those numbers.
"""
from . import layout, strip
from .masks import bold, dilate, pad, scale2x, scale3x, upscale
from .pixels import DIGIT_W, GROUND, TILE, Image
from .sources import SourceError, read_lines, split_words


class Canvas:
    """Runs the commands of one layout file and collects the pictures it keeps."""

    def __init__(self, palette, font, tiles, sprites):
        self.pal, self.font, self.tiles, self.sprites = palette, font, tiles, sprites
        self.img = None
        self.piece = None  # the piece named by the last 'piece' command
        self.ox = self.oy = 0  # its top left corner: where coordinates count from
        self.outputs = {}

    def c(self, ch):
        return self.pal[ch]

    def at(self, x, y):
        """A point of the command, in the picture."""
        return self.ox + int(x), self.oy + int(y)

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
                elif hasattr(self, "cmd_" + cmd):
                    getattr(self, "cmd_" + cmd)(*args)
                else:
                    raise ValueError("no such command")
            except (TypeError, AttributeError, ValueError) as e:
                raise SourceError("%s:%d: %s (%s)" % (path, i, line, e)) from None
        return self.outputs

    # size W H COLOUR: a new picture
    def cmd_size(self, w, h, c):
        self.img = Image(int(w), int(h), self.c(c))
        self.piece, self.ox, self.oy = None, 0, 0

    # keep NAME [X Y W H]: the picture, or that part of it, is the output NAME
    def cmd_keep(self, name, *box):
        if not box:
            self.outputs[name] = self.img.crop(0, 0, self.img.w, self.img.h)
        elif len(box) == 4:
            x, y = self.at(box[0], box[1])
            self.outputs[name] = self.img.crop(x, y, int(box[2]), int(box[3]))
        else:
            raise ValueError("keep wants a name and, for a part, X Y W H")

    # piece NAME: what follows is drawn in that piece of draw/strip_layout.h,
    # its coordinates counted from the piece's top left corner
    def cmd_piece(self, name):
        if name not in layout.PIECES:
            raise ValueError("no piece '%s' in draw/strip_layout.h" % name)
        self.piece, self.piece_name = layout.piece(name), name
        self.ox, self.oy = self.piece[:2]

    # panel C A B [A B ...]: the part of the piece the window shows in colour C,
    # then one-pixel rings from its edge inwards, A on the top and left, B on the
    # bottom and right; what the window never shows is left as it is
    def cmd_panel(self, c, *rings):
        if self.piece is None:
            raise ValueError("panel wants a 'piece' before it")
        if len(rings) % 2:
            raise ValueError("the rings want two colours each")
        _, _, w, h = strip.shown(self.piece_name)
        self.cmd_fill(0, 0, w, h, c)
        for k in range(0, len(rings), 2):
            n = k // 2
            self.cmd_frame(n, n, w - 2 * n, h - 2 * n, rings[k], rings[k + 1])

    def cmd_fill(self, x, y, w, h, c):
        x, y = self.at(x, y)
        self.img.fill(x, y, int(w), int(h), self.c(c))

    # frame X Y W H TOPLEFT BOTTOMRIGHT: a one-pixel ring
    def cmd_frame(self, x, y, w, h, tl, br):
        x, y = self.at(x, y)
        self.ring(x, y, int(w), int(h), tl, br)

    # well X0 X1 Y0 Y1: plain F from (X0, Y0) to (X1, Y1) inclusive, in a
    # sunken two-pixel frame outside that box
    def cmd_well(self, x0, x1, y0, y1):
        x0, y0 = self.at(x0, y0)
        x1, y1 = self.at(x1, y1)
        self.sunken(x0, x1, y0, y1)

    # field NAME: the well of a number field of the strip (score, rate, best,
    # time, blank) where draw/strip_layout.h puts it; strip.py says how
    def cmd_field(self, name):
        self.sunken(*strip.field_box(name), below=strip.BELOW)

    def ring(self, x, y, w, h, tl, br):
        self.img.fill(x, y, w, 1, self.c(tl))
        self.img.fill(x, y, 1, h, self.c(tl))
        self.img.fill(x, y + h - 1, w, 1, self.c(br))
        self.img.fill(x + w - 1, y, 1, h, self.c(br))

    def sunken(self, x0, x1, y0, y1, below=2):
        """F from (x0, y0) to (x1, y1) in a sunken frame two pixels wide; `below` 1 gives it
        one row at the bottom, where the inner ring's light edge stands for both."""
        w, h = x1 - x0 + 1, y1 - y0 + 1
        self.ring(x0 - 2, y0 - 2, w + 4, h + 2 + below, "t", "u")
        self.ring(x0 - 1, y0 - 1, w + 2, h + 1 + below, "T", "S")
        self.img.fill(x0, y0, w, h, self.c("F"))

    # text X Y INK SHADOW SCALE "TEXT" (SHADOW - for none); ctext centres on X
    def cmd_text(self, x, y, ink, shadow, scale, text, centre=False):
        mask = self.font.mask(text)
        k = int(scale)
        if k > 1:
            mask = upscale(mask, k)
        x, y = self.at(x, y)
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
        cx, y = self.at(cx, y)
        x0, y0 = cx - w // 2, y - 3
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

    # digits: the display digits 0 to 9 side by side, where the game copies
    # them from (DigitSheetX, DigitSheetY), DigitWidth pixels apart
    def cmd_digits(self):
        x, y = strip.DIGITS[:2]
        for d in range(10):
            self.img.blit(self.font.digits[d], x + DIGIT_W * d, y)

    # sprite X Y NAME [SCALE]: a picture of sprites.txt, or tile N of the
    # board, laid without its ground
    def cmd_sprite(self, x, y, name, scale=1):
        src = self.tiles[int(name)] if name.isdigit() else self.sprites.get(name)
        if src is None:
            raise ValueError("no sprite '%s'" % name)
        skip = {self.pal.index[g] for g in GROUND} | {self.pal.index.get("_", -1)}
        x, y = self.at(x, y)
        self.img.blit(src, x, y, skip=skip, scale=int(scale))

    # board X Y SCALE, then lines of tile numbers (0-9, a-f): tiles laid whole
    def board(self, args, rows):
        (x, y), k = self.at(args[0], args[1]), int(args[2])
        for r, row in enumerate(rows):
            for col, ch in enumerate(row):
                self.img.blit(self.tiles[int(ch, 16)], x + TILE * k * col, y + TILE * k * r, scale=k)
