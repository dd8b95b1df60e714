"""Build tool: the web page's install icons from the game's own icon, res/france.ico.

    python3 icon_png.py ICON OUT.png SIZE

OUT.png is the icon file's 32 x 32 image enlarged to SIZE x SIZE (a whole multiple of 32), each
pixel a square block, never smoothed, its transparent ground kept: the icon is pixel art, and
the page's two install sizes (192 and 512) are both whole multiples of that one image, so the
installed game shows the same picture at every size. Python's standard library only.
"""
import struct
import sys
import zlib

SOURCE = 32  # the image of the icon file that is enlarged


def image(ico, size):
    """The icon file's size x size image as rows of RGBA bytes, top row first. The game's icon
    files hold 32-bit images (tools/assets/formats.py): BGRA bottom-up, then the AND mask, which
    says what is transparent when no pixel has alpha."""
    reserved, kind, count = struct.unpack_from("<HHH", ico, 0)
    if reserved != 0 or kind != 1:
        raise ValueError("not an icon file")
    for i in range(count):
        width, height, _, _, _, bits, length, start = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * i)
        if (width or 256) != size or (height or 256) != size:
            continue
        if start + length > len(ico):
            raise ValueError("its %d x %d image lies past the file's end" % (size, size))
        header, w, h, _, depth = struct.unpack_from("<IiiHH", ico, start)
        if depth != 32 or w != size or h != 2 * size:
            raise ValueError("its %d x %d image is not a 32-bit one (%d bits)" % (size, size, depth))
        pixels = start + header
        mask = pixels + 4 * size * size
        mask_stride = (size + 31) // 32 * 4
        if mask + mask_stride * size > start + length:
            raise ValueError("its %d x %d image is cut short" % (size, size))
        any_alpha = any(ico[pixels + 4 * i + 3] for i in range(size * size))
        rows = []
        for y in range(size - 1, -1, -1):  # bottom-up in the file
            row = bytearray()
            for x in range(size):
                b, g, r, a = ico[pixels + 4 * (y * size + x):pixels + 4 * (y * size + x) + 4]
                if not any_alpha:
                    clear = ico[mask + y * mask_stride + x // 8] & (0x80 >> (x % 8))
                    a = 0 if clear else 255
                row += bytes((r, g, b, a) if a else (0, 0, 0, 0))
            rows.append(bytes(row))
        return rows
    raise ValueError("it holds no %d x %d image" % (size, size))


def enlarge(rows, factor):
    """Each pixel a factor x factor block."""
    out = []
    for row in rows:
        wide = b"".join(row[i:i + 4] * factor for i in range(0, len(row), 4))
        out.extend([wide] * factor)
    return out


def png(rows):
    """An 8-bit RGBA PNG of the rows, the same bytes on every run."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    width, height = len(rows[0]) // 4, len(rows)
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(argv):
    if len(argv) != 4:
        print("usage: %s ICON OUT.png SIZE" % argv[0], file=sys.stderr)
        return 2
    source, out, size = argv[1], argv[2], int(argv[3])
    if size % SOURCE:
        print("%s: %d is no whole multiple of %d" % (out, size, SOURCE), file=sys.stderr)
        return 2
    try:
        with open(source, "rb") as f:
            rows = image(f.read(), SOURCE)
    except (OSError, ValueError, struct.error) as error:
        print("%s: %s" % (source, error), file=sys.stderr)
        return 1
    with open(out, "wb") as f:
        f.write(png(enlarge(rows, size // SOURCE)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
