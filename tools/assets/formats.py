"""The bytes of the files: 8-bit BMP, ICO, PNG, 16-bit WAV and standard MIDI.

Written by hand from the standard library so that nothing outside the repository (an
image library's version, a timestamp) can change a byte of what is committed.
"""
import io
import struct
import wave
import zlib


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


def vlq(n):
    """A MIDI variable-length quantity: seven bits a byte, high bit set on all but the last."""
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


def midi_file(chunks, ticks):
    """A format-1 MIDI file of the given track chunks, ticks to a quarter note."""
    return b"MThd" + struct.pack(">IHHH", 6, 1, len(chunks), ticks) + b"".join(chunks)
